// The main window's layout, menus and start-up sequence.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/app/command_line.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/command_line_args.h"
#include "support/control_table.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::DialogCall;
using test::TempDir;

// A sandbox: program folder with its own options (no start screen, catalogues inside the
// folder) and a private per-user folder.
class MainWindowTest : public test::SandboxTest {
protected:
    // Constructs the real main window in a sandbox and checks what start-up makes of options,
    // files and command lines, then how controls, menus, hints and keys behave. makeWindow() does
    // no more than construct the window, so options, history files, queued answers and the modal
    // runner must be in place before it is called. Dialogs raised on the way are recorded in the
    // fixture and compared afterwards. The modal runner is a static member shared by all windows,
    // so it is set before each test and cleared after it.
    void SetUp() override {
        writeOptions(programDir, "");
        // A command-line folder opens the read-in window; it must not wait for a user.
        TfrmMain::modalRunner = [](QDialog&) { return 0; };
    }
    // Some tests install a lambda that refers to their local variables; it must not stay behind
    // for the next test.
    void TearDown() override { TfrmMain::modalRunner = nullptr; }

    // The arguments are those after the program name. The caller owns the window, which goes away
    // at the end of the test or loop pass, before TearDown.
    std::unique_ptr<TfrmMain> makeWindow(std::vector<std::string> args = {}) {
        return std::make_unique<TfrmMain>(std::move(args));
    }
};

QString q(const char* s) {
    // Captions in this file contain umlauts as UTF-8, which a Latin-1 conversion would garble.
    return QString::fromUtf8(s);
}

// The names of a menu's rows, "-" for a separator.
std::vector<std::string> rowsOf(const QList<QAction*>& actions) {
    std::vector<std::string> rows;
    for (const QAction* a : actions)
        rows.push_back(a->isSeparator() ? "-" : fromQ(a->objectName()));
    return rows;
}

