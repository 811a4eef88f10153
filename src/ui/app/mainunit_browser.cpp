// Main window: the catalogue browser commands.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::mnuArchivBrowserClick() {}
void TfrmMain::pomnuArchivBrowserClick() {}
void TfrmMain::bitbtnArchivBrowserClick() {}

}  // namespace sorvinex
