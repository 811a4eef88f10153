// The search front-end of the main window: the search box with its history, the search
// button, the search options, the type filter and the switch between the catalogue list
// and the results.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <numeric>
#include <string_view>
#include <vector>

#include "core/app/dialogs.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "core/search/search_match.h"
#include "core/search/type_filter.h"
#include "core/util/text.h"
#include "ui/app/main_window.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_view.h"
#include "ui/search/search_thread.h"

namespace sorvinex {

namespace {

const char* const kCancelCaption = "Ab&brechen";

// The history entry equal to `text` when A-Z are compared without case, or -1.
int historyIndexOf(const QComboBox& box, const std::string& text) {
    for (int i = 0; i < box.count(); ++i) {
        if (equalsIgnoreAsciiCase(fromQ(box.itemText(i)), text))
            return i;
    }
    return -1;
}

}  // namespace

bool TfrmMain::searchRunning() const {
    return SearchActive.load() || (SearchThread && !SearchThread->ended());
}

void TfrmMain::setSearchCaption(const QString& caption) {
    lblUsedDB->setText(caption);
}

void TfrmMain::setUsedDbCaption(bool results) {
    setSearchCaption(toQ(results ? "Gefundene Dateien:" : kIdleSearchCaption));
    // The caption names the view below it, also for assistive technology.
    lblUsedDB->setBuddy(results ? static_cast<QWidget*>(memSearchResults) : lvDatabases);
    QFont font = lblUsedDB->font();
    font.setBold(results);
    lblUsedDB->setFont(font);
}

void TfrmMain::appendResults(const HitList& hits, std::size_t from, std::size_t to) {
    searchResultsModel->appendSourceLines(hits, from, to);
}

int TfrmMain::resultCount() const {
    return searchResultsModel->rowCount();
}

bool TfrmMain::resultsShown() const {
    return !memSearchResults->isHidden();
}

void TfrmMain::applyTypeGroup(const HitList& hits) {
    if (fcbSearchFile->currentIndex() > 0)
        FilterErgebnisseNachTyp(hits);
}

void TfrmMain::showSearchIdle() {
    bitbtnSearch->setText(toQ(SearchButtonCaption));
}

void TfrmMain::showCatalogueListView() {
    lvDatabases->show();
    setUsedDbCaption(false);
    pnlBackToArchivList->hide();
    setStatusText(0, "Archive: " + std::to_string(lvDatabases->topLevelItemCount()));
    setStatusText(1, "");
}

void TfrmMain::bitbtnSearchClick() {
    if (SearchActive.load()) {
        if (SearchThread)
            SearchThread->CancelSearch();
        setStatusText(1, "Suche wird abgebrochen...");
        return;
    }
    startSearch(fromQ(coboSearchFile->currentText()));
}

void TfrmMain::startSearch(const std::string& term) {
    // An earlier worker still running (the tray restore clears SearchActive) is wound up
    // first, so two workers never fill the raw hits together.
    if (SearchThread && !SearchThread->ended()) {
        if (SearchThread->inHandOver()) {
            // Its hand-over runs further down this call stack and cannot be waited for
            // here: it is stopped now and the search starts when it has returned.
            SearchThread->CancelSearch();
            searchAfterHandOver_ = term;
            setStatusText(1, "Suche wird abgebrochen...");
            return;
        }
        SearchThread->windUp();
    }
    searchAfterHandOver_.reset();

    DebugLog("Aktiv: bitbtnSearchClick - Suche gestartet");
    pnlBackToArchivList->show();
    sptbtnBackToArchivList->show();
    lvDatabases->hide();
    searchResultsModel->clear();
    memSearchResults->show();
    setUsedDbCaption(true);
    setStatusText(0, "Gefundene Dateien: 0");
    setStatusText(1, "Suche läuft...");

    SearchThread.reset();
    SearchThread = std::make_unique<TSearchThread>(
        *this, term, OptPfadDatenbank, slRohTreffer, OptSearchWholeWords.load(),
        GetAktiverFilterWert(kFileTypeFilter, fcbSearchFile->currentIndex()));
    SearchActive.store(true);
    bitbtnSearch->setText(toQ(kCancelCaption));
    SearchThread->start();
}

void TfrmMain::searchHandOverEnded() {
    // The worker's hand-over is still on the stack: the new search starts after it.
    if (searchAfterHandOver_)
        QMetaObject::invokeMethod(this, &TfrmMain::startSearchAfterHandOver, Qt::QueuedConnection);
}

void TfrmMain::startSearchAfterHandOver() {
    if (!searchAfterHandOver_ || SearchActive.load())
        return;
    const std::string term = std::move(*searchAfterHandOver_);
    searchAfterHandOver_.reset();
    // Waits for the stopped worker's thread before the next one starts.
    startSearch(term);
}

void TfrmMain::coboSearchFileKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    key = 0;
    const std::string text = fromQ(coboSearchFile->currentText());
    if (text.empty()) {
        setStatusText(1, "Bitte einen Suchbegriff eingeben");
        return;
    }
    AddNewSearchTerm(text);
    bitbtnSearchClick();
}

