/*
 * Runs a search on its own thread and passes status texts and hits to the window on the main
 * thread. run() gives the search body a synchronous call: QueuedCall posts a closure to the main
 * thread's event loop and blocks the worker until it has run or the call is abandoned. The worker
 * stands still while UpdateStatus or UpdateResults reads its data, so these need no lock. windUp
 * ends the pairing, and its order of steps matters.
 */
#include "ui/search/search_thread.h"

#include <QCoreApplication>

#include "core/config/options_store.h"

namespace sorvinex {

void TSearchThread::QueuedCall::run(const std::function<void()>& fn) {
    std::unique_lock lock(mutex_);
    if (abandoned_)
        return;
    // The ticket lets the waiter recognise its own call: the wait below ends once finished_ holds
    // this number.
    const std::uint64_t ticket = ++posted_;
    lock.unlock();
    // The call keeps its own copy of fn: an abandoned worker may be gone when it runs.
    QMetaObject::invokeMethod(
        &target_,
        [this, fn, ticket] {
            // Checked again because abandon() may come between posting and running; fn must not
            // touch the window then.
            if (abandoned())
                return;
            fn();
            const std::lock_guard done(mutex_);
            finished_ = ticket;
            done_.notify_all();
        },
        Qt::QueuedConnection);
    lock.lock();
    done_.wait(lock, [&] { return abandoned_ || finished_ == ticket; });
}

void TSearchThread::QueuedCall::abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    done_.notify_all();
}

bool TSearchThread::QueuedCall::abandoned() {
    const std::lock_guard lock(mutex_);
    return abandoned_;
}

// mainThread_ posts to this QThread object, which lives in the thread that created it, so calls
// run there and not in run().
TSearchThread::TSearchThread(SearchFrontEnd& window, const std::string& SearchTerm,
                             const std::string& DataPath, HitList& Results, bool WholeWordSearch,
                             const std::string& FilterText)
    : QThread(nullptr),
      SearchWorker(SearchTerm, DataPath, &Results, WholeWordSearch, FilterText),
      window_(window),
      mainThread_(*this) {
    setObjectName(QStringLiteral("SearchThread"));
    setStackSize(StackSize);
}

TSearchThread::~TSearchThread() {
    windUp();
}

void TSearchThread::CancelSearch() {
    SearchWorker::CancelSearch();
    requestInterruption();
}

bool TSearchThread::interruptionRequested() const noexcept {
    return isInterruptionRequested();
}

// The worker may be blocked in QueuedCall::run waiting for the main thread, which wait() blocks in
// turn; without abandon() before it, neither would go on.
void TSearchThread::windUp() {
    CancelSearch();
    mainThread_.abandon();
    wait();
    ended_ = true;
}

void TSearchThread::run() {
    Execute(mainThread_);
}

void TSearchThread::UpdateStatus() {
    window_.setStatusText(1, FStatusMsg);
}

void TSearchThread::UpdateResults() {
    const HitList& hits = *FResults;
    inHandOver_ = true;
    const HandOverResult r = handOverInChunks(
        hits.size(), CHUNK_SIZE,
        [&](std::size_t from, std::size_t to) { window_.appendResults(hits, from, to); },
        [&] {
            // User input included: the cancel button and Esc must get through.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return !mainThread_.abandoned();
        },
        [&] { return IsCancelled(); });
    inHandOver_ = false;
    // An abandoned hand-over leaves the window untouched.
    if (r.end == HandOverEnd::Abandoned)
        return;
    if (r.end == HandOverEnd::Cancelled) {
        finishCancelled();
        window_.searchHandOverEnded();
        return;
    }

    window_.applyTypeGroup(hits);
    ended_ = true;
    SearchActive.store(false);
    window_.showSearchIdle();
    const bool shown = window_.resultsShown();
    if (!failure().empty()) {
        // The hits are incomplete; the reason is shown in either view.
        if (shown)
            window_.setStatusText(
                0, "bislang gefundene Dateien: " + std::to_string(window_.resultCount()));
        window_.setStatusText(1, failure());
    } else if (shown) {
        window_.setStatusText(0, "Gefundene Dateien: " + std::to_string(window_.resultCount()));
        window_.setStatusText(1, searchEndedText(summary().skipped));
    }
    window_.searchHandOverEnded();
}

void TSearchThread::finishCancelled() {
    ended_ = true;
    window_.setStatusText(0, "bislang gefundene Dateien: " + std::to_string(window_.resultCount()));
    window_.setStatusText(1, "Die Suche wurde abgebrochen!");
    window_.showSearchIdle();
    SearchActive.store(false);
}

}  // namespace sorvinex
