#include "core/util/utf8.h"

namespace sorvinex {
namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of the character `index` (0-based), or s.size() past the end. A run of
// continuation bytes longer than a character allows counts as further characters, so
// broken text still cuts somewhere.
std::size_t offsetOf(std::string_view s, std::size_t index) {
    std::size_t pos = 0;
    while (index > 0 && pos < s.size()) {
        ++pos;
        for (int extra = 0; extra < 3 && pos < s.size() && isContinuation(s[pos]); ++extra)
            ++pos;
        --index;
    }
    return pos;
}

}  // namespace

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n)
        pos = offsetOf(s.substr(pos), 1) + pos;
    return n;
}

std::string_view utf8Left(std::string_view s, std::size_t count) {
    return s.substr(0, offsetOf(s, count));
}

std::string_view utf8Right(std::string_view s, std::size_t count) {
    const std::size_t length = utf8Length(s);
    return count >= length ? s : s.substr(offsetOf(s, length - count));
}

std::string_view utf8Copy(std::string_view s, std::size_t start, std::size_t count) {
    if (start == 0)
        start = 1;
    const std::size_t from = offsetOf(s, start - 1);
    const std::string_view rest = s.substr(from);
    return rest.substr(0, offsetOf(rest, count));
}

std::string_view utf8TailBytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes)
        return s;
    std::size_t from = s.size() - maxBytes;
    while (from < s.size() && isContinuation(s[from]))
        ++from;
    return s.substr(from);
}

}  // namespace sorvinex
