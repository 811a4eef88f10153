// The window's search over ~10,000,000 entry lines in 100 generated catalogues (~640 MB,
// page cache warm): the search worker as the main window starts it (its own thread, the
// catalogues side by side, the hits handed over on the main thread 200 at a time into a
// window that only counts them), beside the search of the same catalogues on one thread,
// `rg -j2 -F -i -c TERM` (when ripgrep is installed: apt-get install ripgrep) and
// `LC_ALL=C grep -F -i -c TERM` over the same files, as whole processes. Every run times
// each of them once, in turn, so a pair shares the machine's state; the table gives medians
// and the spread of the ratios. The hand-over into the real results view: handover_bench.
//   search_bench [folder] [--kernel auto|avx2|sse2|scalar] [--chunk KiB] [--runs N]
//                [--only TERM] [--whole-words] [--bad-input] [--details]
// --kernel and --chunk apply to the search on one thread and to --bad-input; the window's
// search runs as the program does.
// Terms: qzxj (rare: no hit), konzert and reise (frequent), each with the folder option off
// and on. --only runs just that term and only the window's search (for profiling). The data
// is made once in the folder (default /tmp/sorvinex-search-bench) and reused.
// --details makes (in its own default folder) catalogues with an "[I] " line after every
// entry and a "[Medium] " line, as the read-in writes them with sizes and dates.
// --bad-input instead searches a catalogue with one 100 MB line, one of 100 MB of random
// bytes and one that is only CRs, and reports time and peak memory.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/medium_line.h"
#include "core/config/options_store.h"
#include "core/search/catalogue_search.h"
#include "core/search/type_filter.h"
#include "core/util/fs_path.h"
#include "ui/search/search_front_end.h"
#include "ui/search/search_thread.h"

namespace {

using sorvinex::bench::median;

using namespace sorvinex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;
constexpr std::size_t kEntriesPerFile = 100000;
constexpr const char* kRareTerm = "konzert";  // in ~4 % of the file names

const char* const kTop[] = {"Fotos",      "Musik",   "Dokumente", "Videos", "Projekte",
                            "Backup alt", "E-Books", "Downloads", "Bücher", "Spiele"};
const char* const kMid[] = {"2016",      "2017",       "2018",           "2019",
                            "2020",      "2021",       "Urlaub Italien", "Familie",
                            "Arbeit",    "Sonstiges",  "Schule",         "Größere Dateien",
                            "Übersicht", "Rechnungen", "Archiv"};
const char* const kWords[] = {"Strand", "Abend",   "Essen",   "Garten", "Hochzeit", "Geburtstag",
                              "Reise",  "Bericht", "Entwurf", "final",  "Kopie",    "alt",
                              "neu",    "Mama",    "Papa",    "Oma",    "Brief",    "Rechnung",
                              "Straße", "Übung",   "Lösung",  "live",   "remix",    "Track"};
const char* const kExt[] = {".jpg",  ".JPG", ".mp3", ".pdf",  ".docx", ".mkv",
                            ".flac", ".txt", ".png", ".epub", ".odt",  ".mp4"};
const char* const kJoin[] = {" ", " ", " ", "_", "-"};

std::string fileName(std::mt19937& rng) {
    std::string s;
    if (rng() % 3 == 0) {
        s = "IMG_" + std::to_string(10000 + rng() % 90000);
    } else {
        const int words = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                s += kJoin[rng() % std::size(kJoin)];
            s += kWords[rng() % std::size(kWords)];
        }
        if (rng() % 2)
            s += " " + std::to_string(rng() % 1000);
    }
    if (rng() % 25 == 0)  // the 4 % term, mostly as a whole word, in varying case
        s += rng() % 4 ? " Konzert " + std::to_string(rng() % 100) : "_KONZERT_live";
    return s + kExt[rng() % std::size(kExt)];
}

