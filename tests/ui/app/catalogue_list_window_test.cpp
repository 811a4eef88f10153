// The catalogue list of the main window: rows, enabled states and status texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "core/catalogue/catalogue_list.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "platform/local_time.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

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
        programDir.write("catalogues/" + name, "[Drive] E: \r\n[Root] E:\\\r\n");
    }
    QStringList rowNames() const {
        QStringList names;
        for (int i = 0; i < window->lvDatabases->topLevelItemCount(); ++i)
            names << window->lvDatabases->topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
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
    open();
    addCatalogue("Urlaub 2020.sorvx");
    addCatalogue("Musik.SORVX");
    window->LoadSORVXFiles(OptPfadDatenbank);
    EXPECT_EQ(window->Archive, 2);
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
    for (int pixels : {0, 9, 13, 17, 24}) {
        SCOPED_TRACE(pixels);
        QFont font = standard;
        if (pixels > 0)
            font.setPixelSize(pixels);
        QApplication::setFont(font);
        open();
        window->show();
        QTreeWidget* list = window->lvDatabases;
        const QFontMetrics metrics(list->font());
        const QImage shot = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
        for (int i = 0; i < 2; ++i) {
            const QRect r = list->visualItemRect(list->topLevelItem(i));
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

}  // namespace
}  // namespace sorvinex
