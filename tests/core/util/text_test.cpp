/*
 * Checks the text helpers with fixed inputs: case mapping, date patterns, integer parsing, path
 * joining and trimming. The tests share no state. Path expectations depend on the platform, so
 * that table has separate rows for Windows and POSIX.
 */
#include "core/util/text.h"

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {
namespace {

TEST(Text, CaseRulesMapOnlyAscii) {
    EXPECT_EQ(asciiLower("ÄbC-Ü"), "Äbc-Ü");
    EXPECT_EQ(asciiUpper("äbc_z"), "äBC_Z");
    EXPECT_TRUE(equalsIgnoreAsciiCase("WindowPosition", "windowposition"));
    // Letters outside ASCII are compared as they stand, so the two cases of an umlaut differ.
    EXPECT_FALSE(equalsIgnoreAsciiCase("ä", "Ä"));
    EXPECT_TRUE(endsWithIgnoreAsciiCase("x.SVBAK", ".svbak"));
    // A text shorter than the suffix is no match.
    EXPECT_FALSE(endsWithIgnoreAsciiCase("bak", ".svbak"));
}

TEST(Text, FormatsDateTokens) {
    platform::LocalTime t{2024, 3, 7, 9, 5, 2};
    EXPECT_EQ(formatDateTime(t, "yyyymmdd"), "20240307");
    // Minutes are written nn because mm is the month: 9:05 in March gives 03 for mm and 05 for nn.
    // Single digits are padded with a zero.
    EXPECT_EQ(formatDateTime(t, "yyyy-mm-dd_hh-nn"), "2024-03-07_09-05");
    EXPECT_EQ(formatDateTime(t, "dd.mm.yyyy hh:nn:ss Uhr"), "07.03.2024 09:05:02 Uhr");
}

TEST(Text, ParsesOnlyWhole32BitIntegers) {
    // 2147483648 is one above the largest 32-bit value and fails, while -2147483648 just fits. The
    // value is compared only where parsing succeeds.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},    {"-5", true, -5},         {"+7", true, 7},
                 {"", false, 0},    {"+", false, 0},          {"+-1", false, 0},
                 {"1.5", false, 0}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
                 {" 1", false, 0}};
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(parseInt32(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Text, JoinsWithOneSeparator) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
#ifdef _WIN32
        {"E:\\Urlaub", "Tag1\\Strand.jpg", "E:\\Urlaub\\Tag1\\Strand.jpg"},
        {"E:\\Urlaub\\", "\\Tag1", "E:\\Urlaub\\Tag1"},
        {"E:\\Urlaub/", "/Tag1", "E:\\Urlaub/Tag1"},  // a slash separates on Windows too
        {"\\\\server\\share", "Kataloge", "\\\\server\\share\\Kataloge"},
#else
        {"/a", "b", "/a/b"},
        {"/a/", "/b", "/a/b"},
        {"/a\\", "b", "/a\\/b"},  // a backslash is part of a POSIX name
#endif
        {"", "b", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;

    const std::string sep(1, platform::kPathDelim);
    for (const std::string folder : {"a", "E:\\Urlaub", "/srv/kat"}) {
        EXPECT_EQ(withTrailingDelimiter(folder), folder + sep);
        // A delimiter already present is not doubled.
        EXPECT_EQ(withTrailingDelimiter(folder + sep), folder + sep);
    }
    EXPECT_EQ(trim(" \t x y \r\n"), "x y");
}

}  // namespace
}  // namespace sorvinex
