// Main window: catalogue commands of the list, help, website and info.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::pomnuRenameFileClick() {}
void TfrmMain::pomnuDeleteFileClick() {}
void TfrmMain::mnuAnleitungClick() {}
void TfrmMain::mnuWebsiteClick() {}
void TfrmMain::menuInfoClick() {}

}  // namespace sorvinex
