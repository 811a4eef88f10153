// The options window on the offscreen platform: loading, every change path, saving, the
// close question and the administrator band.
#include "ui/config/options_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "core/app/command_line.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "support/env_var.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;

// The tests drive the real window with clicks and key presses, and the inherited dialogs object
// answers its questions from queues filled beforehand and records each call. What the window shows
// and changes are global Opt... variables, so a test sets them before the window appears and reads
// them, or the options file, afterwards.
class OptionsWindowTest : public test::SandboxTest {
protected:
    // No package's menu entry where the integration looks for one, but a file manager, so
    // that the folder entry has an "open with" to join.
    test::TempDir systemData;
    // Members are initialised in the order they are declared, so systemData exists before these
    // two files are written into it. The strings matter less than the writing their initialisers
    // do.
    const std::string fileManager =
        systemData.write("applications/dateien.desktop",
                         "[Desktop Entry]\nType=Application\nName=Dateien\nExec=true "
                         "%U\nMimeType=inode/directory;\n");
    // The cache maps a MIME type to desktop files. inode/directory is the type of a folder, so a
    // lookup by type leads to the dateien.desktop entry above.
    const std::string fileManagerCache = systemData.write(
        "applications/mimeinfo.cache", "[MIME Cache]\ninode/directory=dateien.desktop;\n");
    // Has to stay below systemData, whose path it takes. Moved above it, the variable would be
    // built from a member that does not exist yet.
    test::EnvVar dataDirsVar{"XDG_DATA_DIRS", systemData.str()};

    // Only the catalogue folder is created. The two backup folders are named but left missing,
    // which the window copes with by making them itself, as
    // MissingBackupFoldersBecomeBackupsUnderTheCatalogueFolder checks.
    void SetUp() override {
        OptPfadDatenbank = programDir.file("data");
        fs::create_directories(OptPfadDatenbank);
        OptManualBackupPath = programDir.file("data/backups");
        OptAutoBackupPath = programDir.file("data/backups/auto");
    }
    // modalRunner is static and outlives a test, while the lambdas put there may capture the
    // test's own main window by reference. Clearing it keeps a later test from calling into a
    // window that is gone.
    void TearDown() override { TfrmMain::modalRunner = nullptr; }

    // Without a parent the window stands alone, with no main window behind it. The controls take
    // their state from the options when shown, so whatever a test wants displayed must be set
    // before this call.
    std::unique_ptr<TfrmOptions> shown() {
        auto w = std::make_unique<TfrmOptions>(nullptr);
        w->show();
        return w;
    }
    // Reads the file afresh on each call, so it must be called after the save it is to check. It
    // looks beside the program, which is the portable place; in installed mode the file lies under
    // appData in Sorvinex/.
    IniFile options() const { return IniFile(programDir.file("options.ini")); }
    // The mode as the program settles it, from setup.flag beside the program, and that
    // mode's options loaded (installed: with the file-manager integration on).
    void startIn(bool installed) {
        // Removed in either case, so that one test can switch back and forth:
        // LaterActivationsKeepTheUnsavedChangesAndCloseStillAsks goes from portable to installed
        // and back to portable.
        fs::remove(programDir.path() / "setup.flag");
        if (installed) {
            programDir.write("setup.flag", "");
            writeOptions(appData, "RegistryEntry=1\r\n", "Sorvinex/");
        } else {
            writeOptions();
        }
        // The reset must come before the load, since the variables are global and may still hold
        // what an earlier case left in them.
        resetOptionsToProgramStart();
        LoadOptions();
        // A failing ASSERT leaves just this function. The test is marked as failed, but the caller
        // carries on after startIn.
        ASSERT_EQ(OptInstalled, installed);
        ASSERT_EQ(OptRegistryEntry, installed);
        // Tests count dialogs from here on, so whatever was recorded during the start must not be
        // in the list.
        dialogs.calls.clear();
    }
};

