#pragma once
// The program's path text <-> std::filesystem::path, through the platform's conversion: no
// text makes either direction throw.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace sorvinex {

// Text that can name no file of this system gives the empty path, which every call of
// std::filesystem refuses: such a file is not found.
inline std::filesystem::path toPath(std::string_view text) {
    std::optional<platform::NativePath> native = platform::nativePath(text);
    return native ? std::filesystem::path(std::move(*native)) : std::filesystem::path();
}

inline std::string fromPath(const std::filesystem::path& p) {
    return platform::pathText(p.native());
}

}  // namespace sorvinex
