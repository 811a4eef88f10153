// The search worker thread inside the main window: creation, its endings, cancelling at
// each point, bad catalogues, and winding up a worker the window no longer waits for.
#include "ui/search/search_thread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <new>
#include <random>

#include "core/catalogue/catalogue_format.h"
#include "support/search_window.h"
#include "support/unreadable_catalogues.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::SearchWindowTest;

// Runs the search worker against small catalogues and checks what reaches the window, the shared
// flag SearchActive and the raw hits after each kind of ending. The worker passes its hits on
// through the thread of the window, so a test has to keep processing events while it waits. Some
// tests construct a worker themselves and first set the caption and flag of a running search;
// others click the button and let the window own the worker. Cancelling and leftover workers are
// timed by rows arriving in the model or by not processing events at all.
class SearchThreadTest : public SearchWindowTest {
protected:
    // Runs the window's events until `worker` has ended.
    static void serveUntilFinished(TSearchThread& worker) {
        // Blocking on the thread here would leave both sides waiting, as the worker's hand-overs
        // need this loop. The short sleep keeps the loop from spinning while nothing arrives.
        while (!worker.isFinished()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }
};

TEST_F(SearchThreadTest, IsCreatedSuspendedWithTheSearchSettings) {
    open();
    TSearchThread worker(*window, "Mein Song", catalogues, window->slRohTreffer, true, ".mp3");
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.isFinished());
    // 4194304 bytes are 4 MiB.
    EXPECT_EQ(worker.stackSize(), 4194304u);
    // The term is kept in lower case with a space on either side, and the data path below gains a
    // closing separator.
    EXPECT_EQ(worker.FSearchTerm, " mein song ");
    EXPECT_EQ(worker.FDataPath, catalogues + static_cast<char>(fs::path::preferred_separator));
    EXPECT_TRUE(worker.FWholeWordSearch);
    EXPECT_EQ(worker.FFilterText, ".mp3");
    EXPECT_FALSE(worker.IsCancelled());
    // A cancel is remembered even before the thread has been started.
    worker.CancelSearch();
    EXPECT_TRUE(worker.IsCancelled());
}

// The normal ending restores the button and the flag in either view, but writes the panels
// only while the results are shown.
TEST_F(SearchThreadTest, NormalEndingWritesThePanelsOnlyWhileTheResultsAreShown) {
    addCatalogue("Musik", songs(3));
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        open();
        window->memSearchResults->setVisible(shown);
        // Marker texts: if one is still there at the end, the worker did not write that panel.
        window->setStatusText(0, "vorher 0");
        window->setStatusText(1, "vorher 1");
        // The worker is started directly here, so the test itself sets the caption and flag whose
        // reset it checks afterwards.
        window->bitbtnSearch->setText(toQ("Ab&brechen"));
        SearchActive.store(true);

        TSearchThread worker(*window, "song", catalogues, window->slRohTreffer, false, "*.*");
        worker.start();
        serveUntilFinished(worker);

        EXPECT_FALSE(SearchActive.load());
        EXPECT_EQ(caption(), "Datei&suche");
        // The rows arrive in the model even while the list is hidden.
        EXPECT_EQ(window->searchResultsModel->rowCount(), 3);
        EXPECT_EQ(window->statusText(0), shown ? "Gefundene Dateien: 3" : "vorher 0");
        // With the list hidden the text from the start of the search stays, so only the closing
        // texts depend on visibility.
        EXPECT_EQ(window->statusText(1), shown ? "Suche beendet" : "Suche läuft...");
        EXPECT_TRUE(worker.ended());
    }
}

// A view that records what the worker shows in it.
class RecordingView final : public SearchFrontEnd {
public:
    std::string status[2];
    std::size_t appended = 0;
    int idle = 0;
    int handOversEnded = 0;
    int typeGroupPasses = 0;