TEST_F(MainWindowTest, ControlsHaveTheirCaptionsHintsAndStartStates) {
    // Nothing for enabled: the catalogue list decides it at start-up.
    const test::ControlCase cases[] = {
        {"lblSearchFile", "Such&begriff:", nullptr, true, true},
        {"gbSearchFilter", "Suchoptionen", nullptr, true, true},
        {"fcbSearchFile", nullptr, "Hierüber lassen sich die Suchergebnisse filtern", true, true},
        {"cbWholeWords", "Ganze &Wörter",
         "Wenn aktiviert werden nur Dateien angezeigt, in denen\nder Suchbegriff im Ganzen "
         "vorkommt",
         true, true},
        {"cbSearchFolders", "&Verz. einbeziehen",
         "Wenn aktiviert, wird auch nach passenden Verzeichnisnamen gesucht", true, true},
        {"sbtnClearSearchHistory", nullptr, "Suchhistory löschen", false, true},
        {"lblUsedDB", "Verwendete Datenbanken:", nullptr, true, true},
        {"lvDatabases", nullptr, nullptr, std::nullopt, true},
        {"memSearchResults", nullptr, "Zeigt die gefundenen Dateien an", true, false},
        {"pnlBackToArchivList", nullptr, nullptr, true, false},
        {"sptbtnBackToArchivList", "Zurück zur Archiv-Liste", "Zurück zur Archiv-Liste", true,
         false},
        {"pnlButtonBG", nullptr, nullptr, true, true},
        {"imgLogo", nullptr, nullptr, true, true},
        {"bitbtnSearch", "Datei&suche", "Zuerst einen Suchbegriff eingeben", false, true},
        {"bitbtnReadData", "Ein&lesen...", "Verzeichnis o. Laufwerk einlesen", true, true},
        {"bitbtnArchivBrowser", "B&rowser", "Öffnet den Archiv-Browser", std::nullopt, true},
        {"bitbtnCloseProgram", "Be&enden", "Programm beenden", true, true},
    };
    auto frm = makeWindow();
    // A fatal failure inside the helper would merely return from the helper; the macro ends this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(test::expectControls(*frm, cases));

    EXPECT_EQ(frm->coboSearchFile->lineEdit()->placeholderText(), q("Suchbegriff eingeben"));
    EXPECT_EQ(frm->fcbSearchFile->placeholderText(), q("Dateifilter"));
    // The "&" in "Such&begriff:" works through the buddy: without it, the label's shortcut would
    // have no control to move the focus to.
    EXPECT_EQ(frm->lblSearchFile->buddy(), frm->coboSearchFile);
    EXPECT_FALSE(frm->cbWholeWords->isChecked());
    EXPECT_FALSE(frm->imgLogo->pixmap().isNull());
    EXPECT_EQ(frm->pnlButtonBG->palette().color(QPalette::Window), QColor(0, 0, 85));
    // Without this a double click could open an editor on a result line.
    EXPECT_EQ(frm->memSearchResults->editTriggers(), QAbstractItemView::NoEditTriggers);

    QTreeWidget* lv = frm->lvDatabases;
    EXPECT_EQ(lv->headerItem()->text(0), q("Dateiname"));
    EXPECT_EQ(lv->headerItem()->text(1), q("Erstellt am"));
    EXPECT_EQ(lv->columnWidth(1), 200);
    EXPECT_EQ(lv->headerItem()->text(2), q("Größe"));
    EXPECT_FALSE(lv->rootIsDecorated());
    EXPECT_EQ(lv->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MainWindowTest, WindowIsFixedAndColumnsFillTheList) {
    auto frm = makeWindow();
    // Sizes and positions are compared below, and they are settled once the window has been laid
    // out for showing.
    frm->show();

    // Equal minimum and maximum sizes are what fix the window; the missing maximise button alone
    // would still allow dragging the border.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize());
    EXPECT_FALSE(frm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frm->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(frm->centralWidget()->width(), 1100);
    // The 600 pixels are shared: a taller status bar leaves that much less height to the central
    // widget.
    EXPECT_EQ(frm->centralWidget()->height() + frm->statusBar()->height(), 600);

    QTreeWidget* lv = frm->lvDatabases;
    // The sum must meet the viewport exactly. A larger one would bring up a horizontal scroll bar,
    // a smaller one would leave an empty strip.
    EXPECT_EQ(lv->columnWidth(0) + lv->columnWidth(1) + lv->columnWidth(2),
              lv->viewport()->width());
    EXPECT_EQ(frm->gbSearchFilter->x(),
              frm->coboSearchFile->x() + frm->coboSearchFile->width() + 15);
    // The filter box is placed relative to the search box, so a wider search box could push it
    // under the button panel; this guards the right end.
    EXPECT_LE(frm->gbSearchFilter->geometry().right(), frm->pnlButtonBG->x());

    EXPECT_EQ(frm->statusPanel(0)->width(), 250);
    // Panel 0 keeps its 250 pixels and panel 1 gets more than its minimum of 50.
    EXPECT_GT(frm->statusPanel(1)->width(), 50);
    EXPECT_EQ(frm->statusPanel(1)->minimumWidth(), 50);
}

// One expected menu item. The name is the action's object name, the hint its status tip, and an
// empty key sequence demands that the item has no shortcut.
struct MenuItemCase {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    const char* hint;
    std::optional<bool> enabled;  // nothing: the catalogue list decides it at start-up
};

TEST_F(MainWindowTest, MainMenuHasItsItemsInOrder) {
    auto frm = makeWindow();
    EXPECT_EQ(frm->menuBar()->objectName(), q("mnuMain"));
    // A submenu appears in its parent's list as the action that stands for it. That action needs
    // an object name of its own, as QMenu doesn't pass its name on.
    EXPECT_EQ(rowsOf(frm->menuBar()->actions()),
              (std::vector<std::string>{"menuDatei", "menuArchive", "menuHilfe"}));
    EXPECT_EQ(rowsOf(frm->menuDatei->actions()),
              (std::vector<std::string>{"mnuOptions", "-", "mnuCloseProgram"}));
    EXPECT_EQ(rowsOf(frm->menuArchive->actions()),
              (std::vector<std::string>{"mnuArchivBrowser", "-", "mnuRefreshArchivList", "-",
                                        "mnuDoppelteDateien", "mnuExportieren", "-",
                                        "mnuBackup_Restore"}));
    EXPECT_EQ(rowsOf(frm->mnuBackup_Restore->actions()),
              (std::vector<std::string>{"mnuSorvXBackup", "-", "mnuSorvXRestore"}));
    EXPECT_EQ(rowsOf(frm->menuHilfe->actions()),
              (std::vector<std::string>{"mnuAnleitung", "-", "mnuWebsite", "-", "menuUpdate", "-",
                                        "menuInfo"}));
    EXPECT_EQ(frm->menuDatei->title(), q("P&rogramm"));
    EXPECT_EQ(frm->menuArchive->title(), q("&Archive"));
    EXPECT_EQ(frm->mnuBackup_Restore->title(), q("sorvx-Sicherung"));
    EXPECT_EQ(frm->menuHilfe->title(), q("&?"));

    const MenuItemCase items[] = {
        {"mnuOptions", "O&ptionen", QKeySequence(Qt::CTRL | Qt::Key_O),
         "Öffnet das Optionen-Fenster", true},
        {"mnuCloseProgram", "Be&enden", QKeySequence(Qt::ALT | Qt::Key_F4), "Beendet das Programm",
         true},
        {"mnuArchivBrowser", "A&rchiv-Browser", QKeySequence(Qt::CTRL | Qt::Key_B),
         "Öffnet den Archiv-Browser", std::nullopt},
        {"mnuRefreshArchivList", "Archivliste neu &einlesen", QKeySequence(Qt::CTRL | Qt::Key_R),
         "Liest die Archivliste neu ein", true},
        {"mnuDoppelteDateien", "&Doppelte Dateien suchen...", QKeySequence(),
         "Sucht Dateien gleichen Namens und gleicher Größe in den Archiven", true},
        {"mnuExportieren", "E&xportieren...", QKeySequence(),
         "Schreibt die Einträge der Archive in eine CSV- oder EFU-Datei", true},
        {"mnuSorvXBackup", "&Sicherung", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
         "Startet das Backup der Archive", true},
        {"mnuSorvXRestore", "&Wiederherstellung", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
         "Startet die Wiederherstellung der Archive", true},
        {"mnuAnleitung", "&Anleitung", QKeySequence(Qt::Key_F1), "Ruft die Programm-Hilfe auf",
         true},
        {"mnuWebsite", "Internet&seite", QKeySequence(), "Die Sorvinex-Internetseite aufrufen",
         true},
        {"menuUpdate", "nach &Updates suchen", QKeySequence(Qt::CTRL | Qt::Key_U),
         "Bei bestehender Internetverbindung sucht das Programm nach einer neueren Version", true},
        {"menuInfo", "&Info", QKeySequence(Qt::CTRL | Qt::Key_I),
         "Startet das Info-Fenster mit allen wichtigen Informationen rund ums Programm", true},
    };
    for (const MenuItemCase& c : items) {
        SCOPED_TRACE(c.name);
        // The search goes through all descendants of the window, so an action without the window
        // among its ancestors isn't found, even if a menu shows it.
        auto* a = frm->findChild<QAction*>(QString::fromLatin1(c.name));
        // Ends the test before the null pointer is used in the checks below.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), q(c.caption));
        EXPECT_EQ(a->shortcut(), c.shortcut);
        EXPECT_EQ(a->statusTip(), q(c.hint));
        if (c.enabled) {
            EXPECT_EQ(a->isEnabled(), *c.enabled);
        }
    }
}

TEST_F(MainWindowTest, PopupMenusHaveTheirItemsInOrder) {
    // Expected content of one context menu. The rows count separators while the captions leave
    // them out: five rows go with three captions in the tray menu.
    struct PopupCase {
        QMenu* menu;
        std::vector<std::string> rows;
        std::vector<const char*> captions;  // of the non-separator rows
        bool itemsEnabled;
    };
    auto frm = makeWindow();
    // The menu pointers belong to the window, so the table is valid as long as frm lives.
    const PopupCase cases[] = {
        {frm->pomTrayIcon,
         {"pomnuShowProgram", "-", "pomnuArchivBrowser", "-", "pomnuCloseProgram"},
         {"Programm wiederherstellen", "Archiv-Browser starten", "Sorvinex beenden"},
         true},
        {frm->pomListbox,
         {"pomnuRenameFile", "-", "pomnuRefresh", "-", "pomnuComment", "-", "pomnuDeleteFile"},
         {"Datei umbenennen", "Archiv aktualisieren", "Kommentar hinzufügen/bearbeiten",
          "Datei löschen"},
         false},
        {frm->pomnuSearchFile,
         {"pomClearSearchHistory", "-", "pomDeleteActiveEntry"},
         {"Such&history löschen", "Suchbegriff löschen"},
         false},
    };
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(fromQ(c.menu->objectName()));
        EXPECT_EQ(rowsOf(c.menu->actions()), c.rows);
        std::vector<QString> captions;
        for (const QAction* a : c.menu->actions()) {
            if (a->isSeparator())
                continue;
            captions.push_back(a->text());
            // One flag serves a whole menu: tray items can be used from the start, while those of
            // the list and the search box begin disabled.
            EXPECT_EQ(a->isEnabled(), c.itemsEnabled);
        }
        std::vector<QString> expected;
        for (const char* e : c.captions)
            expected.push_back(q(e));
        // Comparing whole lists also catches a missing or an additional item, which a check per
        // caption could overlook.
        EXPECT_EQ(captions, expected);
    }
    EXPECT_EQ(frm->pomTrayIcon->defaultAction(), frm->pomnuShowProgram);
    EXPECT_EQ(frm->TrayIcon->contextMenu(), frm->pomTrayIcon);
    EXPECT_FALSE(frm->TrayIcon->isVisible());
    // With this policy Qt shows no menu by itself but emits a signal with the position, leaving it
    // to the window whether and where a menu opens.
    EXPECT_EQ(frm->lvDatabases->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MainWindowTest, DebugTimerRunsEveryFiveSecondsFromStartUp) {
    auto frm = makeWindow();
    // The interval is in milliseconds. The window is made without arguments, so the timer runs
    // outside debug mode too.
    EXPECT_EQ(frm->DebugTimer->interval(), 5000);
    EXPECT_TRUE(frm->DebugTimer->isActive());
}

TEST_F(MainWindowTest, PerformMenuItemRunsOnlyEnabledItems) {
    auto frm = makeWindow();
    QAction* item = frm->mnuRefreshArchivList;
    int runs = 0;
    QObject::connect(item, &QAction::triggered, [&runs] { ++runs; });
    frm->performMenuItem(item);
    item->setEnabled(false);
    frm->performMenuItem(item);
    frm->performMenuItem(nullptr);
    // Three calls give one run: the enabled item counts, the disabled one is passed over, and a
    // null item is accepted without effect.
    EXPECT_EQ(runs, 1);
}

// A command line and what start-up makes of it: window caption, debug mode and the stored
// parameter in lower case.
struct CaptionCase {
    std::vector<std::string> args;
    const char* caption;
    bool debugMode;
    std::string commandLineParameter;
};

class MainWindowCaptionTest : public MainWindowTest,
                              public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(MainWindowCaptionTest, CaptionCarriesModeSuffixesAndTrayHintFollows) {
    const CaptionCase& c = GetParam();
    auto frm = makeWindow(c.args);
    EXPECT_EQ(frm->windowTitle(), q(c.caption));
    // Comparing with the title itself, not with a second literal, ties the tray hint to each
    // suffix.
    EXPECT_EQ(frm->TrayIcon->toolTip(), frm->windowTitle());
    EXPECT_EQ(frm->DebugMode, c.debugMode);
    // Debug mode is kept in the window and also behind free functions that other code can ask; all
    // three must agree after start-up.
    EXPECT_EQ(debugMode(), c.debugMode);
    EXPECT_EQ(logActive(), c.debugMode);
    EXPECT_EQ(frm->CommandLineParameter, c.commandLineParameter);
}

// The first argument decides. "-DebugMode" matches in spite of its capitals, whereas "-debugmode"
// behind a file name is ignored and the caption stays without the debug suffix.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MainWindowCaptionTest,
    ::testing::Values(
        CaptionCase{{}, "Sorvinex 1.7.5 (portable)", false, ""},
        CaptionCase{
            {"-DebugMode"}, "Sorvinex 1.7.5 (Debug-Modus aktiv) (portable)", true, "-debugmode"},
        CaptionCase{
            {"Fehlt.svbak", "-debugmode"}, "Sorvinex 1.7.5 (portable)", false, "fehlt.svbak"}));

// What the program takes from the command line it was started with: the first argument the
// user gave, whatever Qt would take for itself, and as typed wherever it names a file.
struct ArgvCase {
    // Becomes the last part of the test's name, so it has to be unique and made of characters
    // googletest accepts there, such as letters and digits.
    const char* name;
    std::vector<std::string> argv;  // after the program name; "<dir>/" is the test folder
    const char* argument;           // CommandLineArgument, "<dir>/" as above
    const char* parameter;          // CommandLineParameter
    bool debugMode;
    const char* restorePrompt;  // file named in the restore question, nullptr: none
    bool readInWithoutFolder;   // the read-in window opened without a preset folder
};

class ProgramArgumentsTest : public MainWindowTest,
                             public ::testing::WithParamInterface<ArgvCase> {};

TEST_P(ProgramArgumentsTest, TheProgramTakesTheFirstArgumentAsTyped) {
    const ArgvCase& c = GetParam();
    // Written for each vector, so a restore question depends on the argument and not on whether
    // the file is there.
    programDir.write("Backup.SVBAK", "");
    // Replaces the six characters of "<dir>/" by the sandbox folder: "<dir>/Backup.SVBAK" becomes
    // that file's full path, while "-style" comes back unchanged.
    const auto expand = [&](std::string a) {
        if (a.rfind("<dir>/", 0) == 0)
            a = programDir.file(a.substr(6));
        return a;
    };
    std::vector<std::string> argvText{"sorvinex"};
    for (const std::string& a : c.argv)
        argvText.push_back(expand(a));
    // The pointers are taken in a second loop, after argvText has its final size. Growing the
    // vector would move the strings and leave earlier pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    // By C convention the entry after the last argument is null. It isn't counted: the first
    // vector passes 4 as the count and holds five pointers.
    argv.push_back(nullptr);

    std::vector<std::string> readInFolders;
    // Must be installed before the window is made, as the read-in window opens during start-up.
    // Other dialogs are let through unrecorded, and 0 ends each of them as rejected.
    TfrmMain::modalRunner = [&](QDialog& d) {
        if (auto* readIn = dynamic_cast<TfrmReadData*>(&d))
            readInFolders.push_back(readIn->Directory);
        return 0;
    };
#ifdef _WIN32
    // Windows takes the arguments from the process's own command line, never from argv.
    auto frm = makeWindow(std::vector<std::string>(argvText.begin() + 1, argvText.end()));
#else
    auto frm =
        makeWindow(platform::commandLineArguments(static_cast<int>(argvText.size()), argv.data()));
#endif

    EXPECT_EQ(frm->CommandLineArgument, expand(c.argument));
    // Lowering comes after the expansion, because the sandbox path may contain capitals that the
    // program lowers as well.
    EXPECT_EQ(frm->CommandLineParameter, asciiLower(expand(c.parameter)));
    EXPECT_EQ(frm->DebugMode, c.debugMode);
    const auto prompts = callsOf("startDialog");
    if (c.restorePrompt) {
        // Stops here if there is no prompt, so that prompts[0] is never read from an empty list.
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].headline, "Wiederherstellung");
        EXPECT_EQ(prompts[0].text, restorePromptText(c.restorePrompt));
    } else {
        EXPECT_TRUE(prompts.empty());
    }
    EXPECT_TRUE(callsOf("showMessage").empty());
    // One empty string means the window opened once without a folder; an empty list means it
    // didn't open at all.
    EXPECT_EQ(readInFolders,
              c.readInWithoutFolder ? std::vector<std::string>{""} : std::vector<std::string>{});
}