// Activation arrives as an event, so the request alone is not enough: the wait runs the event loop
// until the window is active and returns false on a timeout. Callers assert on the result, because
// a test about activations proves nothing without one.
bool activate(QWidget& w) {
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

TEST_F(OptionsWindowTest, ShowsTheLoadedOptions) {
    OptMinimierenInSystray = true;
    OptSuchhistorySpeichern = true;
    // The numbers in this test lie inside the ranges checked at its end: 7 in 1 to 10, 9 in 1 to
    // 14, 3 in 1 to 4. A spin box clamps a value outside its range, and the comparison would then
    // fail.
    OptMaxHistoryEntries = 7;
    OptStartscreen = false;
    OptSaveFolderSearch = true;
    OptFensterZentriert = false;
    OptAutoBackup = true;
    OptMaxBackups = 9;
    OptAutoUpdate = true;
    OptUpdateIntervall = 3;
    const auto w = shown();
    EXPECT_TRUE(w->cbMinimizeToTray->isChecked());
    EXPECT_TRUE(w->cbSaveHistory->isChecked());
    EXPECT_TRUE(w->spedtHistory->isEnabled());
    EXPECT_EQ(w->spedtHistory->value(), 7);
    EXPECT_EQ(fromQ(w->lbledtDataPath->text()), OptPfadDatenbank);
    EXPECT_FALSE(w->cbStartScreen->isChecked());
    EXPECT_TRUE(w->cbSaveFolderSearch->isChecked());
    EXPECT_TRUE(w->rbSaveWindowPosition->isChecked());
    EXPECT_FALSE(w->rbStartCentered->isChecked());
    EXPECT_TRUE(w->switchAutoBackup->isChecked());
    EXPECT_TRUE(w->spinedtMaxBackups->isEnabled());
    EXPECT_TRUE(w->rbAutoBackup->isEnabled());
    EXPECT_EQ(w->spinedtMaxBackups->value(), 9);
    EXPECT_TRUE(w->cbAutoUpdate->isChecked());
    EXPECT_EQ(w->spedtUpdateIntervall->value(), 3);
    EXPECT_TRUE(w->spedtUpdateIntervall->isEnabled());
    // The window opens on the manual backup folder even though automatic backup is on; that option
    // merely makes the other radio button available.
    EXPECT_TRUE(w->rbManualBackup->isChecked());
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), OptManualBackupPath);
    // Filling the controls on show must not count as a change by the user. If it did, the save
    // button would be enabled and closing an untouched window would ask a question.
    EXPECT_FALSE(w->bitbtnSaveOptions->isEnabled());
    EXPECT_EQ(w->statusText(), "");
    EXPECT_TRUE(AllowOptionsSave);

    EXPECT_EQ(w->spedtHistory->minimum(), 1);
    EXPECT_EQ(w->spedtHistory->maximum(), 10);
    EXPECT_EQ(w->spedtUpdateIntervall->minimum(), 1);
    EXPECT_EQ(w->spedtUpdateIntervall->maximum(), 4);
    EXPECT_EQ(w->spinedtMaxBackups->minimum(), 1);
    EXPECT_EQ(w->spinedtMaxBackups->maximum(), 14);
}

TEST_F(OptionsWindowTest, MissingBackupFoldersBecomeBackupsUnderTheCatalogueFolder) {
    // Two kinds of unusable path: one names a folder that does not exist, the other is empty. Both
    // are replaced in the option variables themselves, not just in the text field.
    OptManualBackupPath = programDir.file("weg/backups");
    OptAutoBackupPath = "";
    const auto w = shown();
    const std::string manual = programDir.file("data/backups");
    EXPECT_EQ(OptManualBackupPath, manual);
    EXPECT_TRUE(fs::is_directory(manual));
    EXPECT_TRUE(fs::is_directory(OptAutoBackupPath));
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), manual);

    // The field edits the folder of the chosen kind at once.
    OptAutoBackup = true;
    // OptAutoBackup was set while the window was already open, and the controls follow the options
    // on show. Without the second show the radio button could still be disabled, and click() on a
    // disabled button does nothing.
    w->hide();
    w->show();
    w->rbAutoBackup->click();
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), OptAutoBackupPath);
    w->lbledtBackupPath->setText(QStringLiteral("/srv/auto"));
    EXPECT_EQ(OptAutoBackupPath, "/srv/auto");
    EXPECT_EQ(OptManualBackupPath, manual);
}

