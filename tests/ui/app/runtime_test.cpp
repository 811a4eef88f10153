// The main window while it runs: activation, Esc, tray, options repair and ending.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/app/update_rules.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/app/update_fetch.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

// Drives a real main window over a sandboxed program folder. start() writes options.ini, builds
// the window from it and replaces the daily backup with a counter; a test then calls the handlers
// directly or sends Qt events through settle(). Results are read from the option globals, from the
// ini files on disk and from the recorded dialogs. The hooks for modal windows and the tray are
// static members and the fetch settings are global, so they are put back after each test.
std::string todayAs(const char* pattern) {
    return formatDateTime(platform::localNow(), pattern);
}

// Overlapping hits count, because the search resumes one character after the last hit: "aa" in
// "aaa" gives 2. An empty part would match at each position and at the end, giving the text's
// length plus one.
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class MainRunTime : public test::SandboxTest {
protected:
    std::unique_ptr<TfrmMain> frm;
    int backups = 0;

    // A modal window returns 0 at once instead of waiting for a user, so no test blocks in one.
    void SetUp() override {
        TfrmMain::modalRunner = [](QDialog&) { return 0; };
    }
    // The window goes first, so that its destructor still finds the hooks it ran with. The fetch
    // settings are held by address, and DueUpdateCheckRunsOnceEvenWhenTheDayCannotBeStored passes
    // a local of its own, so the pointer must not outlive the test.
    void TearDown() override {
        frm.reset();
        TfrmMain::modalRunner = nullptr;
        TfrmMain::trayAvailable = nullptr;
        setUpdateFetchSettings(nullptr);
    }

    // The given lines follow "[Options]" and belong to that section until they open another one,
    // as "[Update]" does in the update test. The file has to exist before the constructor, which
    // loads it.
    void start(const std::string& options, std::vector<std::string> args = {}) {
        programDir.write("options.ini", "[Options]\r\nStartscreen=0\r\n" + options);
        frm = std::make_unique<TfrmMain>(std::move(args));
        // Set after construction, so it serves the activations that follow, not the constructor.
        frm->dailyAutoBackup = [this] {
            ++backups;
            SetAutobackupDate();  // as the real backup records its day
        };
        // Boxes from the start are dropped; the tests count only what their own steps bring up.
        dialogs.calls.clear();
    }
    std::string optionsValue(const char* section, const char* key) const {
        return IniFile(programDir.file("options.ini")).readString(section, key, "<none>");
    }
    // Several rounds, because handling one event can post the next, as a window state change does.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

TEST_F(MainRunTime, AutomaticBackupRunsOnceADay) {
    start("DataPath=" + programDir.file("data") + "\r\n");
    frm->FormActivate();
    frm->FormActivate();
    frm->FormActivate();
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(OptDateAutobackup, todayAs("yyyy-mm-dd"));
    EXPECT_EQ(optionsValue("Backup", "LastBackup"), todayAs("yyyy-mm-dd"));

    // The first activation of a new day (the program stayed open over midnight).
    OptDateAutobackup = "2000-01-01";
    // Set to true first, so that the check below proves the activation switched it off.
    AllowOptionsSave = true;
    frm->FormActivate();
    EXPECT_EQ(backups, 2);
    EXPECT_FALSE(AllowOptionsSave);
}

TEST_F(MainRunTime, ActivatingTheShownWindowRunsTheHandler) {
    start("DataPath=" + programDir.file("data") + "\r\n");
    frm->show();
    frm->activateWindow();
    settle();
    if (!frm->isActiveWindow())
        GTEST_SKIP() << "this platform does not activate windows";
    EXPECT_EQ(backups, 1);
}

// The hook records no day, so a recorded date cannot be what stops the inner call. Without a guard
// in the handler the two would call each other without end.
TEST_F(MainRunTime, ActivationCannotRunInsideItself) {
    start("DataPath=" + programDir.file("data") + "\r\n");
    // A box closed inside the handler re-activates the window.
    frm->dailyAutoBackup = [this] {
        ++backups;
        frm->FormActivate();
    };
    frm->FormActivate();
    EXPECT_EQ(backups, 1);
}

// The hook throws before any day is recorded. The second activation must still not try again, so
// the window has to remember the attempt itself.
TEST_F(MainRunTime, FailingBackupIsReportedAndNotRepeated) {
    start("DataPath=" + programDir.file("data") + "\r\n");
    frm->dailyAutoBackup = [this] {
        ++backups;
        throw std::runtime_error("Datenträger voll");
    };
    frm->FormActivate();
    frm->FormActivate();
    EXPECT_EQ(backups, 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "Datenträger voll");
    // The failed day is not recorded: the next start tries again.
    EXPECT_EQ(optionsValue("Backup", "LastBackup"), "<none>");
    // A new window stands for the next program start: it loads options.ini again and must not know
    // of the failed attempt. It is built before the assignment destroys the old one.
    frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    frm->dailyAutoBackup = [this] { ++backups; };
    frm->FormActivate();
    EXPECT_EQ(backups, 2);
}

TEST_F(MainRunTime, DueUpdateCheckRunsOnceEvenWhenTheDayCannotBeStored) {
    // Listening briefly yields a port that was free; once it is closed, a connection there is
    // refused and the check fails without any server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    UpdateFetchSettings fetch;
    fetch.baseAddress = "https://127.0.0.1:" + std::to_string(probe.serverPort());
    fetch.timeoutMs = 2000;
    probe.close();
    setUpdateFetchSettings(&fetch);

    // LastUpdate is no valid date, and the check must count as due all the same.
    start("DataPath=" + programDir.file("data") + "\r\n[Update]\r\nAutoUpdate=1\r\n" +
          "LastUpdate=2024ab01\r\n");
    ASSERT_TRUE(OptAutoUpdate);
    // The file cannot be written any more.
    std::filesystem::remove(programDir.path() / "options.ini");
    // A folder with the file's name makes every attempt to write the file fail, so the day of the
    // check cannot be kept on disk.
    std::filesystem::create_directory(programDir.path() / "options.ini");

    frm->FormActivate();
    frm->FormActivate();
    // Counted by headline, so a box about anything else does not disturb the result.
    size_t failures = 0;
    for (const auto& c : dialogs.calls)
        failures += c.headline == "Fehler bei Updatesuche" ? 1 : 0;
    EXPECT_EQ(failures, 1u);
}

// hidesInTray is the expected result: true only when the option is on and a tray is there.
struct TrayCase {
    bool option;
    bool trayThere;
    bool hidesInTray;
};

class MainTray : public MainRunTime, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(MainTray, MinimisingHidesInTheTrayOnlyWhenAskedAndPossible) {
    start("DataPath=" + programDir.file("data") +
          "\r\nMinimizeToTray=" + (GetParam().option ? "1" : "0") + "\r\n");
    // Must be set before the window is minimised, which is when the answer matters.
    TfrmMain::trayAvailable = [] { return GetParam().trayThere; };
    frm->show();
    frm->setWindowState(Qt::WindowMinimized);
    settle();
    if (!GetParam().hidesInTray) {
        EXPECT_TRUE(frm->isVisible());
        EXPECT_TRUE(frm->windowState() & Qt::WindowMinimized);
        EXPECT_FALSE(frm->TrayIcon->isVisible());
        return;
    }
    EXPECT_TRUE(frm->inTray());

    // Set so that the check at the end proves that coming back from the tray clears it.
    SearchActive = true;
    // The icon's signal is emitted directly, so the test needs no real tray to click on.
    emit frm->TrayIcon->activated(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->TrayIcon->isVisible());
    EXPECT_EQ(frm->windowState() & Qt::WindowMinimized, 0);
    EXPECT_FALSE(SearchActive);
}

INSTANTIATE_TEST_SUITE_P(Options, MainTray,
                         ::testing::Values(TrayCase{false, true, false},
                                           TrayCase{true, false, false},
                                           TrayCase{true, true, true}));

// Closing by the window's own box stores the history in the order of the combo box, "urlaub" as
// Search0 and "musik" as Search1, but not the search options. The close command stores both, as
// MainEnding shows.
TEST_F(MainRunTime, CloseBoxKeepsTheHistoryWithoutAsking) {
    start("DataPath=" + programDir.file("data") + "\r\nSaveHistory=1\r\nSaveFolderSearch=1\r\n");
    frm->coboSearchFile->addItem(toQ("urlaub"));
    frm->coboSearchFile->addItem(toQ("musik"));
    frm->show();
    AllowOptionsSave = true;
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(dialogs.calls.empty());
    const IniFile history(programDir.file("history.ini"));
    EXPECT_EQ(history.readString("SearchHistory", "Search0", ""), "urlaub");
    EXPECT_EQ(history.readString("SearchHistory", "Search1", ""), "musik");
    EXPECT_EQ(optionsValue("Options", "SearchFolders"), "<none>");
    EXPECT_FALSE(AllowOptionsSave);
    EXPECT_TRUE(frm->terminateRequested());
}

// how is "menu" or "button"; any other text takes the tray menu's entry.
struct EndCase {
    const char* how;
    TDialogResult answer;
    bool inTray;
};

class MainEnding : public MainRunTime, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MainEnding, TheCommandAsksFirst) {
    const EndCase& c = GetParam();
    start("DataPath=" + programDir.file("data") +
          "\r\nSaveHistory=1\r\nSaveFolderSearch=1\r\nMinimizeToTray=1\r\n");
    TfrmMain::trayAvailable = [] { return true; };
    frm->coboSearchFile->addItem(toQ("urlaub"));
    frm->cbSearchFolders->setChecked(true);
    frm->show();
    if (c.inTray) {
        frm->setWindowState(Qt::WindowMinimized);
        settle();
        ASSERT_TRUE(frm->inTray());
    }
    // Queued before the command is triggered, because the question is answered while the command
    // runs.
    dialogs.startDialogAnswers.push_back(c.answer);
    const std::string how = c.how;
    if (how == "menu")
        frm->mnuCloseProgram->trigger();
    else if (how == "button")
        frm->bitbtnCloseProgram->click();
    else
        frm->pomnuCloseProgram->trigger();
    settle();

    ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Programm beenden",
                                     "Soll das Programm wirklich beendet werden?", diConfirmation,
                                     dbYesNo));
    // After a No neither the history nor the search options may reach the disk, and a window in
    // the tray stays there.
    const bool yes = c.answer == drYes;
    EXPECT_EQ(frm->terminateRequested(), yes);
    EXPECT_EQ(IniFile(programDir.file("history.ini")).readString("SearchHistory", "Search0", ""),
              yes ? "urlaub" : "");
    EXPECT_EQ(optionsValue("Options", "SearchFolders"), yes ? "1" : "<none>");
    if (!yes) {
        EXPECT_EQ(frm->inTray(), c.inTray);
    }
    // Closing a box while the window is hidden must not end the program by itself.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

