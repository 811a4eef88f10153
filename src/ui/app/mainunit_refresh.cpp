// Main window: catalogue refresh and comment.
#include "ui/app/mainunit.h"

namespace sorvinex {

void TfrmMain::pomnuRefreshClick() {}
void TfrmMain::pomnuCommentClick() {}

}  // namespace sorvinex
