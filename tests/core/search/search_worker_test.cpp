// The search worker's body on a real second thread, handing over to the test's thread the
// way a window's main thread is reached: the worker posts a call and waits until it ran.
#include "core/search/search_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/config/options_store.h"
#include "core/search/catalogue_search.h"
#include "support/temp_dir.h"
#include "support/unreadable_catalogues.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The test's thread plays the main thread: it serves the worker's calls until the worker
// ends.
class TestMainThread final : public MainThreadCall {
public:
    void run(const std::function<void()>& fn) override {
        std::unique_lock lock(m_);
        pending_ = &fn;
        cv_.notify_all();
        cv_.wait(lock, [&] { return pending_ == nullptr; });
    }
    void finish() {
        const std::lock_guard lock(m_);
        finished_ = true;
        cv_.notify_all();
    }
    void serve() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return pending_ != nullptr || finished_; });
            if (!pending_)
                return;
            lock.unlock();
            (*pending_)();
            lock.lock();
            pending_ = nullptr;
            cv_.notify_all();
        }
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    const std::function<void()>* pending_ = nullptr;
    bool finished_ = false;
};

// A window reduced to what the worker's steps change, with the endings of the search
// front-end: every ending clears `searchActive`.
class FakeWindowWorker final : public SearchWorker {
public:
    using SearchWorker::SearchWorker;

    // Window state (main thread).
    bool searchActive = true;
    std::vector<std::string> statusLog;  // the worker's panel 1 texts in order
    // Which ending the front-end was given; its texts are the window's, tested with it.
    enum class Ending { None, Ended, Cancelled } ending = Ending::None;
    std::vector<std::string> shown;
    int endings = 0;
    bool handedOver = false;
    std::vector<std::thread::id> stepThreads;

    // Main thread: at the status hand-over and after each chunk of the results.
    std::function<void()> onStatus;
    std::function<void(std::size_t)> onChunk;
    // Any searching thread: before every catalogue and every tested line; true means Esc
    // is held down.
    std::function<bool()> probe;
    std::atomic<bool> interruption{false};

    void runOn(TestMainThread& main) {
        std::thread t([&] {
            Execute(main);
            main.finish();
        });
        main.serve();
        t.join();
    }

protected:
    void UpdateStatus() override {
        stepThreads.push_back(std::this_thread::get_id());
        statusLog.push_back(FStatusMsg);
        if (onStatus)
            onStatus();
    }
    void UpdateResults() override {
        stepThreads.push_back(std::this_thread::get_id());
        handedOver = true;
        const HandOverResult r = handOverInChunks(
            FResults->size(), CHUNK_SIZE,
            [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i)
                    shown.emplace_back(StripPrefix((*FResults)[i]));
            },
            [&] {
                if (onChunk)
                    onChunk(shown.size());
                return true;
            },
            [&] { return IsCancelled(); });
        if (r.end == HandOverEnd::Cancelled) {
            finishCancelled();
            return;
        }
        ++endings;
        searchActive = false;
        ending = Ending::Ended;
        statusLog.push_back(searchEndedText(summary().skipped));
    }
    void finishCancelled() override {
        stepThreads.push_back(std::this_thread::get_id());
        ++endings;
        searchActive = false;
        ending = Ending::Cancelled;
    }
    bool interruptionRequested() const noexcept override { return interruption.load(); }
    bool escapeKeyDown() const noexcept override { return probe && probe(); }
};

class SearchWorkerTest : public ::testing::Test {
protected:
    TempDir dir;
    TestMainThread main;

    void SetUp() override { OptNachVerzeichnissenSuchen.store(false); }
    void TearDown() override { OptNachVerzeichnissenSuchen.store(false); }

