// Main window: backup and restore commands.
#include "ui/app/main_window.h"
#include "ui/backup/backup_commands.h"

namespace sorvinex {

// Both wait for a running catalogue refresh: it rewrites a file they read or replace.
void TfrmMain::mnuSorvXBackupClick() {
    if (refuseWhileCatalogueWrite())
        return;
    runBackupCommand(*this, Archive);
}

void TfrmMain::mnuSorvXRestoreClick() {
    if (refuseWhileCatalogueWrite())
        return;
    runRestoreCommand(*this, CommandLineParameter, StartupRestoreFile);
}

}  // namespace sorvinex
