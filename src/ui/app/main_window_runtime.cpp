// Main window: run-time behaviour: activation, tray, timer, ending, update check.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <exception>

#include "core/app/dialogs.h"
#include "core/app/runtime_rules.h"
#include "core/backup/auto_backup.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "core/util/text.h"
#include "platform/local_time.h"
#include "ui/app/main_window.h"
#include "ui/app/update_window.h"
#include "ui/backup/backup_commands.h"
#include "ui/kit/flag_scope.h"
#include "ui/search/search_thread.h"

namespace sorvinex {

namespace {

std::string today(const char* pattern) {
    return formatDateTime(platform::localNow(), pattern);
}

bool trayUsable() {
    return TfrmMain::trayAvailable ? TfrmMain::trayAvailable()
                                   : QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace

void TfrmMain::setUpRuntime() {
    // The window is hidden while it sits in the tray or the update window is open; a
    // message box closed then must not end the program. It ends only through the menu
    // command or the close box.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    TrayIconClick();
            });
    frmUpdate = new TfrmUpdate(*this, this);
    // Not while a refresh rewrites a catalogue; a later activation catches up.
    dailyAutoBackup = [this] {
        if (!catalogueWriteActive())
            runDailyAutoBackupIfDue(*this);
    };
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activationQueued_) {
        // Run after the activation has settled: the handler may open modal windows.
        activationQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            activationQueued_ = false;
            if (isVisible() && isActiveWindow())
                FormActivate();
        });
    } else if (event->type() == QEvent::WindowStateChange) {
        FormWindowStateChange();
    }
}

void TfrmMain::FormActivate() {
    // A box opened from here re-activates the window when it closes.
    if (activating_ || updateCheckRunning_ || terminateRequested_)
        return;
    FlagScope busy(activating_);

    if (Archive > 0)
        coboSearchFile->setFocus();

    // Once a day at most in this run, even when the day could not be written.
    const std::string day = today("yyyymmdd");
    if (OptAutoUpdate && autoUpdateTriedOn_ != day) {
        FlagScope checking(updateCheckRunning_);
        automaticUpdateCheck(*this, *frmUpdate);
        if (OptLastUpdate == day)
            autoUpdateTriedOn_ = day;
    }

    if (dailyAutoBackupDue()) {
        if (dailyAutoBackup) {
            // The backup records the day itself: after a failure it stays unrecorded, and
            // the trigger tries again on a later day or once the folders have changed.
            try {
                dailyAutoBackup();
            } catch (const std::exception& e) {
                dialogs().messageBox("Fehler", e.what(), MessageIcon::Error);
                skipDailyAutoBackupToday();
            }
        } else {
            SetAutobackupDate();
        }
    }

    AllowOptionsSave = false;
}

void TfrmMain::FormWindowStateChange() {
    if (!OptMinimierenInSystray || !(windowState() & Qt::WindowMinimized) || !trayUsable())
        return;
    // Hidden after the state change has been handled. The normal state is set again only
    // when it comes back: on X11 leaving the minimised state maps the window, which would
    // put an empty frame on the screen while the program sits in the tray.
    QTimer::singleShot(0, this, [this] {
        if (!(windowState() & Qt::WindowMinimized))
            return;
        hide();
        TrayIcon->show();
    });
}

bool TfrmMain::inTray() const {
    return isHidden() && TrayIcon->isVisible();
}

void TfrmMain::TrayIconClick() {
    pomnuShowProgramClick();
}

void TfrmMain::pomnuShowProgramClick() {
    SearchActive = false;
    // Back in normal size.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    TrayIcon->hide();
    raise();
    activateWindow();
    if (!optionsLoading_ && !catalogueFolderOptionValid(OptPfadDatenbank))
        repairOptions("ShowProgramClick aktiv - Optionen müssen neu geladen werden!",
                      "ShowProgramClick aktiv - Optionen geladen");
}

void TfrmMain::DebugTimerTimer() {
    // A tick during a reload or behind a modal window would stack reloads and dialogs.
    if (optionsLoading_ || updateCheckRunning_ || QApplication::activeModalWidget())
        return;
    if (catalogueFolderOptionValid(OptPfadDatenbank) ||
        (!repairGaveUpOn_.empty() && OptPfadDatenbank == repairGaveUpOn_))
        return;
    repairOptions("Timer aktiv - Optionen wurden autom. zurückgesetzt",
                  "Timer aktiv - Optionen wurden per Timer neu geladen");
}

void TfrmMain::repairOptions(const char* before, const char* after) {
    {
        FlagScope loading(optionsLoading_);
        DebugLog(before);
        LoadOptions();
        DebugLog(after);
    }
    if (catalogueFolderOptionValid(OptPfadDatenbank))
        return;
    // The stored folder is unusable as it is; reloading it every five seconds would not
    // change that. The standard folder serves until the options are corrected.
    DebugLog("Aktiv: MainUnit / Optionsprüfung\r\nDatenverzeichnis \"" + OptPfadDatenbank +
             "\" ist kein absoluter Pfad - Standardpfad wird verwendet: " + StandardDataPath);
    if (!catalogueFolderOptionValid(StandardDataPath)) {
        repairGaveUpOn_ = OptPfadDatenbank;
        return;
    }
    OptPfadDatenbank = StandardDataPath;
    // The list shows what the commands now work on.
    if (!searchRunning())
        LoadSORVXFiles(OptPfadDatenbank);
}

void TfrmMain::mnuCloseProgramClick() {
    if (dialogs().startDialog("Programm beenden", "Soll das Programm wirklich beendet werden?",
                              diConfirmation, dbYesNo) != drYes)
        return;
    // A running refresh stops first and keeps its catalogue as it was.
    stopCatalogueWrite();
    SaveSearchHistory();
    SaveFolderSearch();
    AllowOptionsSave = false;
    TrayIcon->hide();
    requestTermination();
}

void TfrmMain::pomnuCloseProgramClick() {
    performMenuItem(mnuCloseProgram);
}

void TfrmMain::bitbtnCloseProgramClick() {
    performMenuItem(mnuCloseProgram);
}

// The close box asks nothing; it keeps the search history.
void TfrmMain::closeEvent(QCloseEvent* event) {
    SaveSearchHistory();
    event->accept();
    AllowOptionsSave = false;
    TrayIcon->hide();
    requestTermination();
}

void TfrmMain::menuUpdateClick() {
    if (updateCheckRunning_)
        return;
    FlagScope checking(updateCheckRunning_);
    manualUpdateCheck(*this, *frmUpdate);
}

}  // namespace sorvinex