// "Schließen" and Esc leave the window alike: unsaved changes are asked about first.
TEST_F(OptionsWindowTest, ChangesAskOnCloseAndYesSavesNoDoesNot) {
    // Each way of closing is a function, so both go through the same checks: two ways times two
    // answers, and then each way once without changes.
    const std::vector<std::pair<const char*, std::function<void(TfrmOptions&)>>> closers = {
        {"Schliessen", [](TfrmOptions& w) { w.bitbtnClose->click(); }},
        {"Esc", [](TfrmOptions& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& [how, closeIt] : closers) {
        for (const TDialogResult answer : {drYes, drNo}) {
            SCOPED_TRACE(how);
            dialogs.calls.clear();
            // With the file gone beforehand, its mere existence after closing tells whether a save
            // took place.
            fs::remove(programDir.file("options.ini"));
            const auto w = shown();
            w->cbStartScreen->click();
            EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled());
            EXPECT_EQ(w->statusText(), "Die Optionen wurden geändert. Speichern nicht vergessen!");
            // The answer has to be queued before closing, because the question is put and answered
            // inside closeIt.
            dialogs.startDialogAnswers.push_back(answer);
            closeIt(*w);
            ASSERT_EQ(dialogs.callsOf("startDialog").size(), 1u);
            EXPECT_EQ(dialogs.calls.back().headline, "Änderungen nicht gespeichert");
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(fs::exists(programDir.file("options.ini")), answer == drYes);
        }
        // Without changes nothing is asked.
        dialogs.calls.clear();
        // This window is new and nobody touched it, so even an empty queue of answers is enough:
        // the close must go through without a dialog.
        const auto w = shown();
        closeIt(*w);
        EXPECT_TRUE(dialogs.calls.empty()) << how;
        EXPECT_FALSE(w->isVisible()) << how;
    }
}

// Each setting changed by the user: the status says which kind of change it was, saving is
// offered, and the values the store saves hold the change.
TEST_F(OptionsWindowTest, EachChangeSetsItsStatusAndReachesTheSavedValues) {
    constexpr const char* options = "Die Optionen wurden geändert. Speichern nicht vergessen!";
    constexpr const char* settings =
        "Die Einstellungen wurden geändert! Das Speichern nicht vergessen!";
    // The starting values are chosen so that each case really changes something. A click toggles a
    // box, so "history kept" expects false because it starts from true, and "folder search"
    // expects true because it starts from false.
    OptFensterZentriert = false;
    OptSuchhistorySpeichern = true;
    OptSaveFolderSearch = false;
    OptSaveDetails = true;
    const std::string typed = programDir.file("anderswo");
    // Each row has the action, the status text it must produce and a predicate on the values to be
    // saved. The predicate must be false before the action and true after it; a row that already
    // holds at the start would prove nothing, so the loop asserts on that first.
    const struct {
        const char* name;
        std::function<void(TfrmOptions&)> change;
        const char* status;
        std::function<bool(const OptionsWindowValues&)> holds;
    } cases[] = {
        {"tray", [](TfrmOptions& w) { w.cbMinimizeToTray->click(); }, options,
         [](const OptionsWindowValues& v) { return v.minimizeToTray; }},
        {"start screen", [](TfrmOptions& w) { w.cbStartScreen->click(); }, options,
         [](const OptionsWindowValues& v) { return !v.startScreen; }},
        {"history kept", [](TfrmOptions& w) { w.cbSaveHistory->click(); }, options,
         [](const OptionsWindowValues& v) { return !v.saveHistory; }},
        {"history count", [](TfrmOptions& w) { w.spedtHistory->setValue(4); }, options,
         [](const OptionsWindowValues& v) { return v.historyEntries == 4; }},
        {"update interval", [](TfrmOptions& w) { w.spedtUpdateIntervall->setValue(2); }, options,
         [](const OptionsWindowValues& v) { return v.updateIntervall == 2; }},
        {"sizes and dates", [](TfrmOptions& w) { w.cbSaveDetails->click(); }, options,
         [](const OptionsWindowValues& v) { return !v.saveDetails; }},
        {"folder search", [](TfrmOptions& w) { w.cbSaveFolderSearch->click(); }, settings,
         [](const OptionsWindowValues& v) { return v.saveFolderSearch; }},
        {"centred", [](TfrmOptions& w) { w.rbStartCentered->click(); }, settings,
         [](const OptionsWindowValues& v) { return v.startCentered && !v.saveWindowPosition; }},
        {"catalogue folder typed", [&](TfrmOptions& w) { w.lbledtDataPath->setText(toQ(typed)); },
         settings, [&](const OptionsWindowValues& v) { return v.dataPath == typed; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = shown();
        ASSERT_FALSE(c.holds(w->values())) << "already so before the change";
        c.change(*w);
        EXPECT_EQ(w->statusText(), c.status);
        EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled());
        EXPECT_TRUE(c.holds(w->values()));
    }
}

// The history count is offered exactly while the history is kept, on every show.
TEST_F(OptionsWindowTest, HistoryCountFollowsItsCheckBoxOnEveryShow) {
    // One window is shown again and again here, unlike in the tests that call shown(). The
    // sequence true, false, true, false covers the first show and the switch in both directions,
    // so a state left from the previous show would be noticed.
    TfrmOptions w(nullptr);
    for (const bool kept : {true, false, true, false}) {
        OptSuchhistorySpeichern = kept;
        w.show();
        EXPECT_EQ(w.cbSaveHistory->isChecked(), kept);
        EXPECT_EQ(w.spedtHistory->isEnabled(), kept);
        w.hide();
    }
}

// Switching to another program and back, a message box or the folder dialog over the window:
// none of these activations may drop what the user changed and has not saved.
TEST_F(OptionsWindowTest, LaterActivationsKeepTheUnsavedChangesAndCloseStillAsks) {
    // The umlaut is intentional test data: the name passes through the folder dialog's answer and
    // the text field as UTF-8, and utf8Path turns it into a path for creating the folder.
    const std::string chosen = programDir.file("gewählt");
    fs::create_directories(test::utf8Path(chosen));
    // The integration case starts in installed mode, as portable mode hides that part of the
    // window. An empty status marks changes that enable saving without announcing themselves in
    // the status field.
    const struct {
        const char* name;
        bool installed;
        std::function<void(TfrmOptions&)> change;
        const char* status;
    } cases[] = {
        {"start screen", false, [](TfrmOptions& w) { w.cbStartScreen->click(); },
         "Die Optionen wurden geändert. Speichern nicht vergessen!"},
        {"catalogue folder button", false,
         [&](TfrmOptions& w) {
             // Queued before the click, since the button opens the folder dialog and takes its
             // answer within the click.
             dialogs.folderAnswers.push_back(chosen);
             w.sbtnDataPathSearch->click();
         },
         "Die Einstellungen wurden geändert! Das Speichern nicht vergessen!"},
        {"backup folder button", false,
         [&](TfrmOptions& w) {
             dialogs.folderAnswers.push_back(chosen);
             w.sbtnSelectBackupPath->click();
         },
         ""},
        {"integration switched off", true, [](TfrmOptions& w) { w.swExplorerIntegration->click(); },
         ""},
    };
    // A second top-level window stands in for the other program: activating it takes the
    // activation away from the options window, and activating that one again is the step under
    // test.
    QWidget other;
    other.show();
    for (const auto& c : cases) {
        startIn(c.installed);
        const auto w = shown();
        ASSERT_TRUE(activate(*w)) << c.name;
        c.change(*w);
        ASSERT_TRUE(w->bitbtnSaveOptions->isEnabled()) << c.name;
        // Taken after the change and before the switch, so the later comparison covers all the
        // values at once and not just the one that was changed.
        const OptionsWindowValues changed = w->values();

        ASSERT_TRUE(activate(other)) << c.name;
        ASSERT_TRUE(activate(*w)) << c.name;
        EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled()) << c.name;
        EXPECT_EQ(w->statusText(), c.status) << c.name;
        EXPECT_TRUE(w->values() == changed) << c.name;

        // The change may itself have recorded a dialog, such as the folder choice, and the list is
        // emptied so that what follows belongs to the closing.
        dialogs.calls.clear();
        dialogs.startDialogAnswers.push_back(drNo);
        w->bitbtnClose->click();
        ASSERT_EQ(callsOf("startDialog").size(), 1u) << c.name;
        EXPECT_EQ(callsOf("startDialog")[0].headline, "Änderungen nicht gespeichert") << c.name;
    }

    // The first activation after the next show starts afresh.
    startIn(false);
    // The counterpart to the loop: there an activation within the same show keeps the changes,
    // here the window was hidden in between. The unsaved click is dropped, so the save button is
    // off and the status is empty.
    const auto w = shown();
    w->cbStartScreen->click();
    w->hide();
    w->show();
    ASSERT_TRUE(activate(*w));
    EXPECT_FALSE(w->bitbtnSaveOptions->isEnabled());
    EXPECT_EQ(w->statusText(), "");
}

TEST_F(OptionsWindowTest, SavingStripsOneTrailingDelimiterButNotFromARoot) {
    // One delimiter goes, slash or backslash alike: "D:\Archiv\" becomes "D:\Archiv". A root keeps
    // its own, because "/" would become empty and "C:" means the current folder of that drive, not
    // its root.
    const std::pair<const char*, const char*> cases[] = {{"/srv/archive/", "/srv/archive"},
                                                         {"/srv/archive", "/srv/archive"},
                                                         {"/", "/"},
                                                         {"C:\\", "C:\\"},
                                                         {"D:\\Archiv\\", "D:\\Archiv"}};
    const auto w = shown();
    for (const auto& [typed, kept] : cases) {
        // The window is shared by the cases. After the first one the field already holds
        // "/srv/archive", so the second sets the same text again and must leave it as it is.
        w->lbledtDataPath->setText(toQ(typed));
        w->bitbtnSaveOptions->click();
        EXPECT_EQ(fromQ(w->lbledtDataPath->text()), kept) << typed;
    }
}

TEST_F(OptionsWindowTest, PortableModeOffersNoAdministratorOptions) {
    startIn(false);
    const auto w = shown();
    EXPECT_FALSE(w->cbShowAdminOptions->isChecked());
    EXPECT_FALSE(w->cbShowAdminOptions->isEnabled());
    EXPECT_EQ(fromQ(w->cbShowAdminOptions->toolTip()),
              "Diese Option ist nicht in der portablen Version verfügbar.");
    // The restart panel and the separator line take turns: here the line is visible, and the offer
    // to restart with administrator rights is not.
    EXPECT_FALSE(w->pnlRestartAsAdmin->isVisible());
    EXPECT_TRUE(w->pnlTrennlinie->isVisible());
    EXPECT_FALSE(w->pnlExplorerLabel->isVisible());
}

#ifndef _WIN32
TEST_F(OptionsWindowTest, InstalledSaveWritesOrRemovesTheIntegration) {
    startIn(true);
    const auto w = shown();
    EXPECT_TRUE(w->pnlExplorerLabel->isVisible());
    EXPECT_FALSE(w->pnlRestartAsAdmin->isVisible());
    EXPECT_TRUE(w->swExplorerIntegration->isChecked());
    EXPECT_EQ(w->Farbverlauf_EI->fromColour(), QColor(0, 159, 0));
    // No control was touched before this save. The stored option being on is enough for the menu
    // entry to be there afterwards.
    w->bitbtnSaveOptions->click();
    EXPECT_TRUE(fs::exists(dataHome.path() / "applications/sorvinex-einlesen.desktop"));
    // Installed mode keeps its options per user.
    EXPECT_EQ(
        IniFile(appData.file("Sorvinex/options.ini")).readString("Options", "RegistryEntry", ""),
        "1");

    // The switch alone changes the colour at once; the menu entry goes away with the save that
    // follows.
    w->swExplorerIntegration->click();
    EXPECT_EQ(w->Farbverlauf_EI->fromColour(), QColor(255, 68, 68));
    w->bitbtnSaveOptions->click();
    EXPECT_FALSE(fs::exists(dataHome.path() / "applications/sorvinex-einlesen.desktop"));
}
#endif

// Through the main window, as the options store reads the window's controls.
class OptionsThroughMainWindow : public OptionsWindowTest {
protected:
    // The base SetUp runs first because it makes the data folder that catalogues then points to.
    // The stored AnzahlBackup of 0 lies below the spin box's minimum of 1, and the test on the
    // surviving zero depends on that.
    void SetUp() override {
        OptionsWindowTest::SetUp();
        catalogues = programDir.file("data");
        writeOptions("[Backup]\r\nAnzahlBackup=0\r\n");
    }
};

// The box shows the stored choice, its hint goes to the main window; a click is a change to
// save, and the save writes it.
TEST_F(OptionsThroughMainWindow, SaveDetailsBoxShowsAndSavesTheOption) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        OptSaveDetails = stored;
        TfrmMain main({});
        TfrmOptions& w = main.optionsWindow();
        w.show();
        EXPECT_EQ(w.cbSaveDetails->isChecked(), stored);
        EXPECT_EQ(fromQ(w.cbSaveDetails->text()), "Größe und Datum der Einträge speichern");
        // Sent by hand because no pointer moves in the test. Qt passes a status tip event from the
        // control up through its parents to the window, so the options window gets the chance to
        // hand it on to the main window.
        QStatusTipEvent over(w.cbSaveDetails->statusTip());
        QApplication::sendEvent(w.cbSaveDetails, &over);
        EXPECT_EQ(main.statusText(1),
                  "Wenn aktiviert, werden beim Einlesen auch Größe und Datum der Einträge "
                  "sowie Angaben zum Datenträger gespeichert.");
        w.cbSaveDetails->click();
        EXPECT_EQ(w.statusText(), "Die Optionen wurden geändert. Speichern nicht vergessen!");
        w.bitbtnSaveOptions->click();
        // The save must reach both the running program's variable and the file. With true stored,
        // one click leads to false here and to "0" in the file.
        EXPECT_EQ(OptSaveDetails, !stored);
        EXPECT_EQ(options().readString("Options", "SaveDetails", "?"), stored ? "0" : "1");
    }
}

