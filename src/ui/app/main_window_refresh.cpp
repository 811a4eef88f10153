// Main window: catalogue refresh and comment.
#include <QTimer>
#include <optional>
#include <string>

#include "core/app/dialogs.h"
#include "core/config/options_store.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/comment_dialog.h"
#include "ui/catalogue/refresh_command.h"
#include "ui/kit/flag_scope.h"

namespace sorvinex {

// Keeps catalogue commands from overlapping a running refresh. pomnuRefreshClick holds
// catalogueWriteActive_ while the refresh runs, and refresh or comment requests arriving meanwhile
// get a notice instead. stopCatalogueWrite only raises a flag in refreshState.
bool TfrmMain::refuseWhileCatalogueWrite() {
    if (!catalogueWriteActive_)
        return false;
    dialogs().startDialog("Hinweis",
                          "Bitte warten Sie, bis die Aktualisierung des Archivs beendet ist.",
                          diInfo, dbOK);
    return true;
}

void TfrmMain::stopCatalogueWrite() {
    if (catalogueWriteActive_)
        refreshState.StopLoading = true;
}

void TfrmMain::pomnuRefreshClick() {
    if (refuseWhileCatalogueWrite())
        return;
    std::optional<RefreshTarget> target;
    if (const auto row = selectedCatalogue())
        target = RefreshTarget{row->caption, row->path, row->regularFile};
    {
        // The inner block ends the flag's scope before the list is reloaded.
        FlagScope writing(catalogueWriteActive_);
        runRefreshCommand(*this, refreshState, target);
    }
    LoadSORVXFiles(OptPfadDatenbank);
    if (closeAfterCatalogueWrite_) {
        closeAfterCatalogueWrite_ = false;
        // Carries out a close put off during the refresh, from the event loop once this handler
        // has returned.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfrmMain::pomnuCommentClick() {
    if (refuseWhileCatalogueWrite())
        return;
    // The dialog gets a function rather than a path, so it can ask for the selected row when it
    // needs it.
    TfrmComment comment(
        *this,
        [this]() -> std::optional<std::string> {
            if (const auto row = selectedCatalogue())
                return row->path;
            return std::nullopt;
        },
        this);
    runModal(comment);
}

}  // namespace sorvinex
