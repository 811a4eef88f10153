// Main window: the commands on catalogues: rename and delete from the list, read-in.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/catalogue/catalogue_ops.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/catalogue/rename_dialog.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

void TfrmMain::pomnuRenameFileClick() {
    if (refuseWhileCatalogueWrite())
        return;
    const std::optional<SelectedCatalogue> selected = selectedCatalogue();
    // A catalogue is renamed in the folder that holds it; the list may show another folder
    // than the configured one (changed since it was read). A folder that is gone (the
    // medium removed) leaves nothing to rename: that is said before asking for a name.
    const RenameFolderState folder =
        renameFolderState(selected ? folderOf(selected->path) : OptPfadDatenbank);
    if (folder == RenameFolderState::WriteProtected) {
        dialogs().startDialog(
            "Fehler",
            "Fehler: Das gewählte Datenbankverzeichnis ist schreibgeschützt!\r\nMögliche "
            "Lösungen:\r\n1. Verschieben Sie die Datenbanken.\r\n2. Starten Sie das Programm mit "
            "Administratorrechten.\r\n3. Installieren Sie das Programm in ein anderes Verzeichnis.",
            diError, dbOK);
        return;
    }
    if (!selected) {
        dialogs().startDialog("Fehler", "Bitte eine Datei zum Umbenennen auswählen!", diError,
                              dbOK);
        return;
    }
    if (folder == RenameFolderState::NotFound) {
        dialogs().startDialog("Fehler", renameNotFoundText(fileNameOf(selected->path)), diError,
                              dbOK);
        return;
    }
    OldFileName = selected->path;

    std::string newName;
    {
        TfrmRename rename(*this);
        rename.setCurrentName(selected->caption);
        runModal(rename);
        newName = rename.NewFileName;
    }
    if (newName.empty())
        return;

    const CatalogueOpResult r = renameCatalogue(OldFileName, newName);
    switch (r.status) {
        case CatalogueOpStatus::Identical:
            setStatusText(1, "Keine Änderung! Dateinamen identisch");
            break;
        case CatalogueOpStatus::Done:
            if (QTreeWidgetItem* row = catalogueRow(OldFileName))
                setCatalogueRow(*row, newName, r.newPath);
            setStatusText(1, "Datei erfolgreich umbenannt");
            break;
        case CatalogueOpStatus::Missing:
        case CatalogueOpStatus::Failed:
            dialogs().startDialog("Fehler", r.message, diError, dbOK);
            break;
    }
}

void TfrmMain::pomnuDeleteFileClick() {
    if (refuseWhileCatalogueWrite())
        return;
    const std::optional<SelectedCatalogue> selected = selectedCatalogue();
    if (!selected) {
        dialogs().startDialog("Fehler", "Bitte eine Datei zum Löschen auswählen!", diError, dbOK);
        return;
    }
    if (dialogs().startDialog("Warnung!", deleteQuestionText(selected->caption), diWarning,
                              dbYesNo) != drYes)
        return;

    const CatalogueOpResult r = deleteCatalogue(selected->path);
    if (r.status != CatalogueOpStatus::Done) {
        dialogs().startDialog("Fehler", r.message, diError, dbOK);
        return;
    }
    DebugLog("Aktiv: pomnuDeleteFileClick - Datei gelöscht: " + selected->path);

    // Qt selects the next row when the selected one goes; the commands would then be off
    // for a row that looks selected. No row stays selected, and no row command is on,
    // until the user selects one (by mouse or keyboard).
    delete catalogueRow(selected->path);
    lvDatabases->clearSelection();
    lvDatabases->setCurrentItem(nullptr);
    setRowCommandsEnabled(false);
    // The backup command decides by this count.
    Archive = lvDatabases->topLevelItemCount();
    setStatusText(1, "Datei erfolgreich gelöscht");
    setStatusText(0, "Archive: " + std::to_string(Archive));
    if (lvDatabases->topLevelItemCount() == 0)
        bitbtnReadData->setFocus();
}

// Brings the window back to the catalogue list with an empty search box before the dialog opens.
// The result of the dialog is not looked at, so the list is read again even if the user cancels.
void TfrmMain::bitbtnReadDataClick() {
    if (refuseWhileCatalogueWrite())
        return;
    lvDatabases->show();
    memSearchResults->hide();
    coboSearchFile->setEditText(QString());
    {
        // The scope destroys the dialog before the list is reloaded.
        TfrmReadData readData(this);
        runModal(readData);
    }
    // LoadSORVXFiles also puts the new row count into status panel 0.
    LoadSORVXFiles(OptPfadDatenbank);
}

}  // namespace sorvinex
