#pragma once
// The search worker's body, free of any window toolkit: run on the worker thread, it searches
// the catalogues of the catalogue folder side by side on threads of its own, collects their
// hits in listing order on the worker thread and reaches the window only through a
// synchronous call into the main thread. A window layer derives from SearchWorker and
// supplies the steps that run on the main thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/search/catalogue_search.h"
#include "core/search/hit_list.h"
#include "core/search/search_match.h"

namespace sorvinex {

// The hand-over into the main thread.
class MainThreadCall {
public:
    virtual ~MainThreadCall() = default;
    // Runs `fn` on the main thread and returns once it has run, or once the main thread
    // has given up on this worker (then `fn` never runs).
    virtual void run(const std::function<void()>& fn) = 0;
};

class SearchWorker {
public:
    // Result lines handed to the window between two passes of event processing.
    static constexpr std::size_t CHUNK_SIZE = 200;

    // `Results` receives the hits and belongs to the caller; without one the worker keeps
    // its own list.
    SearchWorker(std::string_view SearchTerm, std::string_view DataPath, HitList* Results,
                 bool WholeWordSearch, std::string FilterText);
    virtual ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    // Threads that search catalogues side by side; 0 (the start value): one per processor.
    // Before Execute.
    void setThreads(unsigned threads) noexcept { threads_ = threads; }

    // Any thread, any time.
    void CancelSearch() noexcept;
    bool IsCancelled() const noexcept;

    // The thread body: runs the search on the calling thread.
    void Execute(MainThreadCall& mainThread);

    // Written by the worker before its last hand-over; read it there or after Execute.
    const SearchSummary& summary() const noexcept { return summary_; }
    // Why the search stopped early on its own (no memory left for the hits), empty
    // otherwise. The hits found until then are handed over as usual. Read like summary().
    const std::string& failure() const noexcept { return failure_; }

    // " " + lower-case(term) + " ".
    const std::string FSearchTerm;
    // The catalogue folder with a trailing path delimiter.
    const std::string FDataPath;
    HitList* FResults;
    const bool FWholeWordSearch;
    // The active type group's extension list; the worker does not filter by it.
    const std::string FFilterText;

protected:
    // Main thread, the worker waiting: shows FStatusMsg.
    virtual void UpdateStatus() = 0;
    // Main thread: reports that the Escape key stopped the search.
    void HandleESCAbbruch();
    // Main thread: hands the hits over and ends the search.
    virtual void UpdateResults() = 0;
    // Main thread: the ending of a search cancelled before its hand-over.
    virtual void finishCancelled() = 0;

    // Worker thread: searches every catalogue of FDataPath into FResults, the catalogues
    // side by side on threads of its own and their hits in listing order; a cancel keeps
    // the hits found before the line where the search stopped.
    virtual SearchSummary searchAll(const SearchControl& control);

    // The two below are asked on the worker thread and on the threads it searches with.
    // A stop request of the thread itself, besides FCancelled.
    virtual bool interruptionRequested() const noexcept { return false; }
    // Whether the Escape key is held down, asked before every tested line.
    virtual bool escapeKeyDown() const noexcept;

    std::atomic<bool> FCancelled{false};
    // Set by the worker before it calls UpdateStatus; read there on the main thread.
    std::string FStatusMsg;

private:
    const SearchQuery query_;
    std::unique_ptr<HitList> ownResults_;
    SearchSummary summary_;
    std::string failure_;
    std::atomic<bool> escapePressed_{false};
    unsigned threads_ = 0;
};

// Panel text of a search that ended normally.
std::string searchEndedText(std::size_t skippedCatalogues);
// Panel text of a search that ran out of memory for its hits.
inline constexpr const char* kSearchOutOfMemoryText =
    "Zu wenig Arbeitsspeicher - die Suche wurde vorzeitig beendet!";
// Panel text of a search stopped by any other error.
inline constexpr const char* kSearchFailedText =
    "Fehler bei der Suche - die Suche wurde vorzeitig beendet!";

enum class HandOverEnd { Completed, Cancelled, Abandoned };
struct HandOverResult {
    HandOverEnd end = HandOverEnd::Completed;
    std::size_t appended = 0;
};

// Appends lines [0, count) through `append(from, to)` in chunks of `chunk` lines. After
// every full chunk it runs `between` (event processing; false: the hand-over is abandoned
// and must touch nothing more), then stops when `cancelled` says so.
HandOverResult handOverInChunks(std::size_t count, std::size_t chunk,
                                const std::function<void(std::size_t, std::size_t)>& append,
                                const std::function<bool()>& between,
                                const std::function<bool()>& cancelled);

}  // namespace sorvinex
