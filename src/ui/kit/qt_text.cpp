#include "ui/kit/qt_text.h"

namespace sorvinex {

std::size_t utf8SequenceLength(std::string_view s) {
    if (s.empty())
        return 0;
    const auto at = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0;  // no overlong forms
        if (b == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

QString toShownQ(std::string_view s) {
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    std::size_t validFrom = 0, i = 0;
    static const char hex[] = "0123456789abcdef";
    while (i < s.size()) {
        const std::size_t n = utf8SequenceLength(s.substr(i));
        if (n > 0) {
            i += n;
            continue;
        }
        out += toQ(s.substr(validFrom, i - validFrom));
        const auto b = static_cast<unsigned char>(s[i]);
        out += QLatin1String("\\x");
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0xF]);
        validFrom = ++i;
    }
    out += toQ(s.substr(validFrom));
    return out;
}

}  // namespace sorvinex
