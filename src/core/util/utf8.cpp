/*
 * Counts and cuts UTF-8 text by characters and checks whether it is well formed. The cutting
 * functions that take a character count all step through offsetOf, so their counts agree even on
 * broken text, whereas validation uses the strict utf8SequenceLength. The views returned point
 * into the caller's text and must not outlive it.
 */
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
    // For "aöb" (4 bytes, 3 characters) and count 2, one character is skipped and "öb" remains.
    return count >= length ? s : s.substr(offsetOf(s, length - count));
}

std::string_view utf8Copy(std::string_view s, std::size_t start, std::size_t count) {
    // Position 0 is treated as 1; otherwise start - 1 would wrap to a huge index.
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
    // Moves forward, never back, to respect the limit: "aö" with maxBytes 1 lands inside the "ö"
    // and gives an empty view.
    while (from < s.size() && isContinuation(s[from]))
        ++from;
    return s.substr(from);
}

// `i` must be less than s.size(), since the first byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    // Range of the second byte. The exceptions below shut out overlong forms (E0, F0), surrogates
    // (ED) and values above U+10FFFF (F4).
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    if (b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (b(k) < 0x80 || b(k) > 0xBF)
            return 0;
    return len;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8SequenceLength(s, i);
        // Also keeps the loop from standing still on a length of 0.
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

}  // namespace sorvinex
