// Main window: the catalogue list: filling it, its selection and the row commands'
// states, re-reading it from the menu.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/medium_line.h"
#include "core/config/options_store.h"
#include "core/util/text.h"
#include "ui/app/main_window.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

// Fills the catalogue list from a folder and answers questions about its rows. Loading creates one
// row per file found and stores the name and path as raw bytes in item data beside the shown text;
// the selection and the lookup by path read those bytes back, not the caption. Loading also sets
// Archive, which decides whether searching is offered, and the refresh command reads it
// afterwards.
void TfrmMain::setCatalogueRow(QTreeWidgetItem& row, const std::string& name,
                               const std::string& path) {
    // A name that is not valid UTF-8 keeps its bytes: the commands must find its file.
    row.setText(0, toShownQ(name));
    row.setData(0, RowNameRole, rawBytes(name));
    row.setData(0, RowPathRole, rawBytes(path));
}

std::optional<TfrmMain::SelectedCatalogue> TfrmMain::selectedCatalogue() const {
    QTreeWidgetItem* row = lvDatabases->currentItem();
    // Qt can keep a current item that is not selected, so both are checked; otherwise a command
    // could act on a row that is not highlighted.
    if (!row || !row->isSelected())
        return std::nullopt;
    return SelectedCatalogue{bytesOf(row->data(0, RowNameRole)), bytesOf(row->data(0, RowPathRole)),
                             row->data(0, RowRegularFileRole).toBool()};
}

void TfrmMain::LoadSORVXFiles(const std::string& dir) {
    // Deletes the old items, so a row pointer obtained before a reload must not be used after it.
    lvDatabases->clear();
    const std::vector<CatalogueFileEntry> found = findCatalogueFiles(dir);
    lvDatabases->setEnabled(!found.empty());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (const CatalogueFileEntry& e : found) {
        auto* row = new QTreeWidgetItem();
        // The files' total, from the catalogue's medium line.
        if (const auto medium = e.regularFile ? readMediumInfo(e.path) : std::nullopt;
            medium && medium->bytes)
            row->setText(2, toQ(germanSize(*medium->bytes)));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignTop);
        // Commands act on the file as listed, not on caption + ".sorvx".
        setCatalogueRow(*row, e.name, e.path);
        row->setText(1, e.modified ? toQ(catalogueDateText(*e.modified)) : QString());
        // Kept for selectedCatalogue(), so that a command such as the export can refuse an entry
        // that is not a regular file.
        row->setData(0, RowRegularFileRole, e.regularFile);
        rows.append(row);
    }
    // The items are created without a parent; the list takes ownership of them here.
    lvDatabases->addTopLevelItems(rows);
    Archive = static_cast<int>(rows.size());

    const bool any = Archive > 0;
    bitbtnArchivBrowser->setEnabled(any);
    mnuArchivBrowser->setEnabled(any);
    setHint(coboSearchFile, any ? "Hier den Begriff für die Dateisuche eingeben"
                                : "Keine Archive zum Durchsuchen vorhanden!");
    coboSearchFile->setEnabled(any);
    if (!any)
        setStatusText(1, "Es befinden sich keine Datenbanken im vorgegebenen Verzeichnis!");
    setStatusText(0, "Archive: " + std::to_string(Archive));
}

void TfrmMain::lvDatabasesSelectItem() {
    setRowCommandsEnabled(!lvDatabases->selectedItems().isEmpty());
}

void TfrmMain::setRowCommandsEnabled(unsigned commands, bool enabled) {
    const std::pair<RowCommand, QAction*> rows[] = {{rcRename, pomnuRenameFile},
                                                    {rcRefresh, pomnuRefresh},
                                                    {rcComment, pomnuComment},
                                                    {rcDelete, pomnuDeleteFile}};
    // Only the named bits are touched. With rcRename | rcDelete (1 + 8 = 9), rcComment (4) gives 9
    // & 4 = 0 and its action keeps its state.
    for (const auto& [command, action] : rows) {
        if (commands & command)
            action->setEnabled(enabled);
    }
}

void TfrmMain::mnuRefreshArchivListClick() {
    LoadSORVXFiles(OptPfadDatenbank);
    setStatusText(1, "Archive neu eingelesen");
    if (Archive > 0)
        coboSearchFile->setFocus();
}

QTreeWidgetItem* TfrmMain::catalogueRow(const std::string& path) const {
    // The comparison is byte for byte, so another spelling of the same path finds no row and the
    // result is null.
    const QByteArray p = rawBytes(path);
    for (int i = 0; i < lvDatabases->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvDatabases->topLevelItem(i);
        if (row->data(0, RowPathRole).toByteArray() == p)
            return row;
    }
    return nullptr;
}

}  // namespace sorvinex
