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
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace sorvinex {
namespace {

namespace fs = std::filesystem;

class OptionsWindowTest : public test::SandboxTest {
protected:
    // No package's menu entry where the integration looks for one.
    test::TempDir systemData;
    test::EnvVar dataDirsVar{"XDG_DATA_DIRS", systemData.str()};

    void SetUp() override {
        OptPfadDatenbank = programDir.file("data");
        fs::create_directories(OptPfadDatenbank);
        OptManualBackupPath = programDir.file("data/backups");
        OptAutoBackupPath = programDir.file("data/backups/auto");
    }
    void TearDown() override { TfrmMain::modalRunner = nullptr; }

    std::unique_ptr<TfrmOptions> shown() {
        auto w = std::make_unique<TfrmOptions>(nullptr);
        w->show();
        return w;
    }
    IniFile options() const { return IniFile(programDir.file("options.ini")); }
    // The mode as the program settles it, from setup.flag beside the program, and that
    // mode's options loaded (installed: with the file-manager integration on).
    void startIn(bool installed) {
        fs::remove(programDir.path() / "setup.flag");
        if (installed) {
            programDir.write("setup.flag", "");
            writeOptions(appData, "RegistryEntry=1\r\n", "Sorvinex/");
        } else {
            writeOptions();
        }
        resetOptionsToProgramStart();
        LoadOptions();
        ASSERT_EQ(OptInstalled, installed);
        ASSERT_EQ(OptRegistryEntry, installed);
        dialogs.calls.clear();
    }
};

bool activate(QWidget& w) {
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

TEST_F(OptionsWindowTest, ShowsTheLoadedOptions) {
    OptMinimierenInSystray = true;
    OptSuchhistorySpeichern = true;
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
    EXPECT_TRUE(w->rbManualBackup->isChecked());
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), OptManualBackupPath);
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
    OptManualBackupPath = programDir.file("weg/backups");
    OptAutoBackupPath = "";
    const auto w = shown();
    const std::string manual = programDir.file("data") + "/backups";
    EXPECT_EQ(OptManualBackupPath, manual);
    EXPECT_TRUE(fs::is_directory(manual));
    EXPECT_TRUE(fs::is_directory(OptAutoBackupPath));
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), manual);

    // The field edits the folder of the chosen kind at once.
    OptAutoBackup = true;
    w->hide();
    w->show();
    w->rbAutoBackup->click();
    EXPECT_EQ(fromQ(w->lbledtBackupPath->text()), OptAutoBackupPath);
    w->lbledtBackupPath->setText(QStringLiteral("/srv/auto"));
    EXPECT_EQ(OptAutoBackupPath, "/srv/auto");
    EXPECT_EQ(OptManualBackupPath, manual);
}

TEST_F(OptionsWindowTest, ChangesAskOnCloseAndYesSavesNoDoesNot) {
    for (const TDialogResult answer : {drYes, drNo}) {
        fs::remove(programDir.file("options.ini"));
        const auto w = shown();
        w->cbStartScreen->click();
        EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled());
        EXPECT_EQ(w->statusText(), "Die Optionen wurden geändert. Speichern nicht vergessen!");
        dialogs.startDialogAnswers.push_back(answer);
        w->bitbtnClose->click();
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls.back().headline, "Änderungen nicht gespeichert");
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(fs::exists(programDir.file("options.ini")), answer == drYes);
    }
    // Without changes nothing is asked.
    dialogs.calls.clear();
    const auto w = shown();
    w->bitbtnClose->click();
    EXPECT_TRUE(dialogs.calls.empty());
}

