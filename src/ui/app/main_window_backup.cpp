// Main window: backup and restore commands.
#include "core/config/options_store.h"
#include "ui/app/main_window.h"
#include "ui/backup/backup_commands.h"

namespace sorvinex {

// Both wait for a running catalogue refresh: it rewrites a file they read or replace.
void TfrmMain::mnuSorvXBackupClick() {
    if (refuseWhileCatalogueWrite())
        return;
    // The folder as it is now: another program may have emptied it, or its medium may be
    // gone and left an empty mount point.
    LoadSORVXFiles(OptPfadDatenbank);
    runBackupCommand(*this, Archive);
}

void TfrmMain::mnuSorvXRestoreClick() {
    if (refuseWhileCatalogueWrite())
        return;
    runRestoreCommand(*this, CommandLineParameter, StartupRestoreFile);
}

}  // namespace sorvinex