    // A catalogue whose every entry line holds "song", so each one is tested.
    std::string addCatalogue(const std::string& name, const std::string& drive, int songs) {
        std::string text = "[Drive] " + drive + "\r\n[Root] E:\\\r\n\r\n";
        for (int i = 1; i <= songs; ++i)
            text += "[D] Musik\\" + name + " song" + std::to_string(i) + ".mp3\r\n";
        return dir.write(name + ".sorvx", text);
    }
    std::unique_ptr<FakeWindowWorker> worker(const std::string& term = "song",
                                             HitList* results = nullptr) {
        return std::make_unique<FakeWindowWorker>(term, dir.str(), results, false, "*.*");
    }
    void expectEndedOnce(const FakeWindowWorker& w) {
        EXPECT_EQ(w.endings, 1);
        EXPECT_FALSE(w.searchActive);
        for (const std::thread::id id : w.stepThreads)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
};

TEST_F(SearchWorkerTest, ResultLinesFollowTheFileOrderAcrossCatalogues) {
    addCatalogue("a", "E: Eins", 2);
    addCatalogue("b", "F: Zwei", 3);
    addCatalogue("c", "G: Drei", 1);
    dir.write("notes.txt", "[D] song.mp3\r\n");

    // The catalogues come in the order the folder lists them.
    const std::map<std::string, std::vector<std::string>> linesOf = {
        {"a", {"[\"E: Eins\"] a song1.mp3", "[\"E: Eins\"] a song2.mp3"}},
        {"b",
         {"[\"F: Zwei\"] b song1.mp3", "[\"F: Zwei\"] b song2.mp3", "[\"F: Zwei\"] b song3.mp3"}},
        {"c", {"[\"G: Drei\"] c song1.mp3"}}};
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const auto found = linesOf.find(entry.path().stem().string());
        if (found != linesOf.end())
            expected.insert(expected.end(), found->second.begin(), found->second.end());
    }
    ASSERT_EQ(expected.size(), 6u);

    HitList raw;
    auto w = worker("SONG", &raw);
    EXPECT_EQ(w->FSearchTerm, " song ");
    EXPECT_EQ(w->FDataPath.back(), fs::path::preferred_separator);
    w->runOn(main);

    EXPECT_EQ(raw.toStrings(), expected);
    EXPECT_EQ(w->shown, expected);
    EXPECT_TRUE(w->handedOver);
    EXPECT_EQ(w->statusLog, (std::vector<std::string>{"Suche läuft...", "Suche beendet"}));
    EXPECT_EQ(w->ending, FakeWindowWorker::Ending::Ended);
    expectEndedOnce(*w);
}

TEST_F(SearchWorkerTest, EmptyFolderHandsOverNothing) {
    auto w = worker();
    w->runOn(main);
    EXPECT_TRUE(w->handedOver);
    EXPECT_TRUE(w->shown.empty());
    EXPECT_EQ(w->ending, FakeWindowWorker::Ending::Ended);
    EXPECT_EQ(w->statusLog.back(), "Suche beendet");
    expectEndedOnce(*w);
}

enum class CancelPoint { BeforeFirstCatalogue, ThreadInterruption, DuringHandOver };

struct CancelCase {
    const char* name;
    CancelPoint point;
    std::size_t raw;    // hits collected
    std::size_t shown;  // lines in the results view at the end
    std::vector<std::string> status;
    bool handedOver;
};

class SearchWorkerCancel : public SearchWorkerTest,
                           public ::testing::WithParamInterface<CancelCase> {};

// The cancel is requested from the main thread at each point; each way ends once, inactive,
// with the texts of the cancelled ending. A cancel or the Escape key during the scan: the
// side-by-side table below.
TEST_P(SearchWorkerCancel, EndsOnceWithTheCancelledEnding) {
    const CancelCase& c = GetParam();
    addCatalogue("big", "E: Gross", 1000);
    auto w = worker();
    FakeWindowWorker& fw = *w;
    switch (c.point) {
        case CancelPoint::BeforeFirstCatalogue:
            fw.onStatus = [&] { fw.CancelSearch(); };
            break;
        case CancelPoint::ThreadInterruption:
            fw.onStatus = [&] { fw.interruption.store(true); };
            break;
        case CancelPoint::DuringHandOver:
            fw.onChunk = [&](std::size_t shown) {
                if (shown == 400)
                    fw.CancelSearch();
            };
            break;
    }
    fw.runOn(main);

    EXPECT_EQ(fw.shown.size(), c.shown);
    EXPECT_EQ(fw.statusLog, c.status);
    EXPECT_EQ(fw.handedOver, c.handedOver);
    EXPECT_EQ(fw.ending, FakeWindowWorker::Ending::Cancelled);
    expectEndedOnce(fw);
    EXPECT_EQ(fw.FResults->size(), c.raw);
}

const std::string kRunning = "Suche läuft...";