// The pointer over a control and away again: the hint shows in the main window's panel, and
// the options window's status field keeps what the save said.
TEST_F(OptionsThroughMainWindow, HintsGoToTheMainWindowAndTheStatusFieldKeepsItsText) {
    TfrmMain main({});
    TfrmOptions& w = main.optionsWindow();
    w.show();
    // A real save comes first, so that the status field has a text that a hint could overwrite.
    w.cbMinimizeToTray->click();
    w.bitbtnSaveOptions->click();
    const std::string saved =
        "Ein Backup der options.ini wurde im User-Verzeichnis erstellt | Einstellungen gespeichert";
    ASSERT_EQ(w.statusText(), saved);
    const std::pair<QWidget*, const char*> hovered[] = {
        {w.bitbtnSaveOptions, "Speichert die derzeitigen Optionen"},
        {w.spedtHistory, "Anzahl zu speichernder Einträge (max. 10)"},
        {w.cbSaveFolderSearch,
         "Wenn aktiviert, wird die Suchoption für die Verzeichnissuche gespeichert."},
    };
    for (const auto& [control, hint] : hovered) {
        QStatusTipEvent over(control->statusTip());
        QApplication::sendEvent(control, &over);
        EXPECT_EQ(main.statusText(1), hint);
        EXPECT_EQ(w.statusText(), saved);
        // An empty tip is what Qt sends when the pointer leaves a control. It must clear the main
        // window's panel and still not touch the options window's field.
        QStatusTipEvent away{QString()};
        QApplication::sendEvent(control, &away);
        EXPECT_EQ(main.statusText(1), "");
        EXPECT_EQ(w.statusText(), saved);
    }
    w.close();
}