    void setStatusText(int panel, const std::string& text) override { status[panel] = text; }
    // Adds up the ranges instead of storing lines. The range excludes its end, so 0 to 3 counts as
    // 3, and resultCount() reports the same total back.
    void appendResults(const HitList&, std::size_t from, std::size_t to) override {
        appended += to - from;
    }
    int resultCount() const override { return static_cast<int>(appended); }
    bool resultsShown() const override { return true; }
    void applyTypeGroup(const HitList&) override { ++typeGroupPasses; }
    void showSearchIdle() override { ++idle; }
    void searchHandOverEnded() override { ++handOversEnded; }
};

// No window is opened in this test; the worker gets only the interface and a hit list of its own.
// One idle call and one ended hand-over show that the ending runs once.
TEST_F(SearchThreadTest, ShowsItsSearchOnlyThroughTheView) {
    addCatalogue("Musik", songs(3));
    RecordingView view;
    HitList hits;
    SearchActive.store(true);

    TSearchThread worker(view, "song", catalogues, hits, false, "*.*");
    worker.start();
    serveUntilFinished(worker);

    EXPECT_EQ(view.appended, 3u);
    EXPECT_EQ(view.typeGroupPasses, 1);
    EXPECT_EQ(view.idle, 1);
    EXPECT_EQ(view.handOversEnded, 1);
    EXPECT_EQ(view.status[0], "Gefundene Dateien: 3");
    EXPECT_EQ(view.status[1], "Suche beendet");
    EXPECT_FALSE(SearchActive.load());
}

enum class Way { Button, Esc, Enter };
enum class When { BeforeTheScan, DuringTheHandOver };

struct CancelCase {
    const char* name;
    Way way;
    When when;
    int shown;  // lines in the results view at the end
};

class SearchThreadCancel : public SearchThreadTest,
                           public ::testing::WithParamInterface<CancelCase> {};

TEST_P(SearchThreadCancel, EndsWithTheCancelledTexts) {
    const CancelCase& c = GetParam();
    addCatalogue("Gross", songs(1000));
    open();
    window->show();
    type("song");

    std::string panelAfterCancel;
    bool scheduled = false;
    // The panel is read straight after the action, before further events let the worker replace
    // the text with its final one.
    const auto cancel = [&] {
        switch (c.way) {
            case Way::Button:
                window->bitbtnSearch->click();
                break;
            case Way::Esc:
                pressEscInWindow();
                break;
            case Way::Enter:
                pressEnterInSearchBox();
                break;
        }
        panelAfterCancel = window->statusText(1);
    };
    // Start and cancel follow each other without event processing in between, so no line reaches
    // the list.
    if (c.when == When::BeforeTheScan) {
        // The worker cannot pass its first hand-over before the window serves it.
        window->bitbtnSearch->click();
        cancel();
    } else {
        // The row count must land on exactly 600 after some chunk, otherwise the cancel is never
        // scheduled. The flag keeps it from being scheduled twice.
        QObject::connect(window->searchResultsModel, &QAbstractItemModel::rowsInserted,
                         window.get(), [&] {
                             if (!scheduled && window->searchResultsModel->rowCount() == 600) {
                                 scheduled = true;
                                 // Runs in the pass of event processing after that chunk.
                                 QTimer::singleShot(0, window.get(), cancel);
                             }
                         });
        window->bitbtnSearch->click();
    }
    waitForSearchEnd();

    EXPECT_EQ(panelAfterCancel, "Suche wird abgebrochen...");
    // Lines shown before the cancel stay, and the rest of the 1000 hits are not added: 600 in the
    // later case, none in the early one.
    EXPECT_EQ(window->searchResultsModel->rowCount(), c.shown);
    EXPECT_EQ(window->statusText(0), "bislang gefundene Dateien: " + std::to_string(c.shown));
    EXPECT_EQ(window->statusText(1), "Die Suche wurde abgebrochen!");
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());
}

