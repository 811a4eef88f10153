// Main window: run-time behaviour: activation, tray, timer, ending, update check.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::mnuCloseProgramClick() {}
void TfrmMain::pomnuShowProgramClick() {}
void TfrmMain::pomnuCloseProgramClick() {}
void TfrmMain::bitbtnCloseProgramClick() {}
void TfrmMain::menuUpdateClick() {}

}  // namespace sorvinex