INSTANTIATE_TEST_SUITE_P(Answers, MainEnding,
                         ::testing::Values(EndCase{"menu", drYes, false},
                                           EndCase{"menu", drNo, false},
                                           EndCase{"button", drYes, false},
                                           EndCase{"tray", drNo, true},
                                           EndCase{"tray", drYes, true}));

// The relative folder begins with a "c": on Windows its first character is taken for a drive
// letter at start, and drive C: is there.
TEST_F(MainRunTime, RelativeCatalogueFolderIsReloadedOnceThenTheStandardFolderServes) {
    start("DataPath=catalogues/relative\r\n", {"-debugmode"});
    // The log has to be on, because the counts below are read from its file.
    ASSERT_TRUE(logActive());
    ASSERT_EQ(OptPfadDatenbank, "catalogues/relative");
    // Four ticks leave room for a step to repeat, which would show as a count of 2.
    for (int i = 0; i < 4; ++i)
        frm->DebugTimerTimer();
    std::ifstream in(toPath(logPath()), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(countOf(log, "Timer aktiv - Optionen wurden autom. zurückgesetzt"), 1u);
    EXPECT_EQ(countOf(log, "Timer aktiv - Optionen wurden per Timer neu geladen"), 1u);
    EXPECT_EQ(countOf(log, "Standardpfad wird verwendet"), 1u);
    EXPECT_EQ(OptPfadDatenbank, frm->StandardDataPath);
}

TEST_F(MainRunTime, TimerWaitsWhileAModalWindowIsOpen) {
    start("DataPath=catalogues/relative\r\n", {"-debugmode"});
    // A local with the main window as parent: it is destroyed at the end of the test, before
    // TearDown deletes the main window, so it is not deleted twice.
    QDialog modal(frm.get());
    modal.setModal(true);
    modal.show();
    frm->DebugTimerTimer();
    EXPECT_EQ(OptPfadDatenbank, "catalogues/relative");
    modal.hide();
    // One tick is enough once the dialog is hidden, so the unchanged path above was due to the
    // dialog alone.
    frm->DebugTimerTimer();
    EXPECT_EQ(OptPfadDatenbank, frm->StandardDataPath);
}

}  // namespace
}  // namespace sorvinex
