#include "core/catalogue/catalogue_name.h"

#include <string_view>

namespace sorvinex {

std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return name;
    const auto delimiter = name.find_last_of("/\\");
    if (delimiter != std::string::npos && delimiter > dot)
        return name;
    return name.substr(0, dot);
}

bool usableFileName(const std::string& name) {
    return name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace sorvinex
