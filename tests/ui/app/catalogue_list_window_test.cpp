// The catalogue list of the main window: rows, enabled states and status texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/folder_walk.h"
#include "core/catalogue/medium_line.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/text.h"
#include "platform/local_time.h"
#include "support/quiet_walk.h"
#include "support/sandbox.h"
#include "support/temp_dir.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/catalogue_list_tips.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

// Checks what the main window makes of a folder of catalogue files: rows, enabled controls, status
// panels, painted text and tooltips. Building the window reads the folder named in options.ini, so
// a test puts its files in place before open(), or adds them later and calls LoadSORVXFiles or the
// refresh command. SetUp writes the options and creates the empty folder first, because the
// sandbox starts with neither.
class CatalogueListWindow : public test::SandboxTest {
protected:
    std::unique_ptr<TfrmMain> window;

    void SetUp() override {
        writeOptions();
        std::filesystem::create_directories(catalogues);
    }
    void TearDown() override { window.reset(); }
    void open() { window = std::make_unique<TfrmMain>(std::vector<std::string>{}); }
    void addCatalogue(const std::string& name) {
        // Two header lines and no entries are enough for the file to be listed. `catalogues` names
        // this same folder inside programDir.
        programDir.write("catalogues/" + name, "[Drive] E: \r\n[Root] E:\\\r\n");
    }
    QStringList rowNames() const {
        QStringList names;
        for (int i = 0; i < window->lvDatabases->topLevelItemCount(); ++i)
            names << window->lvDatabases->topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
    // `any` says whether the folder holds a catalogue; searching and browsing follow it together,
    // and the search box's tooltip changes with them.
    void expectCatalogueStates(bool any) const {
        EXPECT_EQ(window->lvDatabases->isEnabled(), any);
        EXPECT_EQ(window->bitbtnArchivBrowser->isEnabled(), any);
        EXPECT_EQ(window->mnuArchivBrowser->isEnabled(), any);
        EXPECT_EQ(window->coboSearchFile->isEnabled(), any);
        EXPECT_EQ(window->coboSearchFile->toolTip(),
                  toQ(any ? "Hier den Begriff für die Dateisuche eingeben"
                          : "Keine Archive zum Durchsuchen vorhanden!"));
    }
};

TEST_F(CatalogueListWindow, EmptyFolderDisablesSearchingAndBrowsing) {
    programDir.write("catalogues/x.sorvx.bak", "");
    open();
    EXPECT_EQ(window->Archive, 0);
    EXPECT_EQ(window->lvDatabases->topLevelItemCount(), 0);
    expectCatalogueStates(false);
    EXPECT_EQ(window->statusText(0), "Archive: 0");
    EXPECT_EQ(window->statusText(1),
              "Es befinden sich keine Datenbanken im vorgegebenen Verzeichnis!");
}

TEST_F(CatalogueListWindow, MissingFolderBehavesLikeAnEmptyOne) {
    std::filesystem::remove(catalogues);
    open();
    EXPECT_EQ(window->Archive, 0);
    expectCatalogueStates(false);
}

TEST_F(CatalogueListWindow, RereadingEnablesEverythingAndKeepsPanelOne) {
    // Opened on the empty folder so that panel one holds the message about missing catalogues.
    // LoadSORVXFiles must then leave that text alone although it finds two files, while the
    // refresh command replaces it.
    open();
    addCatalogue("Urlaub 2020.sorvx");
    addCatalogue("Musik.SORVX");
    window->LoadSORVXFiles(OptPfadDatenbank);
    EXPECT_EQ(window->Archive, 2);
    // The extension is recognised in capitals too and dropped from the name: Musik.SORVX becomes
    // the row Musik.
    EXPECT_EQ(rowNames(), (QStringList{toQ("Musik"), toQ("Urlaub 2020")}));
    expectCatalogueStates(true);
    EXPECT_EQ(window->statusText(0), "Archive: 2");
    EXPECT_EQ(window->statusText(1),
              "Es befinden sich keine Datenbanken im vorgegebenen Verzeichnis!");

    window->mnuRefreshArchivListClick();
    EXPECT_EQ(window->statusText(1), "Archive neu eingelesen");
}

TEST_F(CatalogueListWindow, DateColumnShowsTheModificationTime) {
    addCatalogue("Urlaub.sorvx");
    const auto file = std::filesystem::path(catalogues) / "Urlaub.sorvx";
    open();
    const auto modified = platform::fileModificationTime(file.string());
    ASSERT_TRUE(modified);
    EXPECT_EQ(window->lvDatabases->topLevelItem(0)->text(1), toQ(catalogueDateText(*modified)));
}

TEST_F(CatalogueListWindow, SelectionEnablesTheRowCommandsUntilTheNextRead) {
    addCatalogue("A.sorvx");
    open();
    QAction* const rowCommands[] = {window->pomnuRenameFile, window->pomnuRefresh,
                                    window->pomnuDeleteFile, window->pomnuComment};
    for (QAction* a : rowCommands)
        EXPECT_FALSE(a->isEnabled());
    window->lvDatabases->topLevelItem(0)->setSelected(true);
    for (QAction* a : rowCommands)
        EXPECT_TRUE(a->isEnabled());

    // Reading again drops the selection even though the same file is found, and the commands must
    // go back to disabled with it.
    window->LoadSORVXFiles(OptPfadDatenbank);
    EXPECT_TRUE(window->lvDatabases->selectedItems().isEmpty());
    for (QAction* a : rowCommands)
        EXPECT_FALSE(a->isEnabled());
}

// A row is as tall as its text: the descenders at the bottom of the text are painted
// inside the row, in the standard font and in other sizes.
TEST_F(CatalogueListWindow, RowsShowTheBottomOfTheirText) {
    addCatalogue("Ärger_gjpqy.sorvx");
    addCatalogue("m_AUD7_NTFS_g.sorvx");
    const QFont standard = QApplication::font();
    // 0 stands for the standard font as it is; setPixelSize takes only sizes above zero.
    for (int pixels : {0, 9, 13, 17, 24}) {
        SCOPED_TRACE(pixels);
        QFont font = standard;
        if (pixels > 0)
            font.setPixelSize(pixels);
        // Set before open(), so that the window is built with this font and the metrics taken
        // below fit the painted text.
        QApplication::setFont(font);
        open();
        window->show();
        QTreeWidget* list = window->lvDatabases;
        const QFontMetrics metrics(list->font());
        // visualItemRect gives viewport coordinates, so the viewport is what is grabbed: the rows'
        // rectangles then fit the picture without an offset.
        const QImage shot = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
        for (int i = 0; i < 2; ++i) {
            const QRect r = list->visualItemRect(list->topLevelItem(i));
            // Ends as the lowest line of the row with a pixel unlike the background; -1, when
            // nothing was painted, fails the first check below. For a row 17 high at top 0 with an
            // ascent of 12, r.bottom() is 16, so the ink has to end at 13, 14 or 15.
            int lowestInk = -1;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x < r.left() + 200 && x < shot.width(); ++x) {
                    if (shot.pixelColor(x, y) != base)
                        lowestInk = y;
                }
            }
            // Ink below the baseline (the descenders) ...
            EXPECT_GT(lowestInk, r.top() + metrics.ascent());
            // ... that ends above the row's last line: the text is not cut at the bottom.
            EXPECT_LT(lowestInk, r.bottom()) << "a row " << r.height() << " high";
        }
        window.reset();
    }
    // The application font is shared by the whole program; later tests would otherwise run with
    // the last size of the loop.
    QApplication::setFont(standard);
}