void writeCatalogue(const std::string& path, int index, bool withDetails) {
    std::mt19937 rng(static_cast<unsigned>(index) + 1);
    std::mt19937 detailRng(static_cast<unsigned>(index) + 1000);  // the names stay the same
    CatalogueWriter w;
    std::string why;
    if (!w.openFile(path, &why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
        std::exit(1);
    }
    w.driveLine("/:", "DATEN" + std::to_string(index));
    w.rootLine(index % 2 ? "/media/daten/Archiv " + std::to_string(index) + "/"
                         : "E:\\Sicherung " + std::to_string(index) + "\\");
    w.commentLine("Benchmark");
    w.emptyLine();
    std::size_t n = 0;
    for (std::size_t folder = 0; n < kEntriesPerFile; ++folder) {
        std::string path = kTop[folder % std::size(kTop)];
        path = childRelativePath(path, kMid[(folder / 7) % std::size(kMid)]);
        if (folder % 3)
            path = childRelativePath(path, "Ordner " + std::to_string(folder));
        path = childRelativePath(path, std::string(kWords[folder % std::size(kWords)]) + " und " +
                                           kWords[(folder / 5) % std::size(kWords)]);
        w.folderLine(path);
        if (withDetails)
            w.infoLine({std::nullopt,
                        1'000'000'000 + static_cast<std::int64_t>(detailRng() % 800'000'000)});
        ++n;
        const std::size_t files = 10 + rng() % 50;
        for (std::size_t f = 0; f < files && n < kEntriesPerFile; ++f, ++n) {
            w.fileLine(childRelativePath(path, fileName(rng)));
            if (withDetails)
                w.infoLine({detailRng() % 50'000'000,
                            1'000'000'000 + static_cast<std::int64_t>(detailRng() % 800'000'000)});
        }
    }
    if (withDetails) {
        MediumInfo medium;
        medium.id = "5e1f0c0d-0000-4000-8000-" + std::to_string(100000000000 + index);
        medium.fs = "ext4";
        medium.size = 1'000'000'000'000;
        medium.free = 12'345'678'901;
        medium.path = "Archiv " + std::to_string(index);
        medium.files = n;
        medium.read = "2026-12-24T18:00:00Z";
        w.mediumLine(medium);
    }
    if (!w.commit(&why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
        std::exit(1);
    }
}

std::vector<std::string> makeData(const fs::path& folder, bool withDetails) {
    fs::create_directories(folder);
    const fs::path done = folder / "complete-v2";
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "katalog-%03d.sorvx", i);
        files.push_back(fromPath(folder / name));
    }
    if (!fs::exists(done)) {
        std::printf("generating %d catalogues in %s ...\n", kFiles, fromPath(folder).c_str());
        for (int i = 0; i < kFiles; ++i)
            writeCatalogue(files[static_cast<std::size_t>(i)], i, withDetails);
        std::ofstream(done) << "ok\n";
    }
    return files;
}

template <class F>
double seconds(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string shellFiles(const std::vector<std::string>& files) {
    std::string s;
    for (const auto& f : files)
        s += " '" + f + "'";
    return s;
}

// Runs the command and sums the numbers after the last ":" of each output line.
long long runCounting(const std::string& cmd) {
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    long long sum = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        const char* colon = std::strrchr(line, ':');
        sum += std::atoll(colon ? colon + 1 : line);
    }
    ::pclose(p);
    return sum;
}

// CPU seconds of this process (all its threads), or of its waited-for children.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakRssMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

ScanKernel parseKernel(const std::string& s) {
    if (s == "avx2")
        return ScanKernel::Avx2;
    if (s == "sse2")
        return ScanKernel::Sse2;
    if (s == "scalar")
        return ScanKernel::Scalar;
    return ScanKernel::Auto;
}

int badInput(const fs::path& folder, const ScanSettings& settings) {
    const fs::path bad = folder / "bad";
    fs::create_directories(bad);
    const std::size_t big = std::size_t{100} << 20;
    if (!fs::exists(bad / "long-line.sorvx")) {
        std::ofstream f(bad / "long-line.sorvx", std::ios::binary);
        f << "[Drive] L: LANG\r\n[Root] L:\\\r\n[D] ";
        const std::string block(1 << 20, 'a');
        for (std::size_t i = 0; i < big >> 20; ++i)
            f << block;
        f << " konzert.mp3\r\n[D] kurz konzert.mp3\r\n";
        std::ofstream r(bad / "random.sorvx", std::ios::binary);
        std::mt19937_64 rng(3);
        std::string chunk(1 << 20, '\0');
        for (std::size_t i = 0; i < big >> 20; ++i) {
            for (std::size_t j = 0; j < chunk.size(); j += 8) {
                const std::uint64_t x = rng();
                std::memcpy(&chunk[j], &x, 8);
            }
            r << chunk;
        }
        std::ofstream c(bad / "cr-only.sorvx", std::ios::binary);
        c << "[Drive] C: X";
        for (int i = 0; i < 100000; ++i)
            c << "\r[D] konzert " << i;
    }
    const std::atomic<bool> off{false};
    for (const bool option : {false, true}) {
        const std::atomic<bool> opt{option};
        HitList hits;
        SearchSummary s;
        const double t = seconds([&] {
            s = searchCatalogues(enumerateCatalogues(fromPath(bad)), SearchQuery(kRareTerm, false),
                                 {opt, off}, hits, settings);
        });
        std::printf(
            "bad input, folder option %s: %.3f s, searched %zu, skipped %zu, hits %zu, "
            "peak RSS %ld MB\n",
            option ? "on " : "off", t, s.searched, s.skipped, hits.size(), peakRssMb());
    }
    return 0;
}

// The main window reduced to what the worker's hand-over does in it: the lines are counted,
// not shown.
class CountingWindow final : public SearchFrontEnd {
public:
    void setStatusText(int, const std::string&) override {}
    void appendResults(const HitList&, std::size_t from, std::size_t to) override {
        shown += to - from;
    }
    int resultCount() const override { return static_cast<int>(shown); }
    bool resultsShown() const override { return true; }
    void applyTypeGroup(const HitList&) override {}
    void showSearchIdle() override {}
    void searchHandOverEnded() override { loop.quit(); }

    std::size_t shown = 0;
    QEventLoop loop;
};

// The worker with the moment its hand-over starts: every hit is in the raw-hit list then.
class TimedWorker final : public TSearchThread {
public:
    using TSearchThread::TSearchThread;
    void UpdateResults() override {
        handOverAt = Clock::now();
        TSearchThread::UpdateResults();
    }
    Clock::time_point handOverAt;
};

// Starts searches the way the main window does: a new worker over the catalogue folder
// with the window's raw-hit list, which lives from search to search.
class WindowSearch {
public:
    explicit WindowSearch(std::string folder) : folder_(std::move(folder)) {}

    struct Times {
        double search = 0;    // start to the hand-over: the raw hits complete
        double handOver = 0;  // the hand-over, 200 lines between passes of event processing
        double cpu = 0;       // CPU time of all threads, start to the end of the hand-over
        std::size_t hits = 0;
    };
    Times run(const std::string& term, bool wholeWords, bool folderOption) {
        OptNachVerzeichnissenSuchen.store(folderOption);
        CountingWindow window;
        SearchActive.store(true);
        const double c0 = cpuSeconds(RUSAGE_SELF);
        const auto t0 = Clock::now();
        TimedWorker worker(window, term, folder_, raw_, wholeWords,
                           GetAktiverFilterWert(kFileTypeFilter, 0));
        worker.start();
        window.loop.exec();
        const auto t1 = Clock::now();
        worker.wait();
        Times t;
        t.cpu = cpuSeconds(RUSAGE_SELF) - c0;
        t.search = std::chrono::duration<double>(worker.handOverAt - t0).count();
        t.handOver = std::chrono::duration<double>(t1 - worker.handOverAt).count();
        t.hits = window.shown;
        return t;
    }

private:
    std::string folder_;
    HitList raw_;
};

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = "/tmp/sorvinex-search-bench";
    ScanSettings settings;
    int runs = 5;
    bool bad = false;
    bool whole = false;
    bool details = false;
    bool folderGiven = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--kernel" && i + 1 < argc)
            settings.kernel = parseKernel(argv[++i]);
        else if (a == "--chunk" && i + 1 < argc)
            settings.chunkBytes = std::size_t{1024} * std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--bad-input")
            bad = true;
        else if (a == "--whole-words")
            whole = true;
        else if (a == "--details")
            details = true;
        else
            folder = a, folderGiven = true;
    }
    if (details && !folderGiven)
        folder = "/tmp/sorvinex-search-bench-details";
    if (bad)
        return badInput(folder, settings);
    QCoreApplication app(argc, argv);

    const std::vector<std::string> files = makeData(folder, details);
    std::uint64_t bytes = 0;
    for (const auto& f : files)
        bytes += fs::file_size(toPath(f));
    const double gb = static_cast<double>(bytes) / 1e9;
    std::printf("%d catalogues, %zu entry lines, %.1f MB\n", kFiles, kFiles * kEntriesPerFile,
                bytes / 1e6);

    const std::string list = shellFiles(files);
    const auto catAll = [&] {
        if (std::system(("cat" + list + " > /dev/null").c_str()) != 0)
            std::fprintf(stderr, "cat failed\n");
    };
    catAll();  // warm the page cache
    std::vector<double> cat;
    for (int r = 0; r < runs && only.empty(); ++r)
        cat.push_back(seconds(catAll));
    if (!cat.empty())
        std::printf("cat:  %7.1f ms  %5.2f GB/s\n\n", median(cat) * 1e3, gb / median(cat));

    const bool haveRg = std::system("rg --version > /dev/null 2>&1") == 0;
    if (!haveRg)
        std::printf("rg: not installed (apt-get install ripgrep), left out\n");
    // Wall times are medians; the ratios are each run's pair, min to max; the last three
    // columns are CPU times (a loaded machine stretches wall times, CPU times much less).
    std::printf("%-8s %-6s %8s %8s %8s %8s %8s %8s %9s %9s %9s %6s %6s %6s\n", "term", "folder",
                "hits", "window", "handover", "1 thread", "rg -j2", "grep", "win/rg", "win/grep",
                "1thr/win", "win", "rg", "grep");
    std::printf("%-8s %-6s %8s %8s %8s %8s %8s %8s %9s %9s %9s %6s %6s %6s\n", "", "", "", "ms",
                "ms", "ms", "ms", "ms", "min-max", "min-max", "min-max", "cpu ms", "cpu ms",
                "cpu ms");
    std::vector<std::string> terms{"qzxj", "konzert", "reise"};
    if (!only.empty())
        terms = {only};
    WindowSearch window(fromPath(folder));
    const std::atomic<bool> never{false};
    for (const std::string& term : terms) {
        const std::string quoted = " -F -i -c '" + term + "'" + list;
        for (const bool option : {false, true}) {
            std::vector<double> win, hand, one, rg, grep, winCpu, rgCpu, grepCpu;
            std::vector<double> winRg, winGrep, oneWin;
            std::size_t hits = 0;
            for (int r = 0; r < runs; ++r) {
                const WindowSearch::Times t = window.run(term, whole, option);
                win.push_back(t.search);
                hand.push_back(t.handOver);
                winCpu.push_back(t.cpu);
                hits = t.hits;
                if (!only.empty())
                    continue;
                const std::atomic<bool> opt{option};
                HitList oneHits;
                one.push_back(seconds([&] {
                    searchCatalogues(files, SearchQuery(term, whole), {opt, never}, oneHits,
                                     settings);
                }));
                if (oneHits.size() != hits) {
                    std::fprintf(stderr, "%s: window %zu hits, one thread %zu\n", term.c_str(),
                                 hits, oneHits.size());
                    return 1;
                }
                oneWin.push_back(one.back() / win.back());
                // popen runs the tool under a shell: the CPU time of both is the children's.
                if (haveRg) {
                    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
                    rg.push_back(
                        seconds([&] { (void)runCounting("rg -j2 --no-config" + quoted); }));
                    rgCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - c0);
                    winRg.push_back(win.back() / rg.back());
                }
                const double c0 = cpuSeconds(RUSAGE_CHILDREN);
                grep.push_back(seconds([&] { (void)runCounting("LC_ALL=C grep" + quoted); }));
                grepCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - c0);
                winGrep.push_back(win.back() / grep.back());
            }
            const auto ms = [](const std::vector<double>& v) {
                return v.empty() ? 0.0 : median(v) * 1e3;
            };
            const auto spread = [](const std::vector<double>& v) {
                char b[32] = "-";
                if (!v.empty())
                    std::snprintf(b, sizeof b, "%.2f-%.2f", *std::min_element(v.begin(), v.end()),
                                  *std::max_element(v.begin(), v.end()));
                return std::string(b);
            };
            std::printf(
                "%-8s %-6s %8zu %8.1f %8.1f %8.1f %8.1f %8.1f %9s %9s %9s %6.0f %6.0f %6.0f\n",
                term.c_str(), option ? "on" : "off", hits, ms(win), ms(hand), ms(one), ms(rg),
                ms(grep), spread(winRg).c_str(), spread(winGrep).c_str(), spread(oneWin).c_str(),
                ms(winCpu), ms(rgCpu), ms(grepCpu));
        }
    }
    std::printf("peak RSS: %ld MB\n", peakRssMb());
    return 0;
}