// The folder in the first and last vectors stands behind an option and must not be used. In the
// first, "-style" still opens the read-in window but with no folder preset; in the last, debug
// mode opens none.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ProgramArgumentsTest,
    ::testing::Values(
        ArgvCase{"QtStyleOption",
                 {"-style", "fusion", "<dir>/"},
                 "-style",
                 "-style",
                 false,
                 nullptr,
                 true},
        ArgvCase{"QtReverseOption", {"-reverse"}, "-reverse", "-reverse", false, nullptr, true},
        ArgvCase{"BackupFileInCapitals",
                 {"<dir>/Backup.SVBAK"},
                 "<dir>/Backup.SVBAK",
                 "<dir>/Backup.SVBAK",
                 false,
                 "Backup.SVBAK",
                 false},
        ArgvCase{"DebugModeInCapitals",
                 {"-DEBUGMODE", "<dir>/"},
                 "-DEBUGMODE",
                 "-debugmode",
                 true,
                 nullptr,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, PortableModeKeepsDataBesideTheProgram) {
    auto frm = makeWindow();
    EXPECT_FALSE(OptInstalled);
    EXPECT_EQ(frm->StandardDataPath, programDir.file("data"));
    // The free function and the window's member must name the same folder, or callers of the two
    // would read and write in different places.
    EXPECT_EQ(standardDataPath(), frm->StandardDataPath);
    EXPECT_TRUE(fs::is_directory(programDir.path() / "data"));
    EXPECT_EQ(OptPfadDatenbank, programDir.file("catalogues"));
    // A probe name joined to the data path without a separator would end up here, beside the
    // folder: "data" and "test.tmp" make "datatest.tmp".
    EXPECT_FALSE(fs::exists(programDir.path() / "datatest.tmp"));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(MainWindowTest, InstalledModeKeepsDataInThePerUserFolder) {
    // The file is empty: its presence in the program folder is enough to select installed mode.
    programDir.write("setup.flag", "");
    // In this mode the options are expected in the per-user folder, so the ones SetUp put beside
    // the program don't serve here.
    writeOptions(appData, "", "Sorvinex/");
    auto frm = makeWindow();
    EXPECT_TRUE(OptInstalled);
    EXPECT_EQ(frm->windowTitle(), q("Sorvinex 1.7.5"));
    // GetConfigPath() has to end in a separator for this to hold, as the name is appended
    // directly; the next check spells out the resulting path.
    EXPECT_EQ(frm->StandardDataPath, GetConfigPath() + "data");
    EXPECT_EQ(frm->StandardDataPath, appData.file("Sorvinex/data"));
    EXPECT_TRUE(fs::is_directory(appData.path() / "Sorvinex" / "data"));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(MainWindowTest, PortableWithoutWriteAccessWarnsOnceAndStartsAnyway) {
    // A file where the data folder belongs makes the probe fail, also for root.
    programDir.write("data", "kein Ordner");
    auto frm = makeWindow();

    // Exactly one dialog may appear, so a second warning about the same folder would fail here.
    ASSERT_TRUE(test::oneStartDialog(
        dialogs.calls, "Fehler!",
        "Das Programm hat keine Schreibrechte im Datenverzeichnis!\r\n\r\nBitte den "
        "Schreibschutz entfernen und das Programm neu starten!",
        diError, dbOK));
    // A full tray hint shows that start-up went on after the warning.
    EXPECT_EQ(frm->TrayIcon->toolTip(), q("Sorvinex 1.7.5 (portable)"));
}

// The write probes of start-up (data folder, debug log folder) never touch a user's file.
TEST_F(MainWindowTest, StartUpLeavesTheUsersTestFilesAlone) {
    const std::string sorvinexDir = "Sorvinex/";
    // The list covers likely probe names in the program, data, catalogue and per-user folders, so
    // a probe that reuses one of them would overwrite or delete it.
    const std::vector<std::pair<const TempDir*, std::string>> files = {
        {&programDir, "test.tmp"},
        {&programDir, "datatest.tmp"},
        {&programDir, "data/test.tmp"},
        {&programDir, "catalogues/test.tmp"},
        {&appData, sorvinexDir + "test.tmp"}};
    // The content includes the file's own name, so files that were swapped or copied over one
    // another are noticed too.
    for (const auto& [dir, name] : files)
        dir->write(name, "vom Benutzer: " + name);

    auto frm = makeWindow({"-debugmode"});
    // The log folder is probed in debug mode; without this check the test could pass with that
    // probe never run.
    ASSERT_TRUE(frm->DebugMode);
    EXPECT_TRUE(dialogs.calls.empty());
    for (const auto& [dir, name] : files)
        EXPECT_EQ(dir->read(name), "vom Benutzer: " + name);
    for (const fs::path& folder :
         {programDir.path(), programDir.path() / "data", appData.path() / "Sorvinex"}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // The two permitted names are the files written above. Any other name ending in .tmp
            // in these folders is taken for a probe that wasn't removed.
            EXPECT_TRUE(name == "test.tmp" || name == "datatest.tmp" || !name.ends_with(".tmp"))
                << "probe left behind: " << e.path();
        }
    }
}

TEST_F(MainWindowTest, SearchFoldersBoxMirrorsTheOption) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // Options are globals that outlast a window, so each pass starts from the program's
        // defaults and not from what the previous pass left.
        resetOptionsToProgramStart();
        writeOptions(programDir, std::string("SearchFolders=") + (stored ? "1" : "0") + "\r\n");
        auto frm = makeWindow();
        EXPECT_EQ(frm->cbSearchFolders->isChecked(), stored);

        frm->cbSearchFolders->click();
        // A click must reach the option at once, without saving or closing. The second click
        // brings it back, which covers both directions for either start value.
        EXPECT_EQ(OptNachVerzeichnissenSuchen.load(), !stored);
        frm->cbSearchFolders->click();
        EXPECT_EQ(OptNachVerzeichnissenSuchen.load(), stored);
    }
}

