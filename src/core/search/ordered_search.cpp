#include "core/search/ordered_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sorvinex {

namespace {

struct Slot {
    HitList hits;
    ScanResult result;
    bool done = false;
};

}  // namespace

SearchSummary searchCataloguesInOrder(const std::vector<std::string>& paths,
                                      const SearchQuery& query, const SearchControl& control,
                                      const TakeCatalogueHits& take, unsigned threads,
                                      const ScanSettings& settings) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, paths.size()));

    // The workers stop on the caller's cancel and on ours (a refused hand-over).
    std::atomic<bool> stop{false};
    auto stopped = [&control, &stop]() noexcept {
        return stop.load(std::memory_order_relaxed) || control.cancelled();
    };
    const SearchControl inner{control.folderOption, FlagRef(stopped)};

    // A few catalogues ahead keep every thread busy while the caller writes; more would
    // only hold hits in memory when the caller is slow (a pager).
    const std::size_t ahead = std::size_t{2} * std::max(1u, threads);
    std::vector<Slot> slots(paths.size());
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t handedOver = 0;

    auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m);
                changed.wait(lock, [&] {
                    return stop.load() || next >= paths.size() || next < handedOver + ahead;
                });
                if (stop.load() || next >= paths.size())
                    return;
                i = next++;
            }
            Slot& s = slots[i];
            s.result = inner.cancelled()
                           ? ScanResult{ScanOutcome::Cancelled, 0}
                           : searchCatalogueFile(paths[i], query, inner, s.hits, settings);
            {
                std::lock_guard lock(m);
                s.done = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);

    SearchSummary summary;
    auto halt = [&] {
        {
            std::lock_guard lock(m);
            stop.store(true);
        }
        changed.notify_all();
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Slot& s = slots[i];
        {
            std::unique_lock lock(m);
            // Polled so a cancel is seen even while every worker is deep in a large file.
            while (!s.done && !control.cancelled())
                changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        bool done;
        {
            std::lock_guard lock(m);
            done = s.done;
        }
        if (!done || (s.result.outcome == ScanOutcome::Cancelled) || control.cancelled()) {
            summary.cancelled = true;
            summary.stoppedIn = paths[i];
            summary.stoppedAt = done ? s.result.stoppedAt : 0;
            halt();
            break;
        }
        if (s.result.outcome == ScanOutcome::Unreadable) {
            ++summary.skipped;
        } else {
            ++summary.searched;
            if (!take(s.hits)) {
                halt();
                break;
            }
        }
        s.hits = HitList();  // its memory goes back now, not at the end
        {
            std::lock_guard lock(m);
            handedOver = i + 1;
        }
        changed.notify_all();
    }
    for (std::thread& t : pool)
        t.join();
    return summary;
}

}  // namespace sorvinex