INSTANTIATE_TEST_SUITE_P(
    Points, SearchWorkerCancel,
    ::testing::Values(
        CancelCase{
            "BeforeFirstCatalogue", CancelPoint::BeforeFirstCatalogue, 0, 0, {kRunning}, false},
        CancelCase{"ThreadInterruption", CancelPoint::ThreadInterruption, 0, 0, {kRunning}, false},
        CancelCase{"DuringHandOver", CancelPoint::DuringHandOver, 1000, 400, {kRunning}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- side by side --------------------------------------------------------------------

enum class Stop { None, Vanished, Cancel, Escape };

struct SideBySideCase {
    const char* name;
    unsigned threads;
    bool folderOption;
    Stop stop;
};

class SearchWorkerSideBySide : public SearchWorkerTest,
                               public ::testing::WithParamInterface<SideBySideCase> {
protected:
    // Looks at the Escape key before any catalogue is opened and before every tested line,
    // on every searching thread: the cancels of the table come at this call.
    static constexpr int kStopAtProbe = 700;
};

// Whatever the number of threads, the raw hits, their order and the counts are those of the
// search on one thread over the same listing; after a cancel, those of the search on one
// thread stopped where the worker says it stopped.
TEST_P(SearchWorkerSideBySide, HandsOverTheHitsOfTheSearchOnOneThread) {
    const SideBySideCase& c = GetParam();
    for (int i = 0; i < 12; ++i) {
        std::string text = "[Drive] E: Nr " + std::to_string(i) + "\r\n[Root] E:\\Nr " +
                           std::to_string(i) + "\\\r\n\r\n";
        for (int j = 0; j < 20 + 25 * i; ++j) {
            text += "[V] Musik " + std::to_string(j) + " song live\r\n";
            text += "[D] Musik " + std::to_string(j) + " song live\\song" + std::to_string(j) +
                    ".mp3\r\n[D] Musik " + std::to_string(j) + " song live\\bild.jpg\r\n";
        }
        dir.write("k" + std::to_string(i) + ".sorvx", text);
    }
    const std::string victim = addCatalogue("vanishing", "V: Weg", 30);
    const std::size_t unreadable = test::addUnreadableCatalogues(dir.path());
    fs::create_directory(dir.file("x.sorvx"));
    const std::vector<std::string> listing = enumerateCatalogues(dir.str());
    OptNachVerzeichnissenSuchen.store(c.folderOption);
    const std::atomic<bool> option{c.folderOption};
    const std::atomic<bool> never{false};
    const SearchQuery query("song", false);
    HitList full;
    searchCatalogues(listing, query, {option, never}, full);

    HitList raw;
    auto w = worker("song", &raw);
    FakeWindowWorker& fw = *w;
    fw.setThreads(c.threads);
    std::atomic<int> probes{0};
    std::once_flag vanish;
    fw.probe = [&] {
        if (c.stop == Stop::Vanished)
            std::call_once(vanish, [&] { fs::remove(victim); });
        const int n = ++probes;
        if (c.stop == Stop::Cancel && n == kStopAtProbe)
            fw.CancelSearch();
        return c.stop == Stop::Escape && n >= kStopAtProbe;
    };
    fw.runOn(main);

    const SearchSummary& s = fw.summary();
    std::vector<std::string> searched = listing;
    std::string stoppedPart;
    const bool cancelled = c.stop == Stop::Cancel || c.stop == Stop::Escape;
    if (cancelled) {
        ASSERT_TRUE(s.cancelled);
        // Empty when every catalogue was read to its end before the cancel came.
        const auto in = s.stoppedIn.empty()
                            ? listing.end()
                            : std::find(listing.begin(), listing.end(), s.stoppedIn);
        searched.assign(listing.begin(), in);
        if (in != listing.end())
            stoppedPart = dir.read(fs::path(*in).filename().string()).substr(0, s.stoppedAt);
    }
    HitList expected;
    const SearchSummary one = searchCatalogues(searched, query, {option, never}, expected);
    searchCatalogueBytes(stoppedPart, query, {option, never}, expected);

    EXPECT_EQ(raw.toStrings(), expected.toStrings());
    EXPECT_EQ(s.searched, one.searched);
    EXPECT_EQ(s.skipped, one.skipped);
    std::vector<std::string> stripped;
    for (std::size_t i = 0; i < expected.size(); ++i)
        stripped.emplace_back(StripPrefix(expected[i]));
    if (cancelled) {
        EXPECT_LT(raw.size(), full.size());
        EXPECT_TRUE(fw.shown.empty());
        EXPECT_EQ(fw.ending, FakeWindowWorker::Ending::Cancelled);
        std::vector<std::string> status{"Suche läuft..."};
        if (c.stop == Stop::Escape)
            status.push_back("ESC gedrückt - Suche wird abgebrochen...");
        EXPECT_EQ(fw.statusLog, status);
    } else {
        EXPECT_EQ(one.skipped, unreadable + (c.stop == Stop::Vanished ? 1 : 0));
        if (c.stop == Stop::None) {
            EXPECT_EQ(raw.size(), full.size());
        }
        EXPECT_EQ(fw.shown, stripped);
        EXPECT_EQ(fw.ending, FakeWindowWorker::Ending::Ended);
        EXPECT_EQ(fw.statusLog,
                  (std::vector<std::string>{"Suche läuft...", searchEndedText(one.skipped)}));
    }
    expectEndedOnce(fw);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, SearchWorkerSideBySide,
    ::testing::Values(SideBySideCase{"OneThread", 1, false, Stop::None},
                      SideBySideCase{"TwoThreads", 2, true, Stop::None},
                      SideBySideCase{"SixteenThreads", 16, false, Stop::None},
                      SideBySideCase{"VanishedCatalogue", 2, false, Stop::Vanished},
                      SideBySideCase{"CancelInTheMiddle", 2, false, Stop::Cancel},
                      SideBySideCase{"CancelInTheMiddleSixteenThreads", 16, true, Stop::Cancel},
                      SideBySideCase{"EscapeKeyInTheMiddle", 2, false, Stop::Escape}),
    [](const auto& info) { return std::string(info.param.name); });

// The option is read at every tested line, on whichever thread tests it.
TEST_F(SearchWorkerTest, FolderOptionToggledDuringTheSearchAppliesToLaterLines) {
    addCatalogue("m", "E: Musik", 1000);
    OptNachVerzeichnissenSuchen.store(true);
    auto w = worker();
    FakeWindowWorker& fw = *w;
    std::atomic<int> probes{0};
    fw.probe = [&] {
        if (++probes == 500)
            OptNachVerzeichnissenSuchen.store(false);
        return false;
    };
    fw.runOn(main);

    // Full paths up to some line, names alone from there on, every line once and in order.
    ASSERT_EQ(fw.shown.size(), 1000u);
    std::size_t firstName = 0;
    while (firstName < fw.shown.size() && fw.shown[firstName].find("E:\\") != std::string::npos)
        ++firstName;
    EXPECT_GT(firstName, 0u);
    EXPECT_LT(firstName, 1000u);
    for (std::size_t i = 0; i < fw.shown.size(); ++i) {
        const std::string name = "m song" + std::to_string(i + 1) + ".mp3";
        EXPECT_EQ(fw.shown[i], "[\"E: Musik\"] " + (i < firstName ? "E:\\Musik\\" + name : name));
    }
    expectEndedOnce(fw);
}

TEST(SearchWorkerEndedText, NamesTheSkippedCatalogues) {
    EXPECT_EQ(searchEndedText(0), "Suche beendet");
    EXPECT_EQ(searchEndedText(1), "Suche beendet (1 Archiv übersprungen)");
    EXPECT_EQ(searchEndedText(12), "Suche beendet (12 Archive übersprungen)");
}

struct ChunkCase {
    std::size_t count;
    int cancelAfterChunk;   // 0: never
    int abandonAfterChunk;  // 0: never
    HandOverEnd end;
    std::size_t appended;
    std::vector<std::size_t> pauses;  // lines appended at each pause between chunks
};

class SearchWorkerHandOver : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(SearchWorkerHandOver, AppendsInChunksAndStopsAfterAFullOne) {
    const ChunkCase& c = GetParam();
    std::size_t appended = 0;
    std::vector<std::size_t> pauses;
    bool cancelled = false;
    const HandOverResult r = handOverInChunks(
        c.count, SearchWorker::CHUNK_SIZE,
        [&](std::size_t from, std::size_t to) {
            EXPECT_EQ(from, appended);
            appended = to;
        },
        [&] {
            pauses.push_back(appended);
            const int chunk = static_cast<int>(pauses.size());
            cancelled = cancelled || chunk == c.cancelAfterChunk;
            return chunk != c.abandonAfterChunk;
        },
        [&] { return cancelled; });
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.appended, c.appended);
    EXPECT_EQ(appended, c.appended);
    EXPECT_EQ(pauses, c.pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, SearchWorkerHandOver,
    ::testing::Values(ChunkCase{0, 0, 0, HandOverEnd::Completed, 0, {}},
                      ChunkCase{199, 0, 0, HandOverEnd::Completed, 199, {}},
                      ChunkCase{200, 0, 0, HandOverEnd::Completed, 200, {200}},
                      ChunkCase{401, 0, 0, HandOverEnd::Completed, 401, {200, 400}},
                      // A cancel after the last full chunk still counts.
                      ChunkCase{400, 2, 0, HandOverEnd::Cancelled, 400, {200, 400}},
                      ChunkCase{1000, 2, 0, HandOverEnd::Cancelled, 400, {200, 400}},
                      ChunkCase{1000, 0, 1, HandOverEnd::Abandoned, 200, {200}}));

}  // namespace
}  // namespace sorvinex
