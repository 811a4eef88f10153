#pragma once
// UTF-8 text <-> std::filesystem::path, the same on every platform.
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvinex {

inline std::filesystem::path toPath(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string fromPath(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace sorvinex
