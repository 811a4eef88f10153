/*
 * Checks the text forms a catalogue uses for details: the "[Medium] " line, the "[I] " line and
 * the UTC time text. Tables of values run through a formatter and its parser, so writing and
 * reading are held to the same rules. An unknown value is left out of a medium line, while an info
 * line shows it as "-". The two line parsers drop a field they cannot read and refuse a line whose
 * prefix is wrong. The last test writes whole catalogues to a temporary directory and looks for
 * the medium line in them.
 */
#include "core/catalogue/medium_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

// Sets eight fields; free is 0 because a full medium is a known value, to be written as free=0 and
// not left out.
MediumInfo fullInfo() {
    MediumInfo m;
    m.id = "0f3c2a1e-9b7d-4c55-8e21-6a0d4b3f2e10";
    m.fs = "ext4";
    m.size = 15'728'640'000ULL;
    m.free = 0;
    m.path = "Bilder/Italien";
    m.files = 3;
    m.bytes = 1'234'567;
    m.read = "2026-12-31T23:59:59Z";
    return m;
}

TEST(MediumLine, FormatsKnownValuesInOrderAndLeavesOutUnknownOnes) {
    EXPECT_EQ(formatMediumLine(fullInfo()),
              "[Medium] id=0f3c2a1e-9b7d-4c55-8e21-6a0d4b3f2e10 fs=ext4 size=15728640000 free=0 "
              "path=Bilder/Italien files=3 bytes=1234567 read=2026-12-31T23:59:59Z");

    MediumInfo some;
    some.fs = "vfat";
    some.path = "";  // the medium's root: present, empty
    some.files = 0;
    EXPECT_EQ(formatMediumLine(some), "[Medium] fs=vfat path= files=0");
    // With nothing known the prefix keeps its blank, which the parser needs: it takes "[Medium] "
    // but refuses "[Medium]".
    EXPECT_EQ(formatMediumLine(MediumInfo{}), "[Medium] ");
}

// Values that would split the pair, the line or the key: each survives the round trip and
// the written line holds no blank inside a value and no line break at all.
TEST(MediumLine, OddValuesSurviveTheRoundTrip) {
    // The NUL case passes its length, 3 + 1 + 4 = 8, because a plain literal would end at the NUL.
    const std::vector<std::string> paths = {"AUD7 Ärger/2020",
                                            "100% fertig",
                                            "a=b",
                                            "tab\there",
                                            "line\r\nbreak",
                                            "%41 stays %41",
                                            "ends with blank ",
                                            "",
                                            std::string("nul\0byte", 8),
                                            "\x7f"};
    for (const std::string& p : paths) {
        MediumInfo m = fullInfo();
        m.path = p;
        // The blank after "fuse" makes fs need escaping too, even in the round where the path is
        // empty.
        m.fs = "fuse " + p;
        const std::string line = formatMediumLine(m);
        // The length 4 makes the NUL one of the characters searched for.
        EXPECT_EQ(line.find_first_of(std::string("\r\n\t\0", 4)), std::string::npos) << p;
        // Eight pairs with one blank before each give 8; an unescaped blank in a value would make
        // it more.
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 8) << line;
        const auto back = parseMediumLine(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(*back, m) << line;
    }
}

TEST(MediumLine, ParsingIgnoresWhatItDoesNotKnow) {
    struct Case {
        const char* line;
        bool isMedium;
        MediumInfo expected;
    };
    // Expected wherever only size can be read. In "free= 7" the blank ends the value, so free is
    // empty and "7" is a word without "=".
    MediumInfo sizeOnly;
    sizeOnly.size = 42;
    MediumInfo idOnly;
    idOnly.id = "1234-ABCD";
    MediumInfo pathPct;
    pathPct.path = "a b%zz%4";
    MediumInfo lastWins;
    lastWins.files = 2;
    // The first "=" splits the pair, so later ones belong to the value.
    MediumInfo eqInValue;
    eqInValue.fs = "x=y";
    const std::vector<Case> cases = {
        {"[Medium] size=42", true, sizeOnly},
        {"[Medium] colour=blue size=42 future=%20x", true, sizeOnly},
        {"[Medium] size=42 free=-1 files=1e3 bytes=99999999999999999999999 read=yesterday", true,
         sizeOnly},
        {"[Medium] size=42 files= bytes=+5 free= 7", true, sizeOnly},
        {"[Medium] read=2026-02-29T00:00:00Z size=42", true, sizeOnly},  // no such day
        {"[Medium] id=1234-ABCD noequals", true, idOnly},
        {"[Medium] id=1234-ABCD  ", true, idOnly},
        {"[Medium] path=a%20b%zz%4", true, pathPct},  // bad escapes stay as they are
        {"[Medium] files=1 files=2", true, lastWins},
        {"[Medium] fs=x=y", true, eqInValue},
        {"[Medium] ", true, MediumInfo{}},
        {"[Medium]", false, {}},
        {"[medium] size=42", false, {}},
        {" [Medium] size=42", false, {}},
        {"[D] [Medium] size=42", false, {}},
    };
    for (const Case& c : cases) {
        const auto got = parseMediumLine(c.line);
        // A wrong yes or no ends the test here; the values are compared only if there are any.
        ASSERT_EQ(got.has_value(), c.isMedium) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.expected) << c.line;
        }
    }
}

