#include "core/search/ordered_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/util/fs_path.h"

namespace sorvinex {

namespace {

constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};

// The work of one thread: a whole catalogue, or one range of a large one.
struct Unit {
    std::size_t catalogue;
    std::uint64_t from = 0;
    std::uint64_t to = kNoEnd;
    bool whole() const noexcept { return from == 0 && to == kNoEnd; }
};

struct Slot {
    HitList hits;
    ScanResult result;
    CatalogueRange range;      // a range: where it started and ended, its state
    CatalogueState assumed;    // a later range: the state it was searched from
    std::exception_ptr error;  // the search of this unit threw
    bool done = false;
};

// A catalogue larger than a range goes to the threads in ranges, each cut where its first
// line starts, so that one big catalogue keeps every thread busy like many small ones. Its
// ranges are made a multiple of the threads in number and alike in size: no thread is left
// with the last one alone.
std::vector<Unit> planUnits(const std::vector<std::string>& paths, std::uint64_t rangeBytes,
                            unsigned threads, std::vector<std::size_t>& firstUnit) {
    std::vector<Unit> units;
    units.reserve(paths.size());
    firstUnit.reserve(paths.size() + 1);
    rangeBytes = std::max<std::uint64_t>(rangeBytes, 1);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        firstUnit.push_back(units.size());
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(toPath(paths[i]), ec);
        if (ec || size <= rangeBytes) {
            units.push_back({i});
            continue;
        }
        std::uint64_t n = (size + rangeBytes - 1) / rangeBytes;
        n = (n + threads - 1) / threads * threads;
        const std::uint64_t step = (size + n - 1) / n;
        for (std::uint64_t from = 0; from < size; from += step)
            units.push_back({i, from, from + step < size ? from + step : kNoEnd});
    }
    firstUnit.push_back(units.size());
    return units;
}

// The units between the workers and the hand-over: workers take the next one while it is
// few enough ahead of the hand-over, the calling thread takes them in order.
class InOrderSlots {
public:
    InOrderSlots(const std::vector<std::string>& paths, std::vector<Unit> units, std::size_t ahead)
        : paths_(paths), units_(std::move(units)), slots_(units_.size()), ahead_(ahead) {
        spare_.reserve(ahead);
    }

    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    Slot& slot(std::size_t i) { return slots_[i]; }
    std::size_t size() const noexcept { return slots_.size(); }

