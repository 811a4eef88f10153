// Main window: backup and restore commands.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::mnuSorvXBackupClick() {}
void TfrmMain::mnuSorvXRestoreClick() {}

}  // namespace sorvinex