// The last argument turns each case's name into the test's name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    WaysAndPoints, SearchThreadCancel,
    ::testing::Values(CancelCase{"ButtonBeforeTheScan", Way::Button, When::BeforeTheScan, 0},
                      CancelCase{"EscBeforeTheScan", Way::Esc, When::BeforeTheScan, 0},
                      CancelCase{"EnterBeforeTheScan", Way::Enter, When::BeforeTheScan, 0},
                      CancelCase{"ButtonInHandOver", Way::Button, When::DuringTheHandOver, 600},
                      CancelCase{"EscInHandOver", Way::Esc, When::DuringTheHandOver, 600},
                      CancelCase{"EnterInHandOver", Way::Enter, When::DuringTheHandOver, 600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchThreadTest, BadCataloguesDoNotStopTheSearch) {
    addCatalogue("Gut", {"[D] Musik\\song.mp3"});
    // The fixed seed gives the same 65536 bytes in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string noise(1 << 16, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(rng());
    programDir.write("catalogues/Zufall.sorvx", noise);
    // A directory with a catalogue's ending, which is found by name but cannot be read as a file.
    fs::create_directory(fs::path(catalogues) / "x.sorvx");
    const std::size_t skipped = test::addUnreadableCatalogues(fs::path(catalogues));
    // The longest line a catalogue may have, a hit: shown cut short, copied whole. One byte
    // more and the line is skipped.
    const std::size_t hugeBytes = kMaxLineBytes - std::string("[D]  song").size();
    addCatalogue("Riesig", {"[D] " + std::string(hugeBytes, 'a') + " song"});
    addCatalogue("Zu lang", {"[D] " + std::string(hugeBytes + 1, 'a') + " song"});
    open();
    window->cbSearchFolders->setChecked(false);
    searchFor("song");

    const SearchResultsModel& results = *window->searchResultsModel;
    // Two hits, from Gut and Riesig; the line that is one byte too long adds none.
    ASSERT_EQ(results.rowCount(), 2);
    // The order of the catalogues is not relied on; the longer line is the huge one.
    const int huge = results.line(0).size() > results.line(1).size() ? 0 : 1;
    EXPECT_EQ(results.line(1 - huge), "[\"E: Gut\"] song.mp3");
    EXPECT_EQ(results.line(huge).size(), std::string("[\"E: Riesig\"] ").size() + hugeBytes + 5);
    EXPECT_TRUE(results.line(huge).ends_with("a song"));
    const QString shown = results.shownText(huge);
    // The line is plain ASCII, so each byte shown is one QChar, and the one extra is the ellipsis
    // at the cut.
    EXPECT_EQ(static_cast<std::size_t>(shown.size()), SearchResultsModel::kMaxShownBytes + 1);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 2");
    EXPECT_EQ(window->statusText(1), searchEndedText(skipped));
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());
}

TEST_F(SearchThreadTest, ClosingTheWindowWindsUpAWorkerWaitingForIt) {
    addCatalogue("Musik", songs(10));
    open();
    type("song");
    window->bitbtnSearch->click();
    // The worker now waits for its first hand-over, which only the window's events run.
    const QPointer<TSearchThread> worker = window->SearchThread.get();
    // No events are processed between the click and this, so the window's destruction must itself
    // release the waiting worker; otherwise the test would hang here.
    window.reset();
    EXPECT_TRUE(worker.isNull());
}

// The tray restore clears SearchActive while a worker runs; the next click winds that
// worker up, so only the new search fills the raw hits and reaches the window.
TEST_F(SearchThreadTest, ALeftoverWorkerIsWoundUpBeforeTheNextSearch) {
    addCatalogue("Musik", songs(3));
    open();
    type("song");
    window->bitbtnSearch->click();
    const QPointer<TSearchThread> first = window->SearchThread.get();
    SearchActive.store(false);
    // The caption still offers to cancel, yet the next click has to start a search: the cleared
    // flag decides, not the caption.
    ASSERT_EQ(caption(), "Ab&brechen");

    window->bitbtnSearch->click();
    // Already null when the click returns, so the old worker is gone before the new one's results
    // are awaited.
    EXPECT_TRUE(first.isNull());
    waitForSearchEnd();

    // Three and not more: hits left by the first worker would raise this count.
    EXPECT_EQ(window->slRohTreffer.size(), 3u);
    EXPECT_EQ(shownLines().size(), 3u);
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 3");
    EXPECT_EQ(window->statusText(1), "Suche beendet");
    EXPECT_EQ(caption(), "Datei&suche");
}

