// The "Archive" menu's duplicate search and export in the real main window, over catalogues
// read in from real trees.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "core/catalogue/folder_walk.h"
#include "core/util/text.h"
#include "support/quiet_walk.h"
#include "support/search_window.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::QuietWalk;

// Creates two small folder trees on disk, reads each into a catalogue, and then drives the
// duplicate search and the export through the menu actions of the open window. The trees hold two
// pairs of files with equal name and size plus one file without a partner, so both reports have
// known results. Dialog answers are queued in the fixture before an action is triggered. Results
// are then read back from the result lines, the status panels, the clipboard and the written
// files.
class ArchiveReports : public test::SearchWindowTest {
protected:
    // The first two are the trees to be read in; exports go to the third, so they never change
    // what was catalogued.
    TempDir first, second, target;

    void SetUp() override {
        SearchWindowTest::SetUp();
        // Each file is created empty and then grown to its size, which gives 3000000 bytes without
        // composing any content. Partners lie in differently named folders, so a match can't come
        // from the path.
        for (const auto& [medium, path, bytes] :
             {std::tuple{&first, "Filme/urlaub.mkv", 3000000ull},
              std::tuple{&second, "Alt/urlaub.mkv", 3000000ull},
              std::tuple{&first, "a/notiz.txt", 12ull}, std::tuple{&second, "b/notiz.txt", 12ull},
              std::tuple{&second, "b/einzeln.txt", 5ull}})
            fs::resize_file(medium->write(path, ""), bytes);
        for (const auto& [medium, name] : {std::pair{&first, "Erste"}, {&second, "Zweite"}}) {
            QuietWalk quiet;
            WalkRequest request{medium->str() + test::kSep,
                                catalogues + test::kSep + name + ".sorvx", std::nullopt};
            request.details = true;
            // A fatal failure here leaves SetUp, and googletest then skips the test body, so no
            // test runs on half-built catalogues.
            ASSERT_EQ(writeCatalogue(request, quiet).result, WalkResult::Complete);
        }
        open();
        // Qt reports a child as visible only while its window is shown, and the tests ask
        // isVisible().
        window->show();
    }
    // The drive text of the catalogues: "/:" here, the letter and colon on Windows (the
    // temporary folders' volume has no label).
    std::string drive() const { return walk::volumeOf(first.str() + test::kSep).letter; }
    // Binary mode keeps "\r\n" as written on each platform. A file that can't be opened reads as
    // an empty string.
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ArchiveReports, DuplicatesShowTheirGroupsInTheResultsView) {
    EXPECT_EQ(window->mnuDoppelteDateien->text(), toQ("&Doppelte Dateien suchen..."));
    window->mnuDoppelteDateien->trigger();
    const std::string a = first.str() + test::kSep, b = second.str() + test::kSep;
    const std::string d = "[\"" + drive() + "\"] ";
    const auto n = test::nativeSeparators;
    // A group is a heading, one line per copy and an empty line, so two groups of two give eight
    // lines. The size in the heading is rounded: 3000000 / 1048576 = 2.86, shown as 2,9 MB.
    const std::vector<std::string> want = {
        "2 \xC3\x97 urlaub.mkv, je 2,9 MB",
        d + a + n("Filme/urlaub.mkv"),
        d + b + n("Alt/urlaub.mkv"),
        "",
        "2 \xC3\x97 notiz.txt, je 12 Bytes",
        d + a + n("a/notiz.txt"),
        d + b + n("b/notiz.txt"),
        "",
    };
    EXPECT_EQ(shownLines(), want);
    EXPECT_TRUE(window->memSearchResults->isVisible());
    EXPECT_FALSE(window->lvDatabases->isVisible());
    EXPECT_EQ(window->lblUsedDB->text(), toQ("Doppelte Dateien:"));
    EXPECT_EQ(window->statusText(0), "Gruppen doppelter Dateien: 2");
    const SearchResultsModel& m = *window->searchResultsModel;
    EXPECT_EQ(m.sizeText(0), QString());  // the group's line
    EXPECT_EQ(m.sizeText(1), toQ(germanSize(3000000)));
    // Row 6 is the second copy in the second group: rows 0 to 3 belong to the first group and row
    // 4 is the heading.
    EXPECT_EQ(m.sizeText(6), toQ("12 Bytes"));
    window->memSearchResults->selectAll();
    window->memSearchResults->copySelection();
    std::string joined;
    // Newlines go between the lines, and as the last line is empty the expected text ends in one
    // newline.
    for (std::size_t i = 0; i < want.size(); ++i)
        joined += (i ? "\n" : "") + want[i];
    EXPECT_EQ(fromQ(QApplication::clipboard()->text()), joined);
    // Back to the list as after a search.
    window->sptbtnBackToArchivListClick();
    EXPECT_TRUE(window->lvDatabases->isVisible());
}

TEST_F(ArchiveReports, ExportAsksForFormatAndFolderAndReplacesOnlyAfterYes) {
    const std::string file = target.file("Archive.csv");
    dialogs.questionAnswers = {0};  // CSV
    dialogs.folderAnswers = {target.str()};
    window->mnuExportieren->trigger();
    const std::string written = readFile(file);
    // rfind with position 0 tests for a prefix. The literal is split after \xBF because the "A" of
    // "Archiv" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF"
                            "Archiv,Laufwerk,Pfad,Art,Größe,Geändert\r\n",
                            0),
              0u);
    // The match stops at the comma after the size, since the time that follows differs from run to
    // run.
    EXPECT_NE(written.find("Erste," + drive() + "," + first.str() + test::kSep +
                           test::nativeSeparators("Filme/urlaub.mkv") + ",Datei,3000000,"),
              std::string::npos);
    EXPECT_NE(written.find("Zweite," + drive() + "," + second.str() + test::kSep +
                           test::nativeSeparators("b/einzeln.txt") + ",Datei,5,"),
              std::string::npos);
    // Nine entries are the five files plus the four folders Filme, a, Alt and b.
    EXPECT_EQ(window->statusText(1), "Exportiert: " + file + " (9 Einträge)");

    // The file exists: "Nein" keeps it, "Ja" replaces it (here with the chosen catalogue).
    std::ofstream(file, std::ios::binary) << "alt";
    // Forgets the first export's dialogs, so the count of two covers the format question and the
    // overwrite question of this run.
    dialogs.calls.clear();
    dialogs.questionAnswers = {0, 1};
    dialogs.folderAnswers = {target.str()};
    window->mnuExportieren->trigger();
    EXPECT_EQ(readFile(file), "alt");
    ASSERT_EQ(dialogs.callsOf("question").size(), 2u);
    EXPECT_NE(dialogs.callsOf("question")[1].text.find(file), std::string::npos);

    // With a row chosen the export covers that catalogue and is named after it, hence Zweite.efu
    // below and no path from the first tree.
    const auto rows = window->lvDatabases->findItems(toQ("Zweite"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    window->lvDatabases->setCurrentItem(rows.front());
    dialogs.questionAnswers = {1, 0};  // EFU, "Ja"
    dialogs.folderAnswers = {target.str()};
    window->mnuExportieren->trigger();
    const std::string efu = target.file("Zweite.efu");
    EXPECT_EQ(readFile(efu).rfind("Filename,Size,Date Modified,Date Created,Attributes\r\n", 0),
              0u);
    EXPECT_EQ(readFile(efu).find(first.str()), std::string::npos);
    EXPECT_EQ(readFile(file), "alt");
}

}  // namespace
}  // namespace sorvinex
