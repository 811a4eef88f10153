#include "program/program_entry.h"

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/app/command_line.h"
#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "platform/command_line_args.h"
#include "platform/single_instance.h"
#include "program/qt_translations.h"
#include "ui/app/main_window.h"
#include "ui/kit/end_on_close.h"
#include "ui/kit/qt_dialogs.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {
constexpr std::chrono::milliseconds kRestartPatience(5000);
}  // namespace

int runProgram(int argc, char** argv) {
    // A package upgrade may replace the program file while it runs; path and version date
    // are those of the file that was started.
    takeProgramIdentity();
    // Taken before Qt sees them: the application object removes the options it knows
    // (-style, -reverse, ...) from the arguments, and the first argument the user gave is
    // the one the program handles. Qt gets the program name only.
    std::vector<std::string> args = platform::commandLineArguments(argc, argv);
#ifdef _WIN32
    // The file manager's quoted drive root "E:\" arrives as E:".
    if (!args.empty())
        args.front() = repairedDriveArgument(args.front());
#endif
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    // The message box of a refused second start needs the application object, so it is
    // made before the guard.
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(toQ(kProgramName));
    installQtTranslations(app);
    // The main window alone decides the end: another window open (the browser) does not
    // keep the program running, and the main window hidden in the tray does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A copy started by the elevated restart may find the ending program still holding the
    // guard: it waits a moment before it counts as a second instance.
    const bool restarted = takeElevatedRestartArgument(args);
    QtDialogs qtDialogs;
    platform::SingleInstance guard(kMutexName,
                                   restarted ? kRestartPatience : std::chrono::milliseconds(0));
    if (guard.unavailable()) {
        // Refusing the start would lock the user out for good; a second instance is the
        // smaller harm.
        qtDialogs.messageBox("Warnung", kNoInstanceGuardText, MessageIcon::Warning);
    } else if (!guard.acquired()) {
        qtDialogs.messageBox("Fehler",
                             "Das Programm läuft bereits!\r\n\r\nDiese Instanz wird beendet!",
                             MessageIcon::Error);
        return 0;
    }
    setDialogs(&qtDialogs);

    int rc = 0;
    {
        auto mainWindow = std::make_unique<TfrmMain>(args);
        mainWindow->releaseInstanceGuard = [&guard] { guard.release(); };
        // Messages sit over the main window from here on (over the active window while it
        // is hidden, as during its start-up).
        qtDialogs.setMainWindowLink(mainWindow.get());
        // Declining the restore question of a backup argument ends the program right
        // after start-up, without showing the main window.
        if (!mainWindow->terminateRequested()) {
            EndOnClose::install(*mainWindow, [] { QCoreApplication::quit(); });
            mainWindow->show();
            rc = app.exec();
        }
        qtDialogs.setMainWindowLink(nullptr);
    }
    setDialogs(nullptr);
    guard.release();
    return rc;
}

}  // namespace sorvinex
