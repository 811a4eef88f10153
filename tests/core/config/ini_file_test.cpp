/*
 * Checks IniFile from reading to saving: lookups by section and key that ignore letter case, typed
 * reads with defaults, and edits that leave foreign lines alone. Writes change the text in memory,
 * and save() brings it to disk. Most tests therefore compare either text() or the bytes of a file
 * in a temporary folder.
 */
#include "core/config/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

// One raw value read both as a boolean and as an integer, since the two follow different rules.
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
    // A null value leaves the key out, while "" writes a bare "Key=". Both have to give the
    // defaults.
    if (c.value)
        text += std::string("Key=") + c.value + "\r\n";
    IniFile ini(dir.write("o.ini", text));
    EXPECT_EQ(ini.readBool("Options", "Key", true), c.boolResult);
    EXPECT_EQ(ini.readInteger("Options", "Key", 7), c.intResult);
}

// A non-empty value is true exactly when its first character is 1: "12abc" is true, "true" and "
// 42 " are false, and none of them falls back to the default. An integer has to be a whole number
// within 32 bits once outer blanks are ignored: " 42 " gives 42, while "1e3" and 2147483648 give
// the default 7.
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
    // Left exists, but in the other section: a lookup must not leave the section it was asked for.
    EXPECT_FALSE(ini.valueExists("Options", "Left"));
}

TEST(IniFile, ReadsLfOnlyMissingLastBreakAndSurvivesGarbage) {
    TempDir dir;
    const char raw[] = "\x00\x01\x02 binary\n=nokey\n[broken\n;comment=1\n";
    // The length is passed because the data starts with a null byte, which would otherwise end the
    // string at once; the 1 taken off is the literal's own terminator.
    const std::string garbage(raw, sizeof raw - 1);
    IniFile ini(dir.write("o.ini", garbage + "[A]\nx = 1 \n[B]\ny=2"));
    // Blanks belong to the string value but not to the key, so "x = 1 " is key "x" with " 1 ".
    // Only the integer read ignores them.
    EXPECT_EQ(ini.readString("A", "x", ""), " 1 ");
    EXPECT_EQ(ini.readInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.readString("B", "y", ""), "2");
    EXPECT_FALSE(ini.valueExists("broken", "x"));
}

// "k" and "K" are the same key, so the section lists one value, not two.
TEST(IniFile, FirstOfRepeatedKeysWins) {
    TempDir dir;
    IniFile ini(dir.write("o.ini", "[A]\r\nk=1\r\nK=2\r\n"));
    EXPECT_EQ(ini.readString("A", "k", ""), "1");
    ASSERT_EQ(ini.sectionValues("a").size(), 1u);
}

TEST(IniFile, WritingKeepsEveryOtherLineInPlace) {
    TempDir dir;
    const std::string original =
        "; kept\r\n[Options]\r\nDATAPATH=old\r\nUnknown=stays\r\n\r\n[Backup]\r\nAutoBackup=0\r\n";
    IniFile ini(dir.write("o.ini", original));
    // A changed key keeps its line and the spelling found in the file, here DATAPATH. A new key
    // goes after the last entry of its section, ahead of the blank line, and a new section goes to
    // the end with a blank line before it.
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

// Each break character becomes one blank, so "\r\n" leaves two. Left in, the break would make "b"
// a line of its own and cut the value short when read back.
TEST(IniFile, ValueWithLineBreakStaysOneLine) {
    IniFile ini;
    ini.writeString("S", "k", "a\r\nb");
    EXPECT_EQ(ini.text(), "[S]\r\nk=a  b\r\n");
}

class IniStringTest : public ::testing::TestWithParam<const char*> {};

// What is written is read back byte for byte, after a round trip through the file too.
TEST_P(IniStringTest, StringsComeBackAsStored) {
    TempDir dir;
    const std::string value = GetParam();
    IniFile ini(dir.file("h.ini"));
    ini.writeString("SearchHistory", "Search0", value);
    ASSERT_TRUE(ini.save());
    // A second object has to parse the file anew; the first one answers from memory and would not
    // show a loss in saving.
    EXPECT_EQ(IniFile(dir.file("h.ini")).readString("searchhistory", "SEARCH0", "-"), value);
    EXPECT_EQ(ini.readString("SearchHistory", "Search0", "-"), value);
}

// Values that a careless parser would damage: outer blanks, further equals signs, and text that
// would be a section header or a comment if it began the line.
INSTANTIATE_TEST_SUITE_P(Values, IniStringTest,
                         ::testing::Values(" foo ", "foo ", "\tfoo", "a = b", "=", "  ", "Ärger",
                                           "[x]", ";nicht kommentar"));

// A missing file counts as read, unlike one that could not be read, so saving is allowed and
// creates it.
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
    // 17 MiB after a valid header: the file exists, yet IniFile declines to load it, and not even
    // the Options section is visible.
    const std::string huge = "[Options]\r\n" + std::string(17u << 20, 'x');
    dir.write("o.ini", huge);
    IniFile ini(dir.file("o.ini"));
    EXPECT_FALSE(ini.readOk());
    EXPECT_FALSE(ini.sectionExists("Options"));
    ini.writeString("Options", "DataPath", "/x");
    std::string why;
    // Saving now would replace the user's file with the one key just written, so save() refuses,
    // gives a reason and leaves the file at its full size.
    EXPECT_FALSE(ini.save(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("o.ini").size(), huge.size());
}

}  // namespace
}  // namespace sorvinex
