/*
 * Checks renaming and deleting catalogue files, the rules for their names and the texts shown with
 * these commands. The name rules are tested as plain functions for both systems, then again
 * through real renames in a temporary folder. The CatalogueOps fixture holds two catalogues and a
 * subfolder, and its snapshot of the folder shows whether a refused operation changed something.
 * Tests that go on after a successful rename have to use the returned newPath, because the old
 * path no longer names the file.
 */
#include "core/catalogue/catalogue_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/util/fs_path.h"
#include "support/catalogue_names.h"
#include "support/file_rights.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(RenameDialogName, DropsOnlyTheExactLowerCaseExtension) {
    // One ".sorvx" is cut from the end at most: "a.sorvx.sorvx" keeps its first one, and ".sorvx"
    // leaves an empty name for the later name check to refuse.
    const std::pair<std::string, std::string> cases[] = {
        {"Urlaub", "Urlaub"},
        {"Urlaub.sorvx", "Urlaub"},
        {"Urlaub.SORVX", "Urlaub.SORVX"},
        {"a.sorvx.sorvx", "a.sorvx"},
        {".sorvx", ""},
    };
    for (const auto& [typed, name] : cases)
        EXPECT_EQ(renameDialogName(typed), name) << typed;
}

// Each "ä" is two bytes in UTF-8 but one unit in UTF-16, so the same name can be too long under
// one rule and fit under the other. 125 of them with ".sorvx" are 256 bytes, over the limit of
// 255, but only 131 units.
std::string umlauts(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "\xC3\xA4";
    return s;
}

struct NameCase {
    std::string name;
    // Chooses the rule set by argument, so both sets are tested whatever system the test runs on.
    bool windows;
    NameProblem expected;
};

class CheckCatalogueName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CheckCatalogueName, KeepsTheNameOneFileInTheFolder) {
    EXPECT_EQ(checkCatalogueName(GetParam().name, GetParam().windows), GetParam().expected)
        << GetParam().name;
}

// The string with a zero byte needs its explicit length, or it would end at "a". A device name is
// refused with an extension behind it ("LPT1.alt") but not as the start of a longer word
// ("console"). Dot names are refused under both rule sets, while "..." is an ordinary name under
// the POSIX one.
INSTANTIATE_TEST_SUITE_P(Names, CheckCatalogueName,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"Urlaub 2020", false, NameProblem::None},
                             {"Ärger: ja?", false, NameProblem::None},
                             {"...", false, NameProblem::None},
                             {"", false, NameProblem::Empty},
                             {"a/b", false, NameProblem::Separator},
                             {"a\\b", false, NameProblem::Separator},
                             {std::string("a\0b", 3), false, NameProblem::ControlChar},
                             {".", false, NameProblem::DotName},
                             {"..", true, NameProblem::DotName},
                             {"Ärger: ja?", true, NameProblem::WindowsChar},
                             {"a|b", true, NameProblem::WindowsChar},
                             {"tab\there", true, NameProblem::ControlChar},
                             {"con", true, NameProblem::WindowsDevice},
                             {"LPT1.alt", true, NameProblem::WindowsDevice},
                             {"COM0", true, NameProblem::None},
                             {"console", true, NameProblem::None},
                             {"con", false, NameProblem::None},
                             // 255 bytes with ".sorvx"; on Windows UTF-16 units count.
                             {std::string(249, 'n'), false, NameProblem::None},
                             {std::string(250, 'n'), false, NameProblem::TooLong},
                             {umlauts(125), true, NameProblem::None},
                             {umlauts(125), false, NameProblem::TooLong},
                         }));

class SharedNames : public ::testing::TestWithParam<test::CatalogueNameCase> {};

