/*
 * Translates between UTF-16 and UTF-8 that may hold lone surrogates, one code point at a time and
 * without calling the system. Decoding is strict: the first malformed, overlong or out-of-range
 * sequence ends it with nullopt. Encoding accepts any sequence of units. As a proper pair comes
 * out as one four-byte sequence and two three-byte halves in a row are refused, text that decodes
 * encodes back to the same bytes.
 */
#include "platform/path_text.h"

namespace sorvinex::platform {

namespace {

bool isContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

bool isHighSurrogate(char32_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::optional<std::u16string> wtf8ToUtf16(std::string_view text) {
    std::u16string out;
    // No sequence yields more units than it has bytes, so this is enough for the whole result.
    out.reserve(text.size());
    bool afterHighSurrogate = false;  // the last unit came from a lone three-byte surrogate
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            afterHighSurrogate = false;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        // C0 and C1 could start only overlong forms, and F5 upwards only values above 0x10FFFF;
        // they end in nullopt, as does a stray continuation byte.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(next))
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form must reach; F4 90 80 80
        // gives 0x110000, above the upper limit.
        if (c < least || c > 0x10FFFF)
            return std::nullopt;
        // A pair written as two lone surrogates would give a second text for one name.
        if (afterHighSurrogate && isLowSurrogate(c))
            return std::nullopt;
        afterHighSurrogate = isHighSurrogate(c);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the low ten bits 0x200 give
            // DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

std::string utf16ToWtf8(std::u16string_view text) {
    std::string out;
    utf16ToWtf8(text, out);
    return out;
}

void utf16ToWtf8(std::u16string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A half without its partner keeps its value and takes the three-byte branch below.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace sorvinex::platform
