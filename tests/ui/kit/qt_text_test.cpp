// Names and paths as the windows show them: valid UTF-8 as its characters, broken bytes
// escaped one by one.
#include "ui/kit/qt_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvinex {
namespace {

struct ShownCase {
    const char* what;
    std::string bytes;
    const char* shown;  // UTF-8
};

TEST(ShownText, ValidTextStaysAndEveryBrokenByteShowsItsValue) {
    const ShownCase cases[] = {
        {"ascii", "Urlaub 2024", "Urlaub 2024"},
        {"umlauts and a four-byte character", "Ärger \xF0\x9F\x93\xB7", "Ärger \xF0\x9F\x93\xB7"},
        {"a Latin-1 byte", "caf\xE9", "caf\\xe9"},
        {"two bytes, two escapes", "\xFF\xFE-kaputt.bin", "\\xff\\xfe-kaputt.bin"},
        {"a sequence cut off at the end", "ab\xC3", "ab\\xc3"},
        {"a sequence cut off by ASCII",
         "\xE2\x82"
         "x",
         "\\xe2\\x82x"},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         "a\\xc0\\xafb"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a stray continuation byte between valid ones", "ä\x80ö", "ä\\x80ö"},
        {"a character that looks like a replacement", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"a zero byte is valid", std::string("a\0b", 3), nullptr},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = toShownQ(c.bytes);
        if (c.shown)
            EXPECT_EQ(fromQ(shown), c.shown);
        else
            EXPECT_EQ(fromQ(shown), c.bytes);
    }
}

TEST(ShownText, BrokenNamesStayApart) {
    // Qt alone shows both as "caf\uFFFD": the user could not tell which file a row means.
    EXPECT_EQ(QString::fromUtf8("caf\xFF"), QString::fromUtf8("caf\xFE"));
    EXPECT_NE(toShownQ(std::string("caf\xFF")), toShownQ(std::string("caf\xFE")));
}

}  // namespace
}  // namespace sorvinex