    // A worker thread: searches units until none is left or the search stops.
    void work(const SearchQuery& query, const SearchControl& inner, const ScanSettings& settings) {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_);
                changed_.wait(lock, [&] {
                    return stop_.load() || next_ >= units_.size() || next_ < handedOver_ + ahead_;
                });
                if (stop_.load() || next_ >= units_.size())
                    return;
                i = next_++;
                if (!spare_.empty()) {
                    slots_[i].hits = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Slot& s = slots_[i];
            try {
                search(i, query, inner, settings);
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

    // Unit `i` searched from `state` (a later range; the calling thread, when the state it
    // was first searched from proves wrong).
    void search(std::size_t i, const SearchQuery& query, const SearchControl& inner,
                const ScanSettings& settings, const CatalogueState* state = nullptr) {
        Slot& s = slots_[i];
        const Unit& u = units_[i];
        const std::string& path = paths_[u.catalogue];
        if (inner.cancelled()) {
            s.result = {ScanOutcome::Cancelled, 0};
            return;
        }
        if (u.whole()) {
            s.result = searchCatalogueFile(path, query, inner, s.hits, settings);
            return;
        }
        if (state)
            s.assumed = *state;
        else if (u.from > 0)
            s.assumed = catalogueHeaderState(path, settings.rangeBytes);
        s.range = CatalogueRange{u.from, u.to, s.assumed};
        s.result = searchCatalogueRange(path, s.range, query, inner, s.hits, settings);
    }

    // The calling thread: waits until unit `i` is done or the caller cancels; true when it
    // is done.
    bool waitFor(std::size_t i, const SearchControl& control) {
        std::unique_lock lock(m_);
        // Polled so a cancel is seen even while every worker is deep in a large file.
        while (!slots_[i].done && !control.cancelled())
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        return slots_[i].done;
    }

    // Unit `i` is handed over (its hits taken, or gathered in its catalogue's first unit,
    // whose list `keep` keeps for the catalogue): a worker may go one further ahead, and its
    // list serves a later unit. A list's positions, grown again for every unit, would take
    // fresh memory each time.
    void handedOver(std::size_t i, bool keep = false) {
        HitList& hits = slots_[i].hits;
        if (!keep)
            hits.clear();
        {
            std::lock_guard lock(m_);
            handedOver_ = i + 1;
            if (!keep)
                spareList(hits);
        }
        changed_.notify_all();
    }
    // The list kept for a catalogue, once its hits are taken.
    void release(std::size_t i) {
        HitList& hits = slots_[i].hits;
        hits.clear();
        std::lock_guard lock(m_);
        spareList(hits);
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
    const std::vector<Unit> units_;
    std::vector<Slot> slots_;
    const std::size_t ahead_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t handedOver_ = 0;
    std::vector<HitList> spare_;  // emptied lists of units handed over

    void spareList(HitList& hits) noexcept {
        if (spare_.size() < ahead_)  // within the reserved room: never throws
            spare_.push_back(std::move(hits));
    }
};

// A later range searched from another state than the one the range before it left.
bool wrongStart(InOrderSlots& slots, std::size_t first, std::size_t u) {
    return u > first && slots.slot(u).assumed != slots.slot(u - 1).range.state;
}

// A range in which no line starts lies inside the last line of the range before it and can
// only tell how far it read into that line: it ends where the range before it ends. Ranges
// are taken in order, so that end is already after a line.
void endAfterALine(InOrderSlots& slots, std::size_t first, std::size_t u) {
    if (u > first) {
        CatalogueRange& r = slots.slot(u).range;
        r.end = std::max(r.end, slots.slot(u - 1).range.end);
    }
}

// After a cancel, with every thread gone: from unit `u` of catalogue `c` on (the units of
// `c` before it are in its first unit's list, and `unreadable` tells whether one of them
// could not be read), the catalogues that were read to their end, in order, then
// the hits before the line where the first that was not stopped. Returns the index of the
// first catalogue not handed over whole.
std::size_t handOverStopped(InOrderSlots& slots, const std::vector<std::size_t>& firstUnit,
                            std::size_t c, std::size_t u, bool unreadable,
                            const TakeCatalogueHits& take, const TakeStoppedHits& takeStopped,
                            SearchSummary& summary) {
    for (; c + 1 < firstUnit.size(); ++c, u = firstUnit[c], unreadable = false) {
        const std::size_t first = firstUnit[c];
        HitList& into = slots.slot(first).hits;
        for (; u < firstUnit[c + 1] && !unreadable; ++u) {
            Slot& s = slots.slot(u);
            if (!s.done || s.error || wrongStart(slots, first, u)) {
                if (u == first)
                    return c;
                summary.stoppedAt = slots.slot(u - 1).range.end;
                takeStopped(into);
                return c;
            }
            if (s.result.outcome == ScanOutcome::Cancelled) {
                // A range stopped before it found its first line stopped where it starts.
                summary.stoppedAt = u == first
                                        ? s.result.stoppedAt
                                        : std::max(s.result.stoppedAt, slots.slot(u - 1).range.end);
                if (u != first)
                    into.takeAll(s.hits);
                takeStopped(into);
                return c;
            }
            unreadable = s.result.outcome == ScanOutcome::Unreadable;
            endAfterALine(slots, first, u);
            if (u != first && !unreadable)
                into.takeAll(s.hits);
        }
        if (unreadable) {
            ++summary.skipped;
        } else {
            ++summary.searched;
            if (!take(into))
                return c + 1;
        }
    }
    return c;
}

}  // namespace

SearchSummary searchCataloguesInOrder(const std::vector<std::string>& paths,
                                      const SearchQuery& query, const SearchControl& control,
                                      const TakeCatalogueHits& take, unsigned threads,
                                      const ScanSettings& settings,
                                      const TakeStoppedHits& takeStopped) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::size_t> firstUnit;
    std::vector<Unit> units = threads > 1
                                  ? planUnits(paths, settings.rangeBytes, threads, firstUnit)
                                  : std::vector<Unit>{};
    if (threads <= 1) {
        // One thread searches each catalogue whole: ranges would only read ahead twice.
        for (std::size_t i = 0; i < paths.size(); ++i) {
            firstUnit.push_back(i);
            units.push_back({i});
        }
        firstUnit.push_back(paths.size());
    }
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, units.size()));

    // A few units ahead keep every thread busy while the caller writes; more would only
    // hold hits in memory when the caller is slow (a pager).
    InOrderSlots slots(paths, std::move(units), std::size_t{2} * std::max(1u, threads));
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
    for (std::size_t c = 0; c < paths.size(); ++c) {
        const std::size_t first = firstUnit[c];
        HitList& into = slots.slot(first).hits;
        bool unreadable = false;
        bool stop = false;
        std::size_t u = first;
        for (; u < firstUnit[c + 1]; ++u) {
            Slot& s = slots.slot(u);
            bool done = slots.waitFor(u, control);
            if (done && s.error) {
                joiner.join();
                std::rethrow_exception(s.error);
            }
            // Drive or root lines in the middle of a catalogue: the range after them is
            // searched again from the state they leave.
            if (done && !unreadable && s.result.outcome == ScanOutcome::Completed &&
                wrongStart(slots, first, u)) {
                const CatalogueState state = slots.slot(u - 1).range.state;
                s.hits.clear();
                slots.search(u, query, inner, settings, &state);
            }
            if (!done || (s.result.outcome == ScanOutcome::Cancelled) || control.cancelled()) {
                stop = true;
                break;
            }
            // Every unit of a catalogue that could not be read to its end is waited for and
            // dropped.
            unreadable = unreadable || s.result.outcome == ScanOutcome::Unreadable;
            endAfterALine(slots, first, u);
            if (u != first && !unreadable)
                into.takeAll(s.hits);
            slots.handedOver(u, u == first);
        }
        if (stop) {
            summary.cancelled = true;
            joiner.join();
            if (takeStopped)
                c = handOverStopped(slots, firstUnit, c, u, unreadable, take, takeStopped, summary);
            summary.stoppedIn = c < paths.size() ? paths[c] : std::string();
            break;
        }
        if (unreadable) {
            ++summary.skipped;
        } else {
            ++summary.searched;
            if (!take(into))
                break;
        }
        slots.release(first);
    }
    joiner.join();
    return summary;
}

}  // namespace sorvinex
