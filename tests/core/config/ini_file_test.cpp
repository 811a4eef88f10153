/*
 * Pins down how an INI file is parsed, changed in memory and written back. Most cases write exact
 * bytes into a temporary folder, open them with IniFile and compare either the typed reads or the
 * whole resulting text, so line order, blank lines and CR LF endings count as part of the result.
 * Three parameterized suites feed tables of values through one test body each: typed reads, raw
 * section pairs and single values with blanks around them. Writes stay in the object until save()
 * puts them into the file, which is why tests look at text() before a save and at the file after
 * it.
 */
#include "core/config/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

// One stored value with the result both typed readers must give for it. The defaults true and 7
// are chosen so that falling back can be told from reading: "0" gives false and 0, while an empty
// value gives true and 7.
struct ReadCase {
    const char* value;  // nullptr: key missing
    bool boolResult;    // with default true
    int intResult;      // with default 7
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, BooleanAndIntegerRules) {
    TempDir dir;
    const ReadCase& c = GetParam();
    std::string text = "[Options]\r\n";
    // A null pointer must not reach the string concatenation. It stands for a section without the
    // key, so both readers return their defaults.
    if (c.value)
        text += std::string("Key=") + c.value + "\r\n";
    IniFile ini(dir.write("o.ini", text));
    EXPECT_EQ(ini.readBool("Options", "Key", true), c.boolResult);
    EXPECT_EQ(ini.readInteger("Options", "Key", 7), c.intResult);
}

// The boolean column fits a test of the first character: "10", "1e3" and "12abc" are true, "true"
// and "-12" are false. An integer must be a whole decimal number once outer blanks are gone, so "
// 42 " gives 42 and "12abc" gives the default. 2147483647 still fits an int; 2147483648 is one too
// many and gives 7, not a clamped or wrapped number.
INSTANTIATE_TEST_SUITE_P(Values, IniReadTest,
                         ::testing::Values(ReadCase{nullptr, true, 7}, ReadCase{"", true, 7},
                                           ReadCase{"1", true, 1}, ReadCase{"0", false, 0},
                                           ReadCase{"10", true, 10}, ReadCase{"true", false, 7},
                                           ReadCase{"-12", false, -12}, ReadCase{" 42 ", false, 42},
                                           ReadCase{"1e3", true, 7}, ReadCase{"12abc", true, 7},
                                           ReadCase{"100000000000000000000", true, 7},
                                           ReadCase{"2147483647", false, 2147483647},
                                           ReadCase{"2147483648", false, 7},
                                           ReadCase{"\x01\xff", false, 7}));

TEST(IniFile, NamesMatchWithoutLetterCase) {
    TempDir dir;
    IniFile ini(
        dir.write("o.ini", "[WindowPosition]\r\nLeft=5\r\n[options]\r\ndatapath=C:\\x\r\n"));
    EXPECT_EQ(ini.readInteger("Windowposition", "LEFT", 0), 5);
    EXPECT_EQ(ini.readString("Options", "DataPath", "-"), "C:\\x");
    EXPECT_TRUE(ini.sectionExists("OPTIONS"));
    // Left exists in the other section, so this shows that a lookup stays inside the section it
    // names.
    EXPECT_FALSE(ini.valueExists("Options", "Left"));
}

TEST(IniFile, ReadsLfOnlyMissingLastBreakAndSurvivesGarbage) {
    TempDir dir;
    const char raw[] = "\x00\x01\x02 binary\n=nokey\n[broken\n;comment=1\n";
    // The array begins with a zero byte, so the length has to be given; built from the pointer
    // alone the string would be empty. The subtraction drops the literal's own terminator.
    const std::string garbage(raw, sizeof raw - 1);
    IniFile ini(dir.write("o.ini", garbage + "[A]\nx = 1 \n[B]\ny=2"));
    EXPECT_EQ(ini.readString("A", "x", ""), "1");
    EXPECT_EQ(ini.readInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.readString("B", "y", ""), "2");
    // A header without its closing bracket opens no section, so nothing can be found under that
    // name.
    EXPECT_FALSE(ini.valueExists("broken", "x"));
}