// Switching to another program and back, a message box or the folder dialog over the window:
// none of these activations may drop what the user changed and has not saved.
TEST_F(OptionsWindowTest, LaterActivationsKeepTheUnsavedChangesAndCloseStillAsks) {
    const std::string chosen = programDir.file("gewählt");
    fs::create_directories(test::utf8Path(chosen));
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
    QWidget other;
    other.show();
    for (const auto& c : cases) {
        startIn(c.installed);
        const auto w = shown();
        ASSERT_TRUE(activate(*w)) << c.name;
        c.change(*w);
        ASSERT_TRUE(w->bitbtnSaveOptions->isEnabled()) << c.name;
        const OptionsWindowValues changed = w->values();

        ASSERT_TRUE(activate(other)) << c.name;
        ASSERT_TRUE(activate(*w)) << c.name;
        EXPECT_TRUE(w->bitbtnSaveOptions->isEnabled()) << c.name;
        EXPECT_EQ(w->statusText(), c.status) << c.name;
        EXPECT_TRUE(w->values() == changed) << c.name;

        dialogs.calls.clear();
        dialogs.startDialogAnswers.push_back(drNo);
        w->bitbtnClose->click();
        ASSERT_EQ(callsOf("startDialog").size(), 1u) << c.name;
        EXPECT_EQ(callsOf("startDialog")[0].headline, "Änderungen nicht gespeichert") << c.name;
    }

    // The first activation after the next show starts afresh.
    startIn(false);
    const auto w = shown();
    w->cbStartScreen->click();
    w->hide();
    w->show();
    ASSERT_TRUE(activate(*w));
    EXPECT_FALSE(w->bitbtnSaveOptions->isEnabled());
    EXPECT_EQ(w->statusText(), "");
}

TEST_F(OptionsWindowTest, SavingStripsOneTrailingDelimiterButNotFromARoot) {
    const std::pair<const char*, const char*> cases[] = {{"/srv/archive/", "/srv/archive"},
                                                         {"/srv/archive", "/srv/archive"},
                                                         {"/", "/"},
                                                         {"C:\\", "C:\\"},
                                                         {"D:\\Archiv\\", "D:\\Archiv"}};
    const auto w = shown();
    for (const auto& [typed, kept] : cases) {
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
    w->bitbtnSaveOptions->click();
    EXPECT_TRUE(fs::exists(dataHome.path() / "applications/sorvinex-einlesen.desktop"));
    // Installed mode keeps its options per user.
    EXPECT_EQ(
        IniFile(appData.file("Sorvinex/options.ini")).readString("Options", "RegistryEntry", ""),
        "1");

    w->swExplorerIntegration->click();
    EXPECT_EQ(w->Farbverlauf_EI->fromColour(), QColor(255, 68, 68));
    w->bitbtnSaveOptions->click();
    EXPECT_FALSE(fs::exists(dataHome.path() / "applications/sorvinex-einlesen.desktop"));
}
#endif

// Through the main window, as the options store reads the window's controls.
class OptionsThroughMainWindow : public OptionsWindowTest {
protected:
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
        QStatusTipEvent over(w.cbSaveDetails->statusTip());
        QApplication::sendEvent(w.cbSaveDetails, &over);
        EXPECT_EQ(main.statusText(1),
                  "Wenn aktiviert, werden beim Einlesen auch Größe und Datum der Einträge "
                  "sowie Angaben zum Datenträger gespeichert.");
        w.cbSaveDetails->click();
        EXPECT_EQ(w.statusText(), "Die Optionen wurden geändert. Speichern nicht vergessen!");
        w.bitbtnSaveOptions->click();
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
    TfrmMain::modalRunner = [&](QDialog& d) {
        auto& w = static_cast<TfrmOptions&>(d);
        w.show();
        w.spedtHistory->setValue(4);
        w.bitbtnSaveOptions->click();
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
    test::EnvVar runtimeVar("XDG_RUNTIME_DIR", runtime.str());
    const std::string name = "Sorvinex_test_restart";
    platform::SingleInstance guard(name);
    ASSERT_TRUE(guard.acquired());
    programDir.write("setup.flag", "");
    writeOptions(appData, "", "Sorvinex/");

    TfrmMain main({});
    main.releaseInstanceGuard = [&] { guard.release(); };
    TfrmOptions& w = main.optionsWindow();
    w.runningAsAdmin = [] { return false; };
    bool copyHoldsTheGuard = false;
    std::vector<std::string> copyArgs;
    std::string started;
    // The copy, quicker than this program's end, tries the guard the moment it runs; this
    // program cannot let go of it while it waits for the start to return.
    w.launchElevated = [&](const std::string& program, const std::string& argument) {
        started = program;
        copyArgs = {argument};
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
    EXPECT_EQ(ini.readString("Backup", "AnzahlBackup", ""), "0");
}

}  // namespace
}  // namespace sorvinex