TEST_F(MainWindowTest, SavedHistoryFillsTheSearchBoxAtStartUp) {
    writeOptions(programDir, "SaveHistory=1\r\nSearchLimit=5\r\n");
    programDir.write("history.ini", "[SearchHistory]\r\nSearch0=urlaub\r\nSearch1=foto\r\n");
    auto frm = makeWindow();

    QComboBox* box = frm->coboSearchFile;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), q("urlaub"));
    EXPECT_EQ(box->itemText(1), q("foto"));
    // Qt makes the first item added to an empty combo box the current one, which would show
    // "urlaub" here. The box has to be cleared after filling.
    EXPECT_EQ(box->currentText(), QString());
    // The limit from the options sets how many rows the drop-down shows, independent of the two
    // entries present.
    EXPECT_EQ(box->maxVisibleItems(), 5);
    EXPECT_TRUE(frm->sbtnClearSearchHistory->isEnabled());
    EXPECT_TRUE(frm->pomClearSearchHistory->isEnabled());

    // Reloading replaces the list but keeps what the user is typing.
    box->setEditText(q("bahn"));
    programDir.write("history.ini", "[SearchHistory]\r\n");
    // The reload is a free function, yet the open window follows it. The file must be rewritten
    // first, since this call reads it.
    LoadSearchHistory();
    EXPECT_EQ(box->count(), 0);
    // Emptying a combo box also clears its edit text, so the typed word has to be kept across the
    // refill.
    EXPECT_EQ(box->currentText(), q("bahn"));
    // With no entries left there is nothing to clear, so the button and the menu item go off
    // together.
    EXPECT_FALSE(frm->sbtnClearSearchHistory->isEnabled());
    EXPECT_FALSE(frm->pomClearSearchHistory->isEnabled());
}