// k and K are the same key. Both the lookup and the list of pairs settle on the first line, so the
// list holds one entry and not two.
TEST(IniFile, FirstOfRepeatedKeysWins) {
    TempDir dir;
    IniFile ini(dir.write("o.ini", "[A]\r\nk=1\r\nK=2\r\n"));
    EXPECT_EQ(ini.readString("A", "k", ""), "1");
    ASSERT_EQ(ini.sectionValues("a").size(), 1u);
}

TEST(IniFile, WritingKeepsEveryOtherLineInPlace) {
    TempDir dir;
    // Each write takes a different path. DataPath replaces the value behind the existing key and
    // leaves its spelling DATAPATH alone. SaveHistory is new and goes after the section's last
    // key, ahead of the blank line that separates it from [Backup]. Update is a new section and is
    // appended after a blank line of its own.
    const std::string original =
        "; kept\r\n[Options]\r\nDATAPATH=old\r\nUnknown=stays\r\n\r\n[Backup]\r\nAutoBackup=0\r\n";
    IniFile ini(dir.write("o.ini", original));
    ini.writeString("options", "DataPath", "new");
    ini.writeBool("Options", "SaveHistory", true);
    ini.writeInteger("Update", "UpdateIntervall", 3);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(dir.read("o.ini"),
              "; kept\r\n[Options]\r\nDATAPATH=new\r\nUnknown=stays\r\nSaveHistory=1\r\n\r\n"
              "[Backup]\r\nAutoBackup=0\r\n\r\n[Update]\r\nUpdateIntervall=3\r\n");
}

TEST(IniFile, EraseSectionRemovesHeaderAndKeysOnly) {
    TempDir dir;
    IniFile ini(dir.write("h.ini", "[A]\r\na=1\r\n[SearchHistory]\r\nSearch0=x\r\n[B]\r\nb=2\r\n"));
    ini.eraseSection("searchhistory");
    EXPECT_EQ(ini.text(), "[A]\r\na=1\r\n[B]\r\nb=2\r\n");
}

// CR and LF each turn into one blank, hence the two blanks in the result. A break written as it is
// would split the value and leave its rest to be read as a line of its own.
TEST(IniFile, ValueWithLineBreakStaysOneLine) {
    IniFile ini;
    ini.writeString("S", "k", "a\r\nb");
    EXPECT_EQ(ini.text(), "[S]\r\nk=a  b\r\n");
}

class IniStringTest : public ::testing::TestWithParam<const char*> {};

// What is written comes back byte for byte in its section's pairs (the search history's
// terms), after a round trip through the file too.
TEST_P(IniStringTest, SectionPairsComeBackAsStored) {
    TempDir dir;
    const std::string value = GetParam();
    IniFile ini(dir.file("h.ini"));
    ini.writeString("SearchHistory", "Search0", value);
    ASSERT_TRUE(ini.save());
    // Read through a second object, so the pairs come from the saved file and not from the memory
    // of the one that wrote them.
    const auto pairs = IniFile(dir.file("h.ini")).sectionValues("searchhistory");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "Search0");
    EXPECT_EQ(pairs[0].second, value);
    EXPECT_EQ(ini.sectionValues("SearchHistory").at(0).second, value);
}

// Outer blanks must survive here, unlike in readString, which trims them. "=" is stored as
// "Search0==", so the split has to be at the first equals sign; "[x]" and ";nicht kommentar" do
// not start their lines and are therefore neither header nor comment.
INSTANTIATE_TEST_SUITE_P(Values, IniStringTest,
                         ::testing::Values(" foo ", "foo ", "\tfoo", "a = b", "=", "  ", "Ärger",
                                           "[x]", ";nicht kommentar"));

struct SpacingCase {
    const char* line;
    const char* value;  // as readString gives it
};

class IniSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

// A single value as people and other tools write it: blanks around "=" are no part of it.
TEST_P(IniSpacingTest, SingleValuesReadWithoutSurroundingBlanks) {
    TempDir dir;
    IniFile ini(dir.write("o.ini", std::string("[Options]\r\n") + GetParam().line + "\r\n"));
    EXPECT_EQ(ini.readString("Options", "DataPath", "-"), GetParam().value);
}

// "DataPath =   " must give an empty string and not the default "-", because the key is there. In
// "DataPath=a = b" just the first equals sign separates, and the blanks inside the value stay.
INSTANTIATE_TEST_SUITE_P(
    Values, IniSpacingTest,
    ::testing::Values(SpacingCase{"DataPath = /home/x/cats", "/home/x/cats"},
                      SpacingCase{"DataPath=\t/home/x/cats \t", "/home/x/cats"},
                      SpacingCase{"  DataPath   =/home/x y/cats", "/home/x y/cats"},
                      SpacingCase{"DataPath =   ", ""}, SpacingCase{"DataPath=a = b", "a = b"}));

// A byte-order mark before the first section: its keys are read, and a save drops the mark
// but keeps every line.
TEST(IniFile, ByteOrderMarkHidesNothing) {
    TempDir dir;
    IniFile ini(dir.write("o.ini", "\xEF\xBB\xBF[Options]\r\nSearchLimit=4\r\nDataPath=/x\r\n"));
    EXPECT_TRUE(ini.sectionExists("Options"));
    EXPECT_EQ(ini.readInteger("Options", "SearchLimit", 10), 4);
    EXPECT_EQ(ini.readString("Options", "DataPath", "-"), "/x");
    ini.writeInteger("Options", "SearchLimit", 5);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(dir.read("o.ini"), "[Options]\r\nSearchLimit=5\r\nDataPath=/x\r\n");
    // Marks repeated at the start (a file saved twice by such an editor) go alike, and the saved
    // file reads back as the same lines.
    IniFile twice(dir.write("t.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[Options]\r\nSearchLimit=6\r\n"));
    EXPECT_EQ(twice.readInteger("Options", "SearchLimit", 10), 6);
    ASSERT_TRUE(twice.save());
    EXPECT_EQ(dir.read("t.ini"), "[Options]\r\nSearchLimit=6\r\n");
    // A mark anywhere else is an ordinary byte of its line.
    IniFile later(dir.write("p.ini", "[A]\r\n\xEF\xBB\xBF[B]\r\nk=1\r\n"));
    // With the mark in front, the line does not begin with a bracket and so is no header.
    EXPECT_FALSE(later.sectionExists("B"));
}

// A file that does not exist counts as read and empty, which is what lets the later save create
// it.
TEST(IniFile, MissingFileIsEmptyAndSaveCreatesIt) {
    TempDir dir;
    IniFile ini(dir.file("new.ini"));
    EXPECT_TRUE(ini.readOk());
    EXPECT_FALSE(ini.sectionExists("A"));
    ini.writeString("A", "k", "v");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(dir.read("new.ini"), "[A]\r\nk=v\r\n");
}

TEST(IniFile, UnreadableFileIsNeverReplaced) {
    TempDir dir;
    // 17u << 20 is 17825792 bytes of filler behind a valid header. IniFile refuses content of this
    // size as a whole: not even the section at its start is reported, and the save fails with a
    // reason instead of overwriting the file with the little that is in memory.
    const std::string huge = "[Options]\r\n" + std::string(17u << 20, 'x');
    dir.write("o.ini", huge);
    IniFile ini(dir.file("o.ini"));
    EXPECT_FALSE(ini.readOk());
    EXPECT_FALSE(ini.sectionExists("Options"));
    ini.writeString("Options", "DataPath", "/x");
    std::string why;
    EXPECT_FALSE(ini.save(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("o.ini").size(), huge.size());
}

}  // namespace
}  // namespace sorvinex