// The rule on both systems, and a real rename on this one: the table's names are the ones
// the restore must take back.
TEST_P(SharedNames, RenameTakesExactlyTheNamesOfTheTable) {
    const test::CatalogueNameCase& c = GetParam();
    // The table says only whether a name is taken, so every problem other than None counts as a
    // refusal here.
    EXPECT_EQ(checkCatalogueName(c.name, false) == NameProblem::None, c.renamePosix);
    EXPECT_EQ(checkCatalogueName(c.name, true) == NameProblem::None, c.renameWindows);

    // Wine keeps Windows names as UTF-8 on a host file system that allows 255 bytes.
    if (kWindowsNameRules && c.name.size() + 6 > 255)
        return;
    TempDir dir;
    const std::string old = dir.write("Alt.sorvx", "inhalt");
    const CatalogueOpResult r = renameCatalogue(old, c.name);
    // From here on only the column of the system the test runs on matters, since the rename
    // touches a real file.
    const bool taken = kWindowsNameRules ? c.renameWindows : c.renamePosix;
    // A failed status has to end the test here, as the file read below would not be under the
    // expected name.
    ASSERT_EQ(r.status, taken ? CatalogueOpStatus::Done : CatalogueOpStatus::Failed) << r.message;
    if (taken)
        EXPECT_EQ(dir.read(c.name + ".sorvx"), "inhalt");
    else
        EXPECT_EQ(dir.read("Alt.sorvx"), "inhalt");
}

INSTANTIATE_TEST_SUITE_P(Table, SharedNames, ::testing::ValuesIn(test::catalogueNameTable()),
                         [](const auto& info) { return std::string(info.param.label); });

// Members are initialised in the order they are declared, so dir has to stay first: the others
// write into it or ask for its path. Both catalogues and the subfolder therefore exist before a
// test body starts.
class CatalogueOps : public ::testing::Test {
protected:
    TempDir dir;
    std::string folder = dir.str();
    std::string urlaub = dir.write("Urlaub.sorvx", "[Drive] E: U\r\n[Root] E:\\\r\n");
    std::string musik = dir.write("Musik.sorvx", "[Drive] F: M\r\n[Root] F:\\\r\n");
    // The initialiser creates the folder, a place into which a name with a separator could move a
    // file.
    bool sub = fs::create_directory(dir.path() / "sub");

    // Maps each name in the folder to its content, so one comparison finds lost, added, renamed
    // and changed files. It does not look into subfolders and marks them as "<folder>".
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.path()))
            files[fromPath(e.path().filename())] =
                e.is_regular_file() ? dir.read(fromPath(e.path().filename())) : "<folder>";
        return files;
    }
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which lets the
// fixture be reused for a parameterised test.
class RefusedRenames : public CatalogueOps,
                       public ::testing::WithParamInterface<test::RenameRefusal> {};

TEST_P(RefusedRenames, ChangeNothingAndSayWhy) {
    const auto before = contents();
    const CatalogueOpResult r = renameCatalogue(urlaub, GetParam().typed);
    EXPECT_EQ(r.status, CatalogueOpStatus::Failed);
    EXPECT_NE(r.message.find(GetParam().reason), std::string::npos) << r.message;
    EXPECT_EQ(contents(), before);
    // The snapshot does not look below the top level, so a file that ended up in the subfolder is
    // looked for separately.
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedRenames, ::testing::ValuesIn(test::renameRefusalTable()),
                         [](const auto& info) { return std::string(info.param.label); });

// The steps build on each other: an unchanged name, then a change of letter case only, which
// counts as a real rename, and last a rename of a file that has gone.
TEST_F(CatalogueOps, RenameResults) {
    EXPECT_EQ(renameCatalogue(urlaub, "Urlaub").status, CatalogueOpStatus::Identical);

    const CatalogueOpResult lower = renameCatalogue(urlaub, "urlaub");
    ASSERT_EQ(lower.status, CatalogueOpStatus::Done) << lower.message;
    EXPECT_EQ(lower.newPath, dir.file("urlaub.sorvx"));
#ifndef _WIN32
    // Windows ignores letter case when looking names up (and Wine keeps the old case).
    EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                              {"urlaub.sorvx", "[Drive] E: U\r\n[Root] E:\\\r\n"},
                              {"Musik.sorvx", "[Drive] F: M\r\n[Root] F:\\\r\n"},
                              {"sub", "<folder>"}}));
#endif
    // This read works on Windows too, because it does not depend on which letter case the folder
    // lists.
    EXPECT_EQ(dir.read("urlaub.sorvx"), "[Drive] E: U\r\n[Root] E:\\\r\n");

    // Taking the file away gives the next rename a path that was valid a moment ago. The message
    // then names the file with its extension but without its folder.
    fs::remove(toPath(lower.newPath));
    const CatalogueOpResult gone = renameCatalogue(lower.newPath, "Neu");
    EXPECT_EQ(gone.status, CatalogueOpStatus::Missing);
    EXPECT_EQ(gone.message, "Datei urlaub.sorvx nicht gefunden");
}

