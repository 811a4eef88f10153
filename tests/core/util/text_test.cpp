/*
 * Checks the text helpers with tables of input and expected output: ASCII-only case rules, date
 * patterns, German sizes and counts, strict integer parsing, and joining of paths. The functions
 * are called directly and nothing is shared between the tests. Expected paths differ by platform,
 * because a backslash separates folders on Windows but is an ordinary character on POSIX.
 */
#include "core/util/text.h"

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {
namespace {

TEST(Text, CaseRulesMapOnlyAscii) {
    // The umlauts must come through byte for byte; a mapping by locale would change them.
    EXPECT_EQ(asciiLower("ÄbC-Ü"), "Äbc-Ü");
    EXPECT_EQ(asciiUpper("äbc_z"), "äBC_Z");
    EXPECT_TRUE(equalsIgnoreAsciiCase("WindowPosition", "windowposition"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("ä", "Ä"));
    EXPECT_TRUE(endsWithIgnoreAsciiCase("x.SVBAK", ".svbak"));
    // The text is shorter than the ending, so the length has to be compared before the characters.
    EXPECT_FALSE(endsWithIgnoreAsciiCase("bak", ".svbak"));
}

TEST(Text, FormatsDateTokens) {
    platform::LocalTime t{2024, 3, 7, 9, 5, 2};
    EXPECT_EQ(formatDateTime(t, "yyyymmdd"), "20240307");
    // "mm" is the month and "nn" the minute, so 9:05 in March gives 03 and 05. In the next pattern
    // the single h of "Uhr" is no token and stays.
    EXPECT_EQ(formatDateTime(t, "yyyy-mm-dd_hh-nn"), "2024-03-07_09-05");
    EXPECT_EQ(formatDateTime(t, "dd.mm.yyyy hh:nn:ss Uhr"), "07.03.2024 09:05:02 Uhr");
}

TEST(Text, GermanSizesRoundToOneDecimalAndMoveUpAtTheBoundary) {
    // Units step by 1024. Below 100 one decimal is shown, from 100 on none: 102350 / 1024 is 99.95
    // and becomes "100 KB". The last row makes sure that rounding the largest 64-bit value does
    // not overflow.
    const struct {
        std::uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0 Bytes"},         {1, "1 Byte"},
        {1023, "1023 Bytes"},   {1024, "1,0 KB"},
        {1280, "1,3 KB"},                            // 1.25 rounds up
        {102300, "99,9 KB"},    {102350, "100 KB"},  // 99.95 KB
        {1048524, "1,0 MB"},                         // 1023.95 KB would read "1024 KB"
        {1288490189, "1,2 GB"}, {532ull << 30, "532 GB"},
        {5ull << 40, "5,0 TB"}, {UINT64_MAX, "16,0 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(germanSize(c.bytes), c.shown) << c.bytes;
}

TEST(Text, GermanDateTimeAndCount) {
    // The expected text is built through localTimeOf, so the check holds in any time zone. The 16
    // characters are 10 for the date, a space and 5 for the time.
    const std::time_t t = 1709647620;  // some minute of 2024-03-05
    const platform::LocalTime l = platform::localTimeOf(t);
    EXPECT_EQ(germanDateTime(t), formatDateTime(l, "dd.mm.yyyy hh:nn"));
    EXPECT_EQ(germanDateTime(t).size(), 16u);
    EXPECT_EQ(germanCount(0), "0");
    EXPECT_EQ(germanCount(999), "999");
    EXPECT_EQ(germanCount(1000), "1.000");
    EXPECT_EQ(germanCount(1234567), "1.234.567");
}

TEST(Text, ParsesOnlyWhole32BitIntegers) {
    // A sign needs a digit after it, and blanks are refused. 2147483648 is one above the largest
    // value, while -2147483648 is still the smallest valid one.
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
        // What the output holds after a refusal is left open.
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
    // An empty folder adds no separator; otherwise "b" would turn into the absolute path "/b".
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;

    const std::string sep(1, platform::kPathDelim);
    // A second call must add nothing. The backslash inside "E:\Urlaub" is not at the end and plays
    // no part.
    for (const std::string folder : {"a", "E:\\Urlaub", "/srv/kat"}) {
        EXPECT_EQ(withTrailingDelimiter(folder), folder + sep);
        EXPECT_EQ(withTrailingDelimiter(folder + sep), folder + sep);
    }
    EXPECT_EQ(trim(" \t x y \r\n"), "x y");
}

}  // namespace
}  // namespace sorvinex
