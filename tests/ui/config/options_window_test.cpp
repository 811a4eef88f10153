// The options window on the offscreen platform: loading, every change path, saving, the
// close question and the administrator band.
#include "ui/config/options_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <memory>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;

class OptionsWindowTest : public test::SandboxTest {
protected:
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
};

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
    OptInstalled = false;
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
    OptInstalled = true;
    OptRegistryEntry = true;
    const auto w = shown();
    EXPECT_TRUE(w->pnlExplorerLabel->isVisible());
    EXPECT_FALSE(w->pnlRestartAsAdmin->isVisible());
    EXPECT_TRUE(w->swExplorerIntegration->isChecked());
    EXPECT_EQ(w->Farbverlauf_EI->fromColour(), QColor(0, 159, 0));
    w->bitbtnSaveOptions->click();
    EXPECT_TRUE(fs::exists(dataHome.path() / "applications/sorvinex.desktop"));
    // Installed mode keeps its options per user.
    EXPECT_EQ(
        IniFile(appData.file("Sorvinex/options.ini")).readString("Options", "RegistryEntry", ""),
        "1");

    w->swExplorerIntegration->click();
    EXPECT_EQ(w->Farbverlauf_EI->fromColour(), QColor(255, 68, 68));
    w->bitbtnSaveOptions->click();
    EXPECT_FALSE(fs::exists(dataHome.path() / "applications/sorvinex.desktop"));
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