TEST_F(CatalogueOps, UpperCaseExtensionRowsCanBeRenamedAndDeleted) {
    const std::string upper = dir.write("x.SORVX", "x");
    // The row shows "x": keeping it is no change, whatever the extension's letter case.
    EXPECT_EQ(renameCatalogue(upper, "x").status, CatalogueOpStatus::Identical);
    EXPECT_EQ(dir.read("x.SORVX"), "x");
    // A real change of name also brings the extension to lower case: "x.SORVX" becomes "y.sorvx".
    const CatalogueOpResult r = renameCatalogue(upper, "y");
    ASSERT_EQ(r.status, CatalogueOpStatus::Done) << r.message;
    EXPECT_EQ(dir.read("y.sorvx"), "x");
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(upper));
#endif
    EXPECT_EQ(deleteCatalogue(r.newPath).status, CatalogueOpStatus::Done);
    EXPECT_FALSE(fs::exists(r.newPath));
}

TEST_F(CatalogueOps, AFolderNamedLikeACatalogueIsNeverRenamedOrDeleted) {
    const fs::path y = dir.path() / "y.sorvx";
    // The folder is empty, and std::filesystem::remove deletes empty folders as well as files. The
    // operations therefore have to check for a regular file themselves, and they report the folder
    // as Missing.
    fs::create_directory(y);
    EXPECT_EQ(deleteCatalogue(fromPath(y)).status, CatalogueOpStatus::Missing);
    EXPECT_EQ(deleteCatalogue(fromPath(y)).message, "Datei y.sorvx nichtgefunden");
    EXPECT_EQ(renameCatalogue(fromPath(y), "z").status, CatalogueOpStatus::Missing);
    EXPECT_TRUE(fs::is_directory(y));
}

#ifndef _WIN32
TEST_F(CatalogueOps, ReadOnlyFolderRefusesRenameAndDelete) {
    // On POSIX systems, renaming or deleting an entry needs write permission on the folder, not on
    // the file, so the catalogue itself stays writable here.
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    // An optional lets the test end this object by hand, before it gives the write permission
    // back.
    std::optional<test::FileRightsApply> rights(std::in_place);
    const CatalogueOpResult renamed = renameCatalogue(urlaub, "Neu");
    const CatalogueOpResult deleted = deleteCatalogue(urlaub);
    rights.reset();
    fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
    // The results are judged only now, when the folder is writable again and its files can be
    // removed.
    EXPECT_EQ(renamed.status, CatalogueOpStatus::Failed);
    EXPECT_NE(renamed.message.find("Keine Schreibrechte"), std::string::npos) << renamed.message;
    EXPECT_EQ(deleted.status, CatalogueOpStatus::Failed);
    EXPECT_NE(deleted.message.find("konnte nicht gelöscht werden"), std::string::npos);
    EXPECT_TRUE(fs::exists(urlaub));
}
#endif

TEST(CatalogueOpsTexts, AsTheCommandsShowThem) {
    EXPECT_EQ(deleteQuestionText("Urlaub"),
              "Soll die Datei\r\n\r\n\"Urlaub\"\r\n\r\n wirklich gelöscht werden?");
    EXPECT_EQ(helpMissingText("/p/Sorvinex.chm"),
              "Die Hilfedatei \r\n\r\n/p/Sorvinex.chm\r\n\r\n wurde nicht gefunden!");
    EXPECT_EQ(fileNameOf("/a/b/x.SORVX"), "x.SORVX");
#ifndef _WIN32
    // An empty folder still gets its separator, which gives a path at the root.
    EXPECT_EQ(catalogueFilePath("", "a.sorvx"), "/a.sorvx");
    // The flag chooses the "help" subfolder. A folder that already ends in a separator, as in the
    // next line, gets no second one.
    EXPECT_EQ(helpFilePath("/opt/s", true), "/opt/s/help/Sorvinex.html");
    EXPECT_EQ(helpFilePath("/opt/s/", false), "/opt/s/Sorvinex.html");
#else
    EXPECT_EQ(helpFilePath("C:\\Programme\\Sorvinex", true),
              "C:\\Programme\\Sorvinex\\help\\Sorvinex.chm");
    EXPECT_EQ(helpFilePath("C:\\S\\", false), "C:\\S\\Sorvinex.chm");
#endif
}

}  // namespace
}  // namespace sorvinex