void TfrmMain::coboSearchFileChange(const QString& text) {
    const bool any = !text.isEmpty();
    bitbtnSearch->setEnabled(any);
    setHint(bitbtnSearch, any ? "Dateisuche starten" : "Zuerst einen Suchbegriff eingeben");
    pomDeleteActiveEntry->setEnabled(any);
}

void TfrmMain::coboSearchFileEditingDone() {
    const bool history = coboSearchFile->count() > 0;
    sbtnClearSearchHistory->setEnabled(history);
    pomClearSearchHistory->setEnabled(history);
    bitbtnSearch->setEnabled(!coboSearchFile->currentText().isEmpty());
    setHint(bitbtnSearch, "Datei in den Archiven suchen");
}

void TfrmMain::AddNewSearchTerm(const std::string& NewTerm) {
    if (NewTerm.empty() || historyIndexOf(*coboSearchFile, NewTerm) >= 0)
        return;
    // Changing the list must neither pick an entry nor touch the typed text.
    const QString typed = coboSearchFile->currentText();
    const QSignalBlocker block(coboSearchFile);
    const int count = coboSearchFile->count();
    if (count >= OptMaxHistoryEntries && count > 0)
        coboSearchFile->removeItem(count - 1);
    coboSearchFile->insertItem(0, toQ(NewTerm));
    coboSearchFile->setCurrentIndex(-1);
    coboSearchFile->setEditText(typed);
}

void TfrmMain::sbtnClearSearchHistoryClick() {
    if (!askYesNo("Warnung", "Soll die History wirklich gelöscht werden?"))
        return;
    searchResultsModel->clear();
    memSearchResults->hide();
    coboSearchFile->clear();
    coboSearchFile->clearEditText();
    pomClearSearchHistory->setEnabled(false);
    sbtnClearSearchHistory->setEnabled(false);
    sptbtnBackToArchivList->setEnabled(true);
    showCatalogueListView();
}

void TfrmMain::pomClearSearchHistoryClick() {
    sbtnClearSearchHistoryClick();
}

void TfrmMain::pomDeleteActiveEntryClick() {
    int index = coboSearchFile->currentIndex();
    // A picked entry stays selected only while the box still shows it unchanged.
    if (index >= 0 && coboSearchFile->itemText(index) != coboSearchFile->currentText())
        index = -1;
    if (index < 0)
        index = historyIndexOf(*coboSearchFile, fromQ(coboSearchFile->currentText()));
    if (index < 0) {
        dialogs().startDialog("Fehler!", "Es wurde kein Eintrag ausgewählt.", diWarning, dbOK);
        return;
    }
    coboSearchFile->removeItem(index);
    coboSearchFile->setCurrentIndex(-1);
    coboSearchFile->setEditText(QString());
    SaveSearchHistory();
    if (coboSearchFile->count() == 0)
        sbtnClearSearchHistory->setEnabled(false);
}

void TfrmMain::cbWholeWordsChange(bool checked) {
    OptSearchWholeWords.store(checked);
}

// The search worker reads this option while it runs.
void TfrmMain::cbSearchFoldersChange(bool checked) {
    OptNachVerzeichnissenSuchen.store(checked);
}

void TfrmMain::fcbSearchFileChange(int) {
    // The raw hits belong to a running worker until its hand-over, which filters then.
    if (searchRunning() || slRohTreffer.empty())
        return;
    FilterErgebnisseNachTyp(slRohTreffer);
}

void TfrmMain::FilterErgebnisseNachTyp(const HitList& raw) {
    searchResultsModel->clear();
    searchResultsModel->setSourceLines(
        raw, linesPassingFilter(
                 raw, GetAktiverFilterWert(kFileTypeFilter, fcbSearchFile->currentIndex())));
}

void TfrmMain::sptbtnBackToArchivListClick() {
    memSearchResults->hide();
    coboSearchFile->setFocus();
    coboSearchFile->setEditText(QString());
    showCatalogueListView();
}

}  // namespace sorvinex
