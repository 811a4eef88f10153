// Main window: the catalogue browser commands.
#include <QAction>

#include "ui/app/main_window.h"
#include "ui/browser/browser_window.h"

namespace sorvinex {

bool TfrmMain::beginBrowserCommand() {
    if (ArchivBrowserActive != 0 || !mnuArchivBrowser->isEnabled())
        return false;
    ArchivBrowserActive = 1;
    return true;
}

void TfrmMain::mnuArchivBrowserClick() {
    if (!beginBrowserCommand())
        return;
    // A window of its own without owner, deleted with this one at the latest.
    frmArchivBrowser =
        new TfrmArchivBrowser(this, StandardDataPath, [this] { ArchivBrowserActive = 0; });
    frmArchivBrowser->setStatusSink([this](const std::string& text) { setStatusText(1, text); });
    frmArchivBrowser->show();
}

void TfrmMain::pomnuArchivBrowserClick() {
    performMenuItem(mnuArchivBrowser);
}

void TfrmMain::bitbtnArchivBrowserClick() {
    performMenuItem(mnuArchivBrowser);
}

}  // namespace sorvinex