// A worker that runs out of memory after some hits.
class OutOfMemoryWorker final : public TSearchThread {
public:
    using TSearchThread::TSearchThread;

protected:
    // Replaces the whole search, so the three songs in the catalogue are never read. The 450 hits
    // are in the list before the exception leaves, and the base class has to deal with both.
    SearchSummary searchAll(const SearchControl&) override {
        for (int i = 0; i < 450; ++i)
            FResults->appendResult("E: Musik", "song" + std::to_string(i) + ".mp3");
        throw std::bad_alloc();
    }
};

// Running out of memory is no cancel: the hits so far are shown with the reason.
TEST_F(SearchThreadTest, OutOfMemoryShowsTheHitsSoFarAndTheReason) {
    addCatalogue("Musik", songs(3));
    open();
    window->memSearchResults->show();
    window->bitbtnSearch->setText(toQ("Ab&brechen"));
    SearchActive.store(true);

    OutOfMemoryWorker worker(*window, "song", catalogues, window->slRohTreffer, false, "*.*");
    worker.start();
    serveUntilFinished(worker);

    EXPECT_EQ(window->searchResultsModel->rowCount(), 450);
    EXPECT_EQ(window->searchResultsModel->line(449), "[\"E: Musik\"] song449.mp3");
    // The count is worded as for a cancelled search, but the second panel gives the lack of memory
    // as the reason.
    EXPECT_EQ(window->statusText(0), "bislang gefundene Dateien: 450");
    EXPECT_EQ(window->statusText(1),
              "Zu wenig Arbeitsspeicher - die Suche wurde vorzeitig beendet!");
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());
    EXPECT_TRUE(worker.ended());
}

// The tray restore cleared SearchActive while the worker hands over; a click then stops
// that worker, waits for it and starts the new search.
TEST_F(SearchThreadTest, AClickDuringALeftoverHandOverStartsTheNewSearch) {
    addCatalogue("Gross", songs(1000));
    open();
    window->cbSearchFolders->setChecked(false);
    type("song");
    QPointer<TSearchThread> first;
    bool clicked = false;
    // Waits for 400 of the 1000 rows so that the first search is surely unfinished. The zero timer
    // moves the click out of the model's insert signal.
    QObject::connect(window->searchResultsModel, &QAbstractItemModel::rowsInserted, window.get(),
                     [&] {
                         if (clicked || window->searchResultsModel->rowCount() != 400)
                             return;
                         clicked = true;
                         QTimer::singleShot(0, window.get(), [&] {
                             // Makes sure the click really falls into a hand-over; a failure here
                             // leaves only the lambda, and the checks after the loop still run.
                             ASSERT_TRUE(window->SearchThread->inHandOver());
                             SearchActive.store(false);
                             type("song99");
                             window->bitbtnSearch->click();
                         });
                     });
    window->bitbtnSearch->click();
    // Taken right after the click, before any events run, so it refers to the first worker and not
    // to its successor.
    first = window->SearchThread.get();
    QElapsedTimer clock;
    clock.start();
    // Waits until the old worker is deleted and no search runs. The limit of 60 seconds turns a
    // search that never starts or ends into a failure instead of a hang.
    while (!first.isNull() || window->searchRunning()) {
        ASSERT_LT(clock.elapsed(), 60000) << "the second search did not start and end";
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    waitForSearchEnd();

    ASSERT_TRUE(clicked);
    ASSERT_TRUE(window->SearchThread);
    // The window now owns the second worker, recognised by its term.
    EXPECT_EQ(window->SearchThread->FSearchTerm, " song99 ");
    // song99 and song990 to song999.
    EXPECT_EQ(shownLines().size(), 11u);
    // The raw hits hold only the second search's lines too, so nothing of the 400 or more from the
    // first is left.
    EXPECT_EQ(window->slRohTreffer.size(), 11u);
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 11");
    EXPECT_EQ(window->statusText(1), "Suche beendet");
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());
}

}  // namespace
}  // namespace sorvinex
