/*
 * Runs one search on the worker thread and reports to the main thread through blocking calls.
 * Execute shows a status, empties the result list, lets searchAll fill it and then picks one
 * ending, cancelled or normal. The cancel flag is shared by the main thread, the worker and the
 * searching threads. handOverInChunks stands apart and feeds finished lines onward piece by piece.
 */
#include "core/search/search_worker.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/config/options_store.h"
#include "core/search/ordered_search.h"
#include "core/util/text.h"
#include "platform/key_state.h"

namespace sorvinex {

namespace {

// Keeps the query's own spelling of the term, so the two can never disagree.
std::string spacedTerm(std::string_view typed) {
    return SearchQuery(typed, false).spacedTerm();
}

}  // namespace

SearchWorker::SearchWorker(std::string_view SearchTerm, std::string_view DataPath, HitList* Results,
                           bool WholeWordSearch, std::string FilterText)
    : FSearchTerm(spacedTerm(SearchTerm)),
      FDataPath(withTrailingDelimiter(DataPath)),
      FResults(Results),
      FWholeWordSearch(WholeWordSearch),
      FFilterText(std::move(FilterText)),
      query_(SearchTerm, WholeWordSearch) {
    if (!FResults) {
        ownResults_ = std::make_unique<HitList>();
        FResults = ownResults_.get();
    }
}

SearchWorker::~SearchWorker() = default;

// Returns at once; the search notices at its next poll. Nothing in this class clears the flag, so
// a cancel before Execute also ends that run as cancelled.
void SearchWorker::CancelSearch() noexcept {
    FCancelled.store(true);
}

bool SearchWorker::IsCancelled() const noexcept {
    return FCancelled.load() || interruptionRequested();
}

bool SearchWorker::escapeKeyDown() const noexcept {
    return platform::escapeKeyDown();
}

void SearchWorker::HandleESCAbbruch() {
    FStatusMsg = "ESC gedrückt - Suche wird abgebrochen...";
    UpdateStatus();
}

void SearchWorker::Execute(MainThreadCall& mainThread) {
    FStatusMsg = "Suche läuft...";
    mainThread.run([this] { UpdateStatus(); });
    FResults->clear();

    // Read before every catalogue and every tested line, on every searching thread; the
    // Escape key counts as a cancel.
    auto stop = [this]() noexcept {
        if (IsCancelled())
            return true;
        if (!escapeKeyDown())
            return false;
        escapePressed_.store(true);
        // Makes the key press last: releasing Escape does not resume the search, and the other
        // threads stop without having to see the key down themselves.
        FCancelled.store(true);
        return true;
    };
    // Running out of memory is no cancel by the user: the hits found so far are handed
    // over and the reason is shown instead of the cancelled texts.
    try {
        // Both FlagRefs only point at their sources, so `stop` has to outlive searchAll.
        const SearchControl control{FlagRef(OptNachVerzeichnissenSuchen), FlagRef(stop)};
        // If searchAll throws, nothing is assigned and summary_ keeps its earlier values.
        summary_ = searchAll(control);
    } catch (const std::bad_alloc&) {
        failure_ = kSearchOutOfMemoryText;
    } catch (const std::length_error&) {
        failure_ = kSearchOutOfMemoryText;
    } catch (const std::exception&) {
        failure_ = kSearchFailedText;
    }

    if (escapePressed_.load())
        mainThread.run([this] { HandleESCAbbruch(); });
    // Asked afresh after the search, so a cancel that arrives once the last catalogue is done
    // still takes the cancelled ending, even when failure_ is set.
    if (IsCancelled())
        mainThread.run([this] { finishCancelled(); });
    else
        mainThread.run([this] { UpdateResults(); });
}

// Both callbacks run on the thread that called searchAll, one at a time, so the result list needs
// no lock.
SearchSummary SearchWorker::searchAll(const SearchControl& control) {
    HitList& results = *FResults;
    return searchCataloguesInOrder(
        enumerateCatalogues(FDataPath), query_, control,
        [&results](HitList& hits) {
            results.takeAll(hits);
            return true;
        },
        threads_, {}, [&results](HitList& hits) { results.takeAll(hits); });
}

std::string searchEndedText(std::size_t skippedCatalogues) {
    if (skippedCatalogues == 0)
        return "Suche beendet";
    return "Suche beendet (" + std::to_string(skippedCatalogues) +
           (skippedCatalogues == 1 ? " Archiv" : " Archive") + " übersprungen)";
}

HandOverResult handOverInChunks(std::size_t count, std::size_t chunk,
                                const std::function<void(std::size_t, std::size_t)>& append,
                                const std::function<bool()>& between,
                                const std::function<bool()>& cancelled) {
    HandOverResult r;
    // A chunk of 0 would append nothing and make no progress.
    chunk = std::max<std::size_t>(chunk, 1);
    while (r.appended < count) {
        const std::size_t to = std::min(count, r.appended + chunk);
        append(r.appended, to);
        const bool fullChunk = to - r.appended == chunk;
        r.appended = to;
        // A short chunk is the last one and skips both questions. 450 lines in chunks of 200 ask
        // after 200 and 400; with exactly 400 lines a cancel after the second chunk reports
        // Cancelled although all are appended.
        if (!fullChunk)
            break;
        // Comes before `cancelled` because event processing may be what raises the cancel.
        if (!between()) {
            r.end = HandOverEnd::Abandoned;
            return r;
        }
        if (cancelled()) {
            r.end = HandOverEnd::Cancelled;
            return r;
        }
    }
    return r;
}

}  // namespace sorvinex
