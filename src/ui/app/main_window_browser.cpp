// Main window: the catalogue browser commands.
#include "ui/app/main_window.h"
#include "ui/browser/browser_window.h"

namespace sorvinex {

void TfrmMain::mnuArchivBrowserClick() {
    if (ArchivBrowserActive != 0)
        return;
    ArchivBrowserActive = 1;
    // A window of its own, but a child of this one: it closes when the program ends and
    // never keeps the program running.
    frmArchivBrowser =
        new TfrmArchivBrowser(this, StandardDataPath, [this] { ArchivBrowserActive = 0; });
    frmArchivBrowser->show();
}

void TfrmMain::pomnuArchivBrowserClick() {
    performMenuItem(mnuArchivBrowser);
}

void TfrmMain::bitbtnArchivBrowserClick() {
    performMenuItem(mnuArchivBrowser);
}

}  // namespace sorvinex
