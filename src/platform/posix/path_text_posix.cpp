#include "platform/path_text.h"

namespace sorvinex::platform {

std::optional<NativePath> nativePath(std::string_view text) {
    // The system would end the path at the NUL and find another file.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    return NativePath(text);
}

std::string pathText(const NativePath& native) {
    return native;
}

}  // namespace sorvinex::platform
