// Main window: the options window command.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::mnuOptionsClick() {}

}  // namespace sorvinex