// The search box offers as many entries as the saved history keeps, from the save on.
TEST_F(OptionsThroughMainWindow, SavingAHistoryLengthSetsTheDropDownAtOnce) {
    writeOptions("SaveHistory=1\r\nSearchLimit=10\r\n");
    TfrmMain main({});
    ASSERT_EQ(main.coboSearchFile->maxVisibleItems(), 10);
    // Takes the place of the modal loop, so the test can work the window while mnuOptionsClick is
    // still running. The runner must close the window and return, or the menu handler would never
    // finish.
    TfrmMain::modalRunner = [&](QDialog& d) {
        auto& w = static_cast<TfrmOptions&>(d);
        w.show();
        w.spedtHistory->setValue(4);
        w.bitbtnSaveOptions->click();
        // Checked while the options window is still open: the save itself must set the drop-down,
        // not the return to the main window. The same check after mnuOptionsClick makes sure that
        // nothing sets it back.
        EXPECT_EQ(main.coboSearchFile->maxVisibleItems(), 4);
        w.close();
        return 0;
    };
    main.mnuOptionsClick();
    EXPECT_EQ(main.coboSearchFile->maxVisibleItems(), 4);
    EXPECT_EQ(options().readString("Options", "SearchLimit", ""), "4");
}

// The restart hands the single-instance guard to the copy it starts: the guard is free
// before the copy runs, and the copy is told why it may find it still taken.
TEST_F(OptionsThroughMainWindow, TheRestartFreesTheGuardBeforeTheCopyStarts) {
    test::TempDir runtime;
    // A runtime folder as the system makes it: the user's alone.
    fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
    test::EnvVar runtimeVar("XDG_RUNTIME_DIR", runtime.str());
    const std::string name = "Sorvinex_test_restart";
    platform::SingleInstance guard(name);
    ASSERT_TRUE(guard.acquired());
    programDir.write("setup.flag", "");
    writeOptions(appData, "", "Sorvinex/");

    TfrmMain main({});
    // The guard belongs to the test, so the main window can let go of it only through this
    // function. Without it the copy below would find the name taken.
    main.releaseInstanceGuard = [&] { guard.release(); };
    TfrmOptions& w = main.optionsWindow();
    // Set before the window is shown, because the rights decide on show whether the restart panel
    // appears.
    w.runningAsAdmin = [] { return false; };
    bool copyHoldsTheGuard = false;
    std::vector<std::string> copyArgs;
    std::string started;
    // The copy, quicker than this program's end, tries the guard the moment it runs; this
    // program cannot let go of it while it waits for the start to return.
    w.launchElevated = [&](const std::string& program, const std::string& argument) {
        started = program;
        copyArgs = {argument};
        // Takes the restart argument out of the list and reports whether it was there, which is
        // why copyArgs must be empty at the end. The result is joined with the guard's state, so a
        // copy that got the guard but not the argument fails too.
        const bool restarted = takeElevatedRestartArgument(copyArgs);
        const platform::SingleInstance copy(name);
        copyHoldsTheGuard = copy.acquired() && restarted;
        return true;
    };
    w.show();
    ASSERT_TRUE(w.pnlRestartAsAdmin->isVisible());
    w.bitbtnRestartAsAdmin->click();
    EXPECT_EQ(started, platform::programFile());
    EXPECT_TRUE(copyHoldsTheGuard);
    EXPECT_TRUE(copyArgs.empty());
    EXPECT_TRUE(main.terminateRequested());
    w.close();
}

