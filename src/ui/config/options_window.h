#pragma once
// The options window: every setting of the options store, the backup folders and, with
// administrator rights, the file-manager integration.
#include <QDialog>
#include <functional>
#include <string>

#include "core/config/options_store.h"
#include "platform/shell_integration.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QToolButton;
class QWidget;

namespace sorvinex {

class GradientBar;
class MainWindowLink;
class SwitchButton;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 802;
    static constexpr int ClientHeight = 750;

    explicit TfrmOptions(MainWindowLink* main, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // What the options store copies when it saves; only meaningful once the window has
    // shown the loaded options (`shownLoaded`).
    OptionsWindowValues values() const;
    bool shownLoaded() const { return shownLoaded_; }

    // Set by the main window: ticks its folder-search check box.
    std::function<void(bool)> setSearchFoldersChecked;
    // The elevated restart: frees the single-instance guard, starts the program with
    // administrator rights and the restart's argument, then ends this one.
    std::function<void()> releaseInstanceGuard;
    std::function<bool(const std::string& program, const std::string& argument)> launchElevated =
        platform::startElevated;
    std::function<void()> requestEnd;
    // Whether the program runs with administrator rights.
    std::function<bool()> runningAsAdmin = platform::isRunningAsAdmin;

    bool LoadingOptions = false;

    QGroupBox* gbOptions = nullptr;
    QCheckBox* cbSaveFolderSearch = nullptr;
    QRadioButton* rbStartCentered = nullptr;
    QRadioButton* rbSaveWindowPosition = nullptr;
    QCheckBox* cbMinimizeToTray = nullptr;
    QCheckBox* cbSaveHistory = nullptr;
    QLabel* lblHistory = nullptr;
    QSpinBox* spedtHistory = nullptr;
    QCheckBox* cbStartScreen = nullptr;
    QCheckBox* cbSaveDetails = nullptr;
    QCheckBox* cbAutoUpdate = nullptr;
    QLabel* lblAutoUpdate = nullptr;
    QSpinBox* spedtUpdateIntervall = nullptr;
    QCheckBox* cbShowAdminOptions = nullptr;
    QGroupBox* gbBackup = nullptr;
    SwitchButton* switchAutoBackup = nullptr;
    QLabel* lblMaxBackups = nullptr;
    QSpinBox* spinedtMaxBackups = nullptr;
    QGroupBox* gbBackupPaths = nullptr;
    QRadioButton* rbManualBackup = nullptr;
    QRadioButton* rbAutoBackup = nullptr;
    QLabel* lblBackupPath = nullptr;
    QLineEdit* lbledtBackupPath = nullptr;
    QToolButton* sbtnSelectBackupPath = nullptr;
    QLabel* lblDataPath = nullptr;
    QLineEdit* lbledtDataPath = nullptr;
    QToolButton* sbtnDataPathSearch = nullptr;
    QWidget* pnlRestartAsAdmin = nullptr;
    QLabel* lblRestartAsAdmin = nullptr;
    QPushButton* bitbtnRestartAsAdmin = nullptr;
    QWidget* pnlExplorerLabel = nullptr;
    SwitchButton* swExplorerIntegration = nullptr;
    GradientBar* Farbverlauf_EI = nullptr;
    QWidget* pnlTrennlinie = nullptr;
    GradientBar* Trennlinie = nullptr;
    QPushButton* bitbtnSaveOptions = nullptr;
    QPushButton* bitbtnClose = nullptr;
    QStatusBar* sbOptions = nullptr;

    void FormShow();
    void FormActivate();
    void bitbtnSaveOptionsClick();
    void bitbtnCloseClick();
    void sbtnDataPathSearchClick();
    void sbtnSelectBackupPathClick();
    void bitbtnRestartAsAdminClick();

    std::string statusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildOptionsGroup();
    void buildBackupGroup();
    void buildAdminBand();
    void connectHandlers();
    void connectSettingHandlers();
    void connectUpdateAndBackupHandlers();
    void changed(const char* status);
    void setStatus(const std::string& text);
    void colourExplorerBar();
    void showAdminPanels(bool restart, bool explorer, bool line);
    void placeWindow();
    bool adminRights() const;
    void applyHistoryDropDownCount(int rows);

    MainWindowLink* main_;
    bool shownLoaded_ = false;
    bool activatedSinceShow_ = false;
    bool maxBackupsChanged_ = false;
};

}  // namespace sorvinex
