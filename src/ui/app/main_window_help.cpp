// Main window: the help, website and info commands of the "?" menu.
#include <QTreeWidget>

#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/app/website.h"
#include "core/catalogue/catalogue_ops.h"
#include "core/config/options_store.h"
#include "ui/app/info_window.h"
#include "ui/app/main_window.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

// Serves the "?" menu's help, website and info commands. Help is tried locally first: a missing
// manual ends with an error box, while one that exists but won't open leads to an offer of the
// online help. The website opens only after a yes.
void TfrmMain::mnuAnleitungClick() {
    const std::string helpFile = helpFilePath(programFolder(), OptInstalled);
    if (!isRegularFile(helpFile)) {
        dialogs().startDialog("Anleitung nicht gefunden", helpMissingText(helpFile), diError, dbOK);
        return;
    }
    if (opener().openPath(helpFile))
        return;
    // The answer is the index into the button list, so 0 is "Ja"; reordering the captions would
    // turn the meaning round.
    if (dialogs().questionDialog("Fehler", kHelpOpenFailedText, MessageIcon::Error,
                                 {"Ja", "Nein"}) == 0)
        opener().openAddress(onlineHelpAddress());
}

void TfrmMain::mnuWebsiteClick() {
    if (dialogs().startDialog("Internetseite aufrufen",
                              websiteMenuQuestion(websiteHost(websiteBaseAddress())),
                              diConfirmation, dbYesNo) == drYes)
        opener().openAddress(startPageAddress());
}

void TfrmMain::menuInfoClick() {
    // The count is the list's as last loaded, after any deletes.
    TfrmInfo info(this, fromQ(windowTitle()), lvDatabases->topLevelItemCount());
    runModal(info);
}

}  // namespace sorvinex