TEST(UtcTime, KnownInstants) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // The rows sit on edges: -1 must fall back into the day before 1970, 2000 is a leap year
    // although it is a century, and the last two rows are the ends of the four-digit years.
    const std::vector<Case> cases = {
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1709251199, "2024-02-29T23:59:59Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
        {4102444800, "2100-01-01T00:00:00Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utcTimeText(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(parseUtcTime(c.text), c.seconds) << c.text;
    }
    // One second beyond either end has no four-digit year, so the text is "-", which the parser
    // refuses below.
    EXPECT_EQ(utcTimeText(253402300800), "-");
    EXPECT_EQ(utcTimeText(-62167219201), "-");
    for (const char* bad : {"2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z",
                            "2024-01-01T24:00:00Z", "2024-01-01T00:60:00Z", "2024-01-01 00:00:00Z",
                            "2024-01-01T00:00:00", "2024-1-01T00:00:00Z", "-", ""})
        EXPECT_FALSE(parseUtcTime(bad)) << bad;
}

TEST(InfoLine, FormatsAndParses) {
    struct Case {
        EntryDetails details;
        const char* line;
    };
    // The size 18446744073709551615 is the largest 64-bit value, so it must not be taken for an
    // overflow or for "unknown".
    const std::vector<Case> cases = {
        {{1234, 0}, "[I] 1234 1970-01-01T00:00:00Z"},
        {{0, 1709251199}, "[I] 0 2024-02-29T23:59:59Z"},
        {{std::nullopt, 1709251199}, "[I] - 2024-02-29T23:59:59Z"},
        {{18446744073709551615ULL, std::nullopt}, "[I] 18446744073709551615 -"},
        {{std::nullopt, std::nullopt}, "[I] - -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatInfoLine(c.details), c.line);
        EXPECT_EQ(parseInfoLine(c.line), c.details) << c.line;
    }
    // Unreadable or absent fields become unknown and the line still counts as an info line; only a
    // wrong prefix gives no value.
    EXPECT_EQ(parseInfoLine("[I] x y"), (EntryDetails{}));
    EXPECT_EQ(parseInfoLine("[I] 12"), (EntryDetails{12, std::nullopt}));
    EXPECT_FALSE(parseInfoLine("[I]"));
    EXPECT_FALSE(parseInfoLine("[i] 1 -"));
}

// Builds entry lines, each followed by its info line; 20,000 of them come to about 950,000 bytes.
std::string entries(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "[D] file" + std::to_string(i) + ".bin\r\n[I] 10 2020-01-01T00:00:00Z\r\n";
    return out;
}

TEST(ReadMediumInfo, FindsTheLineAfterTheEntriesOnly) {
    const std::string header = "[Drive] /: STICK\r\n[Root] /media/stick/\r\n\r\n";
    const std::string medium = "[Medium] fs=ext4 files=3\r\n";
    MediumInfo expected;
    expected.fs = "ext4";
    expected.files = 3;
    // Puts about 200,000 bytes behind the medium line, so looking at a short tail of the file
    // would miss it.
    const std::string longComment = "[K] " + std::string(200'000, 'k') + "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
    };
    // Comments may follow the medium line, but an entry after it, "[D] " or "[V] ", makes it not
    // count. Line ends may be CRLF, LF or absent.
    const std::vector<Case> cases = {
        {"last line", header + entries(3) + medium, true},
        {"without line end", header + entries(3) + "[Medium] fs=ext4 files=3", true},
        {"LF only", header + entries(3) + "[Medium] fs=ext4 files=3\n[K] x\n", true},
        {"comment after it", header + entries(3) + medium + "[K] Urlaub\r\n", true},
        {"long comment after it", header + entries(3) + medium + longComment, true},
        {"big catalogue", header + entries(20'000) + medium, true},
        {"big catalogue, long comment", header + entries(20'000) + medium + longComment, true},
        {"no entries", header + medium, true},
        {"older catalogue", header + entries(3), false},
        {"older, long comment", header + entries(20'000) + longComment, false},
        {"before the entries", header + medium + entries(3), false},
        {"before the last entry", header + entries(3) + medium + "[V] late\r\n", false},
        {"empty file", "", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("c.sorvx", c.bytes);
        const auto got = readMediumInfo(path);
        ASSERT_EQ(got.has_value(), c.found) << c.name;
        if (got) {
            EXPECT_EQ(*got, expected) << c.name;
        }
    }
    // A file that does not exist gives no value, the same answer as a catalogue without the line.
    EXPECT_FALSE(readMediumInfo(dir.file("missing.sorvx")));
}

}  // namespace
}  // namespace sorvinex
