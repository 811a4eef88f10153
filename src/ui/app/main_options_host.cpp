#include "ui/app/main_options_host.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "ui/app/main_window.h"
#include "ui/config/options_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

bool MainOptionsHost::searchFoldersChecked() const {
    return frm_.cbSearchFolders->isChecked();
}

std::optional<OptionsWindowValues> MainOptionsHost::optionsWindowValues() const {
    if (!frm_.frmOptions || !frm_.frmOptions->shownLoaded())
        return std::nullopt;
    return frm_.frmOptions->values();
}

int MainOptionsHost::mainWindowLeft() const {
    return frm_.x();
}
int MainOptionsHost::mainWindowTop() const {
    return frm_.y();
}

std::vector<std::string> MainOptionsHost::searchHistoryItems() const {
    std::vector<std::string> items;
    const QComboBox* box = frm_.coboSearchFile;
    items.reserve(static_cast<size_t>(box->count()));
    for (int i = 0; i < box->count(); ++i)
        items.push_back(fromQ(box->itemText(i)));
    return items;
}

// Replaces the list only: the term being typed stays, and no entry gets picked, which a
// Qt combo box would otherwise do when its first item arrives.
void MainOptionsHost::setSearchHistoryItems(const std::vector<std::string>& items) {
    QComboBox* box = frm_.coboSearchFile;
    const QString typed = box->currentText();
    {
        const QSignalBlocker block(box);
        box->clear();
        for (const std::string& item : items)
            box->addItem(toQ(item));
        box->setCurrentIndex(-1);
        box->setEditText(typed);
    }
}

void MainOptionsHost::setSearchHistoryDropDownCount(int rows) {
    frm_.coboSearchFile->setMaxVisibleItems(std::max(1, rows));
}

void MainOptionsHost::setClearSearchHistoryEnabled(bool enabled) {
    frm_.sbtnClearSearchHistory->setEnabled(enabled);
    frm_.pomClearSearchHistory->setEnabled(enabled);
}

// Nothing shows the backup folder yet.
void MainOptionsHost::showManualBackupPath(const std::string&) {}

// Quietly: the field's own change handler would take it for the user's edit.
void MainOptionsHost::showCatalogueFolder(const std::string& path) {
    if (!frm_.frmOptions)
        return;
    const QSignalBlocker quiet(frm_.frmOptions->lbledtDataPath);
    frm_.frmOptions->lbledtDataPath->setText(toQ(path));
}

void MainOptionsHost::terminateApplication() {
    frm_.requestTermination();
}

}  // namespace sorvinex
