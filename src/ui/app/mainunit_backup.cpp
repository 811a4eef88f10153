// Main window: backup and restore commands.
#include "ui/app/mainunit.h"
#include "ui/backup/backup_commands.h"

namespace sorvinex {

void TfrmMain::mnuSorvXBackupClick() {
    runBackupCommand(*this, Archive);
}

void TfrmMain::mnuSorvXRestoreClick() {
    runRestoreCommand(*this, CommandLineParameter, StartupRestoreFile);
}

}  // namespace sorvinex
