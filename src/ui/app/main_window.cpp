#include "ui/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "core/app/command_line.h"
#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "ui/app/main_options_host.h"
#include "ui/app/start_screen.h"
#include "ui/browser/browser_window.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/config/options_window.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_thread.h"

namespace sorvinex {

TfrmMain::TfrmMain(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(toQ(mainCaption()));
    setWindowIcon(QIcon(programLogo(QSize(64, 64))));

    buildMenus();
    buildStatusBar();
    buildLayout();
    buildTray();
    setUpRuntime();

    DebugTimer = named(new QTimer(this), "DebugTimer");
    DebugTimer->setInterval(DebugTimerInterval);
    connect(DebugTimer, &QTimer::timeout, this, &TfrmMain::DebugTimerTimer);
    DebugTimer->start();

    // The client area excludes the menu bar, as on the platform the layout comes from.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    centreOnScreen();

    // Comes last because start-up uses the menus, list, tray icon and timer made above. It can
    // show modal windows, so the constructor may not return until the user has answered them.
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Without owner it would outlive this window; deleted, it does not call back.
    delete frmArchivBrowser;
    // Tearing the widgets down moves the focus out of the search box, which would call a
    // handler of this half-destroyed window.
    coboSearchFile->removeEventFilter(this);
    coboSearchFile->lineEdit()->removeEventFilter(this);
    disconnect(coboSearchFile->lineEdit(), nullptr, this, nullptr);
    disconnect(coboSearchFile, nullptr, this, nullptr);
    disconnect(fcbSearchFile, nullptr, this, nullptr);
    // The worker may be waiting for this window; it must be gone before the window is.
    if (SearchThread)
        SearchThread->windUp();
    SearchThread.reset();
    // optionsHost_ is destroyed with the members after this body, so the pointer registered in
    // FormCreate is withdrawn first.
    setOptionsHost(nullptr);
}

void TfrmMain::FormCreate() {
    namespace fs = std::filesystem;
    slRohTreffer.clear();

    OptInstalled = setupFlagExists();
    StandardDataPath = standardDataPathFor(OptInstalled);
    setStandardDataPath(StandardDataPath);
    {
        std::error_code ec;
        fs::create_directories(toPath(StandardDataPath), ec);
    }

    optionsHost_ = std::make_unique<MainOptionsHost>(*this);
    setOptionsHost(optionsHost_.get());
    LoadOptions();

    if (!args_.empty()) {
        CommandLineArgument = args_.front();
        CommandLineParameter = commandLineParameter(args_);
        if (isDebugModeArgument(args_)) {
            setWindowTitle(windowTitle() + toQ(" (Debug-Modus aktiv)"));
            InitLog();
            DebugMode = true;
            setDebugMode(true);
            if (!DebugTimer->isActive())
                DebugTimer->start();
        } else {
            DebugMode = false;
        }
    }

    if (!OptInstalled) {
        setWindowTitle(windowTitle() + toQ(" (portable)"));
        // The probe goes into the data folder itself, the folder the message speaks of.
        if (!HatSchreibrechte(StandardDataPath)) {
            dialogs().startDialog("Fehler!",
                                  "Das Programm hat keine Schreibrechte im Datenverzeichnis!"
                                  "\r\n\r\nBitte den Schreibschutz entfernen und das Programm "
                                  "neu starten!",
                                  diError, dbOK);
        }
    }

    if (OptStartscreen) {
        TfrmStartScreen startScreen;
        runModal(startScreen);
    }

    installKeyPreview();

    LoadSORVXFiles(OptPfadDatenbank);

    const int inner = lvDatabases->width() - 2 * lvDatabases->frameWidth();
    lvDatabases->setColumnWidth(0,
                                inner - lvDatabases->columnWidth(1) - lvDatabases->columnWidth(2));

    CheckCommandLineParameter();

    TrayIcon->setToolTip(windowTitle());

    cbSearchFolders->setChecked(OptNachVerzeichnissenSuchen.load());

    gbSearchFilter->move(coboSearchFile->x() + coboSearchFile->width() + 15, gbSearchFilter->y());

    setHint(cbWholeWords,
            "Wenn aktiviert werden nur Dateien angezeigt, in denen\r\nder Suchbegriff im "
            "Ganzen vorkommt");
}

// Sorts the first argument into one of three cases, tested in this order: a backup file is offered
// for restore, "-debugmode" needs nothing more here, and anything else leads to the read-in
// window. It runs after the options and the list are loaded, since these commands work on them.
void TfrmMain::CheckCommandLineParameter() {
    namespace fs = std::filesystem;
    if (args_.empty())
        return;
    const std::string& arg = args_.front();
    const std::string p = commandLineParameter(args_);

    if (isBackupFileArgument(arg)) {
        std::error_code ec;
        const fs::path file = toPath(arg);
        if (fs::exists(file, ec) && !fs::is_directory(file, ec)) {
            if (dialogs().startDialog("Wiederherstellung", restorePromptText(arg), diWarning,
                                      dbYesNo) == drYes) {
                StartupRestoreFile = arg;
                performMenuItem(mnuSorvXRestore);
                StartupRestoreFile.reset();
            } else {
                // Declining the restore ends the program instead of leaving the window open.
                requestTermination();
            }
        } else {
            dialogs().showMessage("Die angegebene Datei existiert nicht.");
        }
        return;
    }

    if (p == "-debugmode")
        return;
    StartFolder = startFolderFor(arg);
    if (StartFolder) {
        TfrmReadData readData(this);
        readData.Directory = *StartFolder;
        runModal(readData);
    } else {
        // Without a start folder the read-in goes through the button, as if the user had pressed
        // it; a disabled button ignores the click.
        bitbtnReadData->click();
    }
}

int TfrmMain::runModal(QDialog& dialog) {
    return modalRunner ? modalRunner(dialog) : dialog.exec();
}

void TfrmMain::installKeyPreview() {
    // From now on a WinIdChange event attaches the preview again. Until start-up gets here the
    // flag is false and such events attach nothing.
    keyPreviewOn_ = true;
    keyPreview_.attach(this, this);
}

void TfrmMain::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return;
    // Escape is consumed even when neither a refresh nor a search is running, so the focused
    // control does not get it.
    key = 0;
    stopCatalogueWrite();
    // SearchThread may still hold a worker that has ended; without the second test the status bar
    // would announce a cancellation that never comes.
    if (SearchThread && !SearchThread->ended()) {
        SearchThread->CancelSearch();
        setStatusText(1, "Suche wird abgebrochen...");
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == coboSearchFile) {
        // Every time the focus leaves the box, whether the text changed or not; opening
        // its list or switching to another program does not leave it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            coboSearchFileEditingDone();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        if (keyPreview_.isPreviewWindow(watched))
            FormKeyDown(key, ke->modifiers());
        else if (watched == coboSearchFile || watched == coboSearchFile->lineEdit())
            coboSearchFileKeyDown(key, ke->modifiers());
        // The handlers get a local copy of the key, so just the value 0 has an effect here. A
        // changed key other than 0 would not alter the event, which goes on to the base class.
        if (key == 0)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Close:
            // A running refresh stops first; the window closes when it has ended.
            if (catalogueWriteActive_) {
                // Returning from here keeps closeEvent() from running, because
                // QMainWindow::event() is what dispatches it. The flag remembers the request for
                // when the refresh has stopped.
                closeAfterCatalogueWrite_ = true;
                stopCatalogueWrite();
                event->ignore();
                return true;
            }
            return QMainWindow::event(event);
        case QEvent::StatusTip:
            // Taken over from QMainWindow, which would show the tip in its own status bar.
            ShowHintInStatusBar(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        case QEvent::WinIdChange: {
            // A recreated native window needs the key preview again.
            const bool result = QMainWindow::event(event);
            if (keyPreviewOn_)
                installKeyPreview();
            return result;
        }
        default:
            return QMainWindow::event(event);
    }
}

void TfrmMain::ShowHintInStatusBar(const QString& hint) {
    // Hints and messages set with setStatusText(1, ...) share this panel, so the later one
    // replaces the earlier, and an empty hint clears a message.
    statusPanels_.setText(1, hint);
}

void TfrmMain::setStatusText(int panel, const std::string& text) {
    statusPanels_.setText(panel, text);
}

std::string TfrmMain::statusText(int panel) const {
    return statusPanels_.text(panel);
}

QLabel* TfrmMain::statusPanel(int panel) const {
    return statusPanels_.panel(panel);
}

void TfrmMain::performMenuItem(QAction* item) {
    if (item && item->isEnabled())
        item->trigger();
}

void TfrmMain::requestTermination() {
    terminateRequested_ = true;
    // Queued because start-up can get here from within the constructor: quit() has no effect
    // before the event loop runs, whereas a queued call waits for it.
    QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

}  // namespace sorvinex