// Without administrator rights the switch never shows the stored state, so a save keeps the
// stored value; with them the switch decides.
TEST_F(OptionsThroughMainWindow, TheIntegrationIsStoredFromTheSwitchOnlyWithAdministratorRights) {
    programDir.write("setup.flag", "");
    // The third row is the telling one: without rights the switch shows off although "1" is
    // stored, and a save that trusted the switch would write "0". With rights the switch starts
    // on, so changing it gives the "0" of the second row.
    const struct {
        bool elevated;
        bool switchChanged;
        const char* stored;
    } cases[] = {
        {true, false, "1"},
        {true, true, "0"},
        {false, false, "1"},
        {false, true, "1"},
    };
    for (const auto& c : cases) {
        // Written anew for each case, since the second one saves "0" and the next must start from
        // "1" again.
        writeOptions(appData, "RegistryEntry=1\r\n", "Sorvinex/");
        TfrmMain main({});
        ASSERT_TRUE(OptInstalled);
        ASSERT_TRUE(OptRegistryEntry);
        TfrmOptions& w = main.optionsWindow();
        w.runningAsAdmin = [&] { return c.elevated; };
        w.show();
        EXPECT_EQ(w.swExplorerIntegration->isChecked(), c.elevated);
        if (c.switchChanged)
            w.swExplorerIntegration->setChecked(!w.swExplorerIntegration->isChecked());
        // A change unrelated to the switch, so that there is something to save even where the
        // switch stays as it is. MinimizeToTray being "1" in the file then proves that the save
        // took place and RegistryEntry was not just left over.
        w.cbMinimizeToTray->click();
        w.bitbtnSaveOptions->click();
        w.close();
        const IniFile ini(appData.file("Sorvinex/options.ini"));
        EXPECT_EQ(ini.readString("Options", "RegistryEntry", ""), c.stored)
            << "elevated " << c.elevated << ", switch changed " << c.switchChanged;
        EXPECT_EQ(ini.readString("Options", "MinimizeToTray", ""), "1");
    }
}

