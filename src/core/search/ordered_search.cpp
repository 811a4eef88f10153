#include "core/search/ordered_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace sorvinex {

namespace {

struct Slot {
    HitList hits;
    ScanResult result;
    std::exception_ptr error;  // the search of this catalogue threw
    bool done = false;
};

// The catalogues between the workers and the hand-over: workers take the next one while it
// is few enough ahead of the hand-over, the calling thread takes them in order.
class InOrderSlots {
public:
    InOrderSlots(const std::vector<std::string>& paths, std::size_t ahead)
        : paths_(paths), slots_(paths.size()), ahead_(ahead) {
        spare_.reserve(ahead);
    }

    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    Slot& slot(std::size_t i) { return slots_[i]; }
    std::size_t size() const noexcept { return slots_.size(); }

    // A worker thread: searches catalogues until none is left or the search stops.
    void work(const SearchQuery& query, const SearchControl& inner, const ScanSettings& settings) {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_);
                changed_.wait(lock, [&] {
                    return stop_.load() || next_ >= paths_.size() || next_ < handedOver_ + ahead_;
                });
                if (stop_.load() || next_ >= paths_.size())
                    return;
                i = next_++;
                if (!spare_.empty()) {
                    slots_[i].hits = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Slot& s = slots_[i];
            try {
                s.result = inner.cancelled()
                               ? ScanResult{ScanOutcome::Cancelled, 0}
                               : searchCatalogueFile(paths_[i], query, inner, s.hits, settings);
            } catch (...) {
                s.error = std::current_exception();
            }
            {
                std::lock_guard lock(m_);
                s.done = true;
            }
            changed_.notify_all();
        }
    }

    // The calling thread: waits until catalogue `i` is done or the caller cancels; true
    // when it is done.
    bool waitFor(std::size_t i, const SearchControl& control) {
        std::unique_lock lock(m_);
        // Polled so a cancel is seen even while every worker is deep in a large file.
        while (!slots_[i].done && !control.cancelled())
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        return slots_[i].done;
    }

    // Catalogue `i` is handed over: a worker may go one further ahead, and its list serves
    // a later catalogue. A list's positions, grown again for every catalogue, would take
    // fresh memory each time.
    void handedOver(std::size_t i) {
        HitList& hits = slots_[i].hits;
        hits.clear();
        {
            std::lock_guard lock(m_);
            handedOver_ = i + 1;
            if (spare_.size() < ahead_)  // within the reserved room: never throws
                spare_.push_back(std::move(hits));
        }
        changed_.notify_all();
    }

    void halt() {
        {
            std::lock_guard lock(m_);
            stop_.store(true);
        }
        changed_.notify_all();
    }

private:
    const std::vector<std::string>& paths_;
    std::vector<Slot> slots_;
    const std::size_t ahead_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t handedOver_ = 0;
    std::vector<HitList> spare_;  // emptied lists of catalogues handed over
};

// After a cancel, with every thread gone: the catalogues from `i` on that were read to their
// end, in order, then the hits of the first that was stopped in a line. Returns the index
// of the first catalogue not handed over whole.
std::size_t handOverStopped(InOrderSlots& slots, std::size_t i, const TakeCatalogueHits& take,
                            const TakeStoppedHits& takeStopped, SearchSummary& summary) {
    for (; i < slots.size(); ++i) {
        Slot& s = slots.slot(i);
        if (!s.done || s.error)
            return i;
        if (s.result.outcome == ScanOutcome::Cancelled) {
            summary.stoppedAt = s.result.stoppedAt;
            takeStopped(s.hits);
            return i;
        }
        if (s.result.outcome == ScanOutcome::Unreadable) {
            ++summary.skipped;
        } else {
            ++summary.searched;
            if (!take(s.hits))
                return i + 1;
        }
    }
    return i;
}

}  // namespace

SearchSummary searchCataloguesInOrder(const std::vector<std::string>& paths,
                                      const SearchQuery& query, const SearchControl& control,
                                      const TakeCatalogueHits& take, unsigned threads,
                                      const ScanSettings& settings,
                                      const TakeStoppedHits& takeStopped) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, paths.size()));

    // A few catalogues ahead keep every thread busy while the caller writes; more would
    // only hold hits in memory when the caller is slow (a pager).
    InOrderSlots slots(paths, std::size_t{2} * std::max(1u, threads));
    // The workers stop on the caller's cancel and on ours (a refused hand-over).
    auto stopped = [&control, &slots]() noexcept {
        return slots.stopRequested() || control.cancelled();
    };
    const SearchControl inner{control.folderOption, FlagRef(stopped)};

    std::vector<std::thread> pool;
    // Every way out, an exception included, stops and joins the threads first.
    struct Joiner {
        InOrderSlots& slots;
        std::vector<std::thread>& pool;
        void join() {
            slots.halt();
            for (std::thread& t : pool) {
                if (t.joinable())
                    t.join();
            }
        }
        ~Joiner() { join(); }
    } joiner{slots, pool};
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] { slots.work(query, inner, settings); });

    SearchSummary summary;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Slot& s = slots.slot(i);
        const bool done = slots.waitFor(i, control);
        if (done && s.error) {
            joiner.join();
            std::rethrow_exception(s.error);
        }
        if (!done || (s.result.outcome == ScanOutcome::Cancelled) || control.cancelled()) {
            summary.cancelled = true;
            joiner.join();
            if (takeStopped)
                i = handOverStopped(slots, i, take, takeStopped, summary);
            summary.stoppedIn = i < paths.size() ? paths[i] : std::string();
            break;
        }
        if (s.result.outcome == ScanOutcome::Unreadable) {
            ++summary.skipped;
        } else {
            ++summary.searched;
            if (!take(s.hits))
                break;
        }
        slots.handedOver(i);
    }
    joiner.join();
    return summary;
}

}  // namespace sorvinex
