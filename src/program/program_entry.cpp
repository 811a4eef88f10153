#include "program/program_entry.h"

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "platform/single_instance.h"
#include "ui/app/mainunit.h"
#include "ui/app/qt_dialogs.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

int runProgram(int argc, char** argv) {
    // The message box of a refused second start needs the application object, so it is
    // made before the guard.
    QApplication app(argc, argv);
    QApplication::setApplicationName(toQ(kProgramName));

    QtDialogs qtDialogs;
    platform::SingleInstance guard(kMutexName);
    if (!guard.acquired()) {
        qtDialogs.messageBox("Fehler",
                             "Das Programm läuft bereits!\r\n\r\nDiese Instanz wird beendet!",
                             MessageIcon::Error);
        return 0;
    }
    setDialogs(&qtDialogs);

    std::vector<std::string> args;
    const QStringList qtArgs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qtArgs.size(); ++i)
        args.push_back(fromQ(qtArgs[i]));

    int rc = 0;
    {
        auto mainWindow = std::make_unique<TfrmMain>(args);
        frmMain = mainWindow.get();
        // Declining the restore question of a backup argument ends the program right
        // after start-up, without showing the main window.
        if (!mainWindow->terminateRequested()) {
            mainWindow->show();
            rc = app.exec();
        }
        frmMain = nullptr;
    }
    setDialogs(nullptr);
    guard.release();
    return rc;
}

}  // namespace sorvinex