TEST_F(OptionsThroughMainWindow, SavedValuesComeFromTheWindowAndAStoredZeroSurvives) {
    TfrmMain main({});
    TfrmMain::modalRunner = [](QDialog& d) {
        auto& w = static_cast<TfrmOptions&>(d);
        w.show();
        w.cbMinimizeToTray->click();
        w.bitbtnSaveOptions->click();
        w.close();
        return 0;
    };
    main.mnuOptionsClick();
    const IniFile ini = options();
    EXPECT_EQ(ini.readString("Options", "MinimizeToTray", ""), "1");
    // The spin box cannot hold 0, its minimum being 1. A save that copied the box would turn the
    // stored 0 into at least 1, although the user never touched the backup settings.
    EXPECT_EQ(ini.readString("Backup", "AnzahlBackup", ""), "0");
}

#ifndef _WIN32
// Each file of a folder with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        files[e.path().filename().string()] =
            bytes.size() > 4096 ? std::to_string(bytes.size()) + " bytes" : bytes;
    }
    return files;
}

enum class Breakage { FullDisk, NoInodes, ReadOnly, HugeOptionsFile };

struct FailedSaveCase {
    const char* name;
    Breakage breakage;
};

// A save that could not happen is never reported as done: the program folder (portable
// mode, so options.ini and its copies live there) on a tmpfs that is full, out of inodes or
// read-only, or an options.ini far too large to be the program's.
class OptionsWindowFailedSave : public OptionsWindowTest,
                                public ::testing::WithParamInterface<FailedSaveCase> {
protected:
    // Built from programDir, a member of a base class and therefore already constructed. The mount
    // goes on a subfolder, so the rest of the sandbox stays writable.
    fs::path folder = programDir.path() / "programm";
    // Tells TearDown whether there is something to unmount. GoogleTest runs TearDown even after a
    // skip in SetUp, and then this is still false.
    bool mounted = false;

    void SetUp() override {
        OptionsWindowTest::SetUp();
        fs::create_directories(folder);
        if (GetParam().breakage != Breakage::HugeOptionsFile) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "mounting a tmpfs needs root";
            // Small limits make the breakage quick: 256 KB are at most 64 blocks of 4096 bytes,
            // and 64 inodes run out long before the 1000 files that breakIt tries to create.
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,nr_inodes=64,mode=0755") !=
                0)
                GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
            mounted = true;
        }
        // Comes after the mount, so the program folder is on the tmpfs from the first file on. The
        // huge file needs no mount and therefore runs without root.
        setProgramFolder(folder.string());
    }
    void TearDown() override {
        setProgramFolder(programDir.str());
        // A plain unmount fails while something in the folder is still in use. MNT_DETACH then
        // takes the mount out of the tree at once and leaves the rest to the kernel, so the
        // sandbox folder can be removed.
        if (mounted && ::umount2(folder.c_str(), 0) != 0)
            ::umount2(folder.c_str(), MNT_DETACH);
        OptionsWindowTest::TearDown();
    }

    void breakIt() {
        switch (GetParam().breakage) {
            case Breakage::FullDisk: {
                std::FILE* f = std::fopen((folder / "fuellung").c_str(), "wb");
                ASSERT_NE(f, nullptr);
                // Without a buffer each fwrite goes straight to the file system, so a short count
                // shows at once that the disk is full. Buffered, the failure could come to light
                // later, and the loop would have counted blocks that were never stored.
                std::setvbuf(f, nullptr, _IONBF, 0);
                const std::string block(4096, 'f');
                while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
                }
                std::fputc('f', f);
                std::fclose(f);
                break;
            }
            case Breakage::NoInodes:
                // Room for bytes, but no file can be made any more.
                for (int i = 0; i < 1000; ++i) {
                    const fs::path f = folder / ("leer" + std::to_string(i));
                    // The stream is a temporary that is closed again at once, leaving an empty
                    // file. It takes an inode but no data, and the first one that cannot be opened
                    // ends the loop.
                    if (!std::ofstream(f, std::ios::binary))
                        break;
                }
                break;
            case Breakage::ReadOnly:
                // MS_REMOUNT changes the flags of the existing mount, so the files the test has
                // put there stay readable. A second, new mount would hide them.
                ASSERT_EQ(
                    ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
                    << std::strerror(errno);
                break;
            case Breakage::HugeOptionsFile: {
                // One line of 100 MB, as a broken tool might leave it.
                std::ofstream out(folder / "options.ini", std::ios::binary);
                // Opening the stream has emptied the options.ini written by the test, so this
                // content replaces it. The value is written in chunks of 1,048,576 bytes, 100 of
                // them making 104,857,600.
                out << "[Options]\r\nDataPath=";
                const std::string chunk(1 << 20, 'x');
                for (int i = 0; i < 100; ++i)
                    out << chunk;
                out << "\r\n";
                break;
            }
        }
    }
};

