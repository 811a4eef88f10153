// Main window: the options window command.
#include <QCheckBox>

#include "core/config/options_store.h"
#include "ui/app/main_window.h"
#include "ui/config/options_window.h"

namespace sorvinex {

// Creates the options window on first use, wires its callbacks to the main window and keeps it for
// later calls. Closing it always re-reads the list, as the folder may have changed.
TfrmOptions& TfrmMain::optionsWindow() {
    if (!frmOptions) {
        frmOptions = std::make_unique<TfrmOptions>(this, this);
        frmOptions->setSearchFoldersChecked = [this](bool on) { cbSearchFolders->setChecked(on); };
        frmOptions->requestEnd = [this] { requestTermination(); };
        frmOptions->releaseInstanceGuard = [this] {
            // Checked at call time, so the member may be set later or stay empty.
            if (releaseInstanceGuard)
                releaseInstanceGuard();
        };
    }
    return *frmOptions;
}

void TfrmMain::mnuOptionsClick() {
    runModal(optionsWindow());
    LoadSORVXFiles(OptPfadDatenbank);
}

}  // namespace sorvinex