TEST_F(CatalogueListWindow, FilterBoxOffersTheSixGroupsWithAllFilesSelected) {
    open();
    QStringList groups;
    for (int i = 0; i < window->fcbSearchFile->count(); ++i)
        groups << window->fcbSearchFile->itemText(i);
    EXPECT_EQ(groups, (QStringList{toQ("Alle Dateien"), toQ("Texte"), toQ("Bilder"), toQ("Videos"),
                                   toQ("E-Books"), toQ("Musik")}));
    EXPECT_EQ(window->fcbSearchFile->currentIndex(), 0);
}

using test::QuietWalk;

// A catalogue read in from a real tree, with sizes and without: the size column holds the
// files' total as the system counts it, the tooltip the entries, files, medium and last read.
TEST_F(CatalogueListWindow, SizeColumnAndTooltipFromTheCatalogueOfARealTree) {
    test::TempDir medium;
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : {std::pair<const char*, std::uint64_t>{"a.txt", 1500},
                                      {"Bilder/b.png", 3 * 1024 * 1024 + 77},
                                      {"Bilder/Film/c.mov", 5ull << 30}}) {
        const std::string p = medium.write(path, "");
        // Sets the length without writing contents, so the largest file costs no 5 GB of writing.
        // The three lengths add up to 5371856425 bytes.
        std::filesystem::resize_file(p, bytes);
        total += std::filesystem::file_size(p);
    }
    // An empty folder counts as an entry too: with Bilder, Bilder/Film and the three files it
    // makes the 6 entries expected below.
    std::filesystem::create_directories(medium.path() / "leer");
    for (const auto& [name, details] : {std::pair{"Platte", true}, {"Namen", false}}) {
        QuietWalk quiet;
        WalkRequest request{medium.str() + "/", catalogues + "/" + name + ".sorvx", std::nullopt};
        // Without details the row's size column stays empty and its tooltip ends after the
        // entries, although the probe offers the same medium to both catalogues.
        request.details = details;
        WalkProbe probe;
        // Fixed figures in place of the real disk's, so the tooltip does not depend on the
        // machine: 64000000000 / 1024³ is 59.6 and 12000000000 / 1024³ is 11.2, shown with a
        // decimal comma.
        probe.mediumOf = [](const std::string&) {
            MediumInfo m;
            m.size = 64000000000;
            m.free = 12000000000;
            return m;
        };
        ASSERT_EQ(writeCatalogue(request, quiet, probe).result, WalkResult::Complete);
    }
    open();
    QTreeWidget* lv = window->lvDatabases;
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    auto* tips = lv->findChild<CatalogueListTips*>();
    ASSERT_NE(tips, nullptr);
    // The time of the read-in is known only once the catalogue is written, so the expected tooltip
    // takes it from the file.
    const MediumInfo mi = readMediumInfo(catalogues + "/Platte.sorvx").value();
    ASSERT_FALSE(mi.read.empty());
    for (int r = 0; r < 2; ++r) {
        QTreeWidgetItem* row = lv->topLevelItem(r);
        const bool detailed = row->text(0) == toQ("Platte");
        EXPECT_EQ(row->text(2), detailed ? toQ(germanSize(total)) : QString());
        EXPECT_TRUE(row->textAlignment(2) & Qt::AlignRight);
        const std::string want =
            detailed ? "Einträge: 6\nDateien: 3, zusammen " + germanSize(total) +
                           "\nDatenträger: 59,6 GB, davon frei: 11,2 GB\nZuletzt eingelesen: " +
                           germanDateTime(parseUtcTime(mi.read).value())
                     : "Einträge: 6";
        EXPECT_EQ(fromQ(tips->tipOf(r)), want);

        // The tooltip the list shows when the pointer rests on the row.
        window->show();
        const QPoint at = lv->visualItemRect(row).center();
        QHelpEvent help(QEvent::ToolTip, at, lv->viewport()->mapToGlobal(at));
        // sendEvent delivers before it returns, so the tooltip's text can be read straight away.
        // The viewport receives the event because the position is given in its coordinates.
        QApplication::sendEvent(lv->viewport(), &help);
        EXPECT_EQ(fromQ(QToolTip::text()), want);
        QToolTip::hideText();
    }
    EXPECT_EQ(lv->headerItem()->text(2), toQ("Größe"));
}

}  // namespace
}  // namespace sorvinex