TEST_P(OptionsWindowFailedSave, StatusButtonCloseQuestionAndFilesTellTheTruth) {
    const std::string optionsText =
        "[Options]\r\nStartscreen=1\r\nDataPath=" + OptPfadDatenbank + "\r\n";
    {
        std::ofstream(folder / "options.ini", std::ios::binary) << optionsText;
        std::ofstream(folder / "options.bak1", std::ios::binary) << "copy 1\r\n";
    }
    // The order matters: the files are laid down and the window is shown while the folder still
    // works, then it breaks. The snapshot comes after that, so the filler files are part of it and
    // just the effect of the save can make a difference.
    const auto w = shown();
    breakIt();
    const auto before = filesIn(folder);

    w->cbStartScreen->click();
    ASSERT_TRUE(w->bitbtnSaveOptions->isEnabled());
    w->bitbtnSaveOptions->click();

    // The user learns of the failure, and nothing claims the settings were saved.
    bool toldOfFailure = false;
    // The failed save may raise more than one dialog, so the whole list is searched and not just
    // the last entry.
    for (const auto& c : dialogs.calls)
        toldOfFailure = toldOfFailure || c.headline == "Fehler!";
    EXPECT_TRUE(toldOfFailure);
    EXPECT_EQ(w->statusText().find("Einstellungen gespeichert"), std::string::npos)
        << w->statusText();
    EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled());
    // Neither file may have suffered from the attempt: options.ini is not cut short, options.bak1
    // still holds "copy 1", and no half-written file is left beside them.
    EXPECT_EQ(filesIn(folder), before);

    // The change is still unsaved, so closing asks.
    dialogs.calls.clear();
    dialogs.startDialogAnswers.push_back(drNo);
    w->bitbtnClose->click();
    ASSERT_EQ(dialogs.callsOf("startDialog").size(), 1u);
    EXPECT_EQ(dialogs.calls.back().headline, "Änderungen nicht gespeichert");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(filesIn(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsWindowFailedSave,
                         ::testing::Values(FailedSaveCase{"FullDisk", Breakage::FullDisk},
                                           FailedSaveCase{"NoInodes", Breakage::NoInodes},
                                           FailedSaveCase{"ReadOnly", Breakage::ReadOnly},
                                           FailedSaveCase{"HugeOptionsFile",
                                                          Breakage::HugeOptionsFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// With room again the same window saves, says so, and keeps the copy of the old file.
TEST_F(OptionsWindowTest, SavedStatusOnlyAfterTheSaveHappened) {
    programDir.write("options.ini", "[Options]\r\nStartscreen=1\r\n");
    const auto w = shown();
    w->cbStartScreen->click();
    w->bitbtnSaveOptions->click();
    EXPECT_EQ(w->statusText(),
              "Ein Backup der options.ini wurde im User-Verzeichnis erstellt | Einstellungen "
              "gespeichert");
    EXPECT_FALSE(w->bitbtnSaveOptions->isEnabled());
    // SearchLimit was not in the old file, so finding it shows that a new one was written. The
    // copy must hold the old bytes exactly, which means it was made before options.ini was
    // replaced.
    EXPECT_TRUE(options().valueExists("Options", "SearchLimit"));
    EXPECT_EQ(programDir.read("options.bak1"), "[Options]\r\nStartscreen=1\r\n");
}
#endif

}  // namespace
}  // namespace sorvinex