TEST_F(MainWindowTest, FolderArgumentBecomesTheReadInStartFolder) {
    const std::string picture = programDir.write("Fotos/Urlaub/bild.jpg", "x");
    // No value means that no start folder was given, which is kept apart from an empty path.
    struct Case {
        std::string arg;
        std::optional<std::string> startFolder;
    };
    // All three spellings lead to Fotos/Urlaub: the folder as it is, the folder with its trailing
    // separator dropped, and a file inside it, which stands for its parent. An option yields no
    // folder.
    const Case cases[] = {
        {programDir.file("Fotos/Urlaub"), programDir.file("Fotos/Urlaub")},
        {programDir.file("Fotos/Urlaub/"), programDir.file("Fotos/Urlaub")},
        {picture, programDir.file("Fotos/Urlaub")},
        {"-DEBUGMODE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        auto frm = makeWindow({c.arg});
        EXPECT_EQ(frm->StartFolder, c.startFolder);
        EXPECT_FALSE(frm->terminateRequested());
        // The last argument switches the log on, and that state isn't tied to the window, so it
        // has to be reset separately.
        resetLog();
    }
}

// Whether the named backup exists, how the restore question is answered and whether the program is
// then to end. The answer has no influence when the file is missing, as no question is asked.
struct BackupArgumentCase {
    bool fileExists;
    TDialogResult answer;
    bool terminated;
};

class MainWindowBackupArgumentTest : public MainWindowTest,
                                     public ::testing::WithParamInterface<BackupArgumentCase> {};

TEST_P(MainWindowBackupArgumentTest, BackupFileArgumentAsksForTheRestore) {
    const BackupArgumentCase& c = GetParam();
    // The extension is in capitals to show that a backup file is recognised regardless of case.
    const std::string file = programDir.file("Sicherung.SVBAK");
    if (c.fileExists)
        programDir.write("Sicherung.SVBAK", "");
    // Queued before the window is made, because the question is asked during start-up.
    dialogs.startDialogAnswers.push_back(c.answer);

    auto frm = makeWindow({file});

    const auto questions = callsOf("startDialog");
    const auto messages = callsOf("showMessage");
    if (c.fileExists) {
        // "Ja" goes on to the restore command, which asks its own question.
        ASSERT_EQ(questions.size(), c.answer == drYes ? 2u : 1u);
        EXPECT_EQ(questions[0].headline, "Wiederherstellung");
        // The question names the file without its folder, although the argument was a full path.
        EXPECT_EQ(questions[0].text,
                  "Möchten Sie die Sicherung aus der Datei\r\n\r\n\"Sicherung.SVBAK\"\r\n\r\n"
                  "wiederherstellen?");
        EXPECT_EQ(questions[0].icon, diWarning);
        EXPECT_EQ(questions[0].buttons, dbYesNo);
        EXPECT_TRUE(messages.empty());
    } else {
        EXPECT_TRUE(questions.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Die angegebene Datei existiert nicht.");
    }
    // The constructor can't end the program itself, so the wish to end is read from the window
    // afterwards.
    EXPECT_EQ(frm->terminateRequested(), c.terminated);
}

// Declining or cancelling the restore ends the program. A missing file is reported but leaves the
// window open, as does agreeing to the restore.
INSTANTIATE_TEST_SUITE_P(Answers, MainWindowBackupArgumentTest,
                         ::testing::Values(BackupArgumentCase{false, drNo, false},
                                           BackupArgumentCase{true, drYes, false},
                                           BackupArgumentCase{true, drNo, true},
                                           BackupArgumentCase{true, drCancel, true}));

TEST_F(MainWindowTest, HintsShowInStatusPanelOne) {
    auto frm = makeWindow();
    // Text placed beforehand shows two things: entering replaces it, and leaving empties the panel
    // instead of bringing the old text back.
    frm->setStatusText(1, "alt");

    // The events are sent straight to the button, so the test doesn't depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(frm->bitbtnReadData, &enter);
    EXPECT_EQ(frm->statusText(1), "Verzeichnis o. Laufwerk einlesen");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(frm->bitbtnReadData, &leave);
    EXPECT_EQ(frm->statusText(1), "");

    // A hint with a line break stays on the panel's one line.
    QApplication::sendEvent(frm->cbWholeWords, &enter);
    EXPECT_EQ(frm->statusText(1),
              "Wenn aktiviert werden nur Dateien angezeigt, in denen der Suchbegriff im Ganzen "
              "vorkommt");
}

// Records the keys the window sees and optionally swallows them.
class KeySpyWindow : public TfrmMain {
public:
    explicit KeySpyWindow(bool swallow) : TfrmMain({}), swallow_(swallow) {}
    std::vector<int> keys;

protected:
    // The key is passed by reference, and setting it to 0 marks it as used up. It is recorded
    // first, so the list holds the real key in both modes.
    void FormKeyDown(int& key, Qt::KeyboardModifiers) override {
        keys.push_back(key);
        if (swallow_)
            key = 0;
    }

private:
    bool swallow_;
};

TEST_F(MainWindowTest, WindowSeesKeysBeforeItsControls) {
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow);
        KeySpyWindow frm(swallow);
        frm.show();
        // A disabled box can't take the focus, and the letter would then have no control to arrive
        // at.
        frm.coboSearchFile->setEnabled(true);
        frm.coboSearchFile->setFocus();
        // The native window exists once the widget has been shown; the event below needs it as its
        // receiver.
        ASSERT_NE(frm.windowHandle(), nullptr);

        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, q("a"));
        // Sent to the native window and not to the box, so the key takes the same way as a real
        // one and passes the form before the focused control.
        QApplication::sendEvent(frm.windowHandle(), &press);

        // One entry means the window sees the key once, even though Qt may offer an unused key to
        // parent widgets again.
        EXPECT_EQ(frm.keys, std::vector<int>{Qt::Key_A});
        // A key left alone arrives in the box as "a"; a swallowed one leaves it empty.
        EXPECT_EQ(frm.coboSearchFile->currentText(), swallow ? QString() : q("a"));
    }
}

TEST_F(MainWindowTest, StartScreenRunsThroughTheModalRunnerOnlyWhenChosen) {
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        // Written in full here because the fixture's own options switch the start screen off. The
        // catalogue folder has to be given again, as this replaces the file.
        programDir.write("options.ini",
                         "[Options]\r\nStartscreen=" + std::string(chosen ? "1" : "0") +
                             "\r\nDataPath=" + programDir.file("catalogues") + "\r\n");
        std::vector<std::string> shown;
        // Set anew in each pass, since it refers to that pass's list. It records the dialog's
        // object name and returns without showing anything.
        TfrmMain::modalRunner = [&](QDialog& d) {
            shown.push_back(fromQ(d.objectName()));
            return 0;
        };
        auto frm = makeWindow();
        EXPECT_EQ(shown,
                  chosen ? std::vector<std::string>{"frmStartScreen"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sorvinex
