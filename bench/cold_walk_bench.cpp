// The read-in walk with the page cache dropped before every run (a medium just inserted) and
// warm, against `find DIR` and `fdfind -u . DIR` (package fd-find), all cores and -j1, as whole
// processes, output to /dev/null. Every run times each contestant once, in turn, so a pair
// shares the machine's state; the table gives medians and the spread of the pair ratios.
// Dropping the page cache needs root (echo 3 > /proc/sys/vm/drop_caches): without it the
// cold runs are skipped and said so.
//   cold_walk_bench [--runs N] [--threads a,b,...] [--esc] [--files N] [folder...]
// Folders: default /usr and a made tree of --files files (default 2,000,000) in folders of
// about ten entries, made once under /tmp/sorvinex-cold-bench and kept. --threads times the
// walk cold on the first folder with each number of listing threads (to choose the default).
// --esc measures how long the walk takes to end after the stop flag is set during a cold
// read-in of the first folder. The catalogue goes to /dev/shm where there is one (the walk,
// not the disk, is measured), else to the work folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "core/catalogue/folder_walk.h"

namespace {

using namespace sorvinex;
using sorvinex::bench::median;
using sorvinex::bench::millis;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class FlagObserver final : public WalkObserver {
public:
    bool stopRequested() override { return stop.load(std::memory_order_relaxed); }
    void enteringFolder(const std::string&) override {}
    void stoppedBeforeFolder() override {}
    std::atomic<bool> stop{false};
};

bool dropCaches() {
    ::sync();
    std::ofstream f("/proc/sys/vm/drop_caches");
    if (!f)
        return false;
    f << "3\n";
    f.flush();
    return static_cast<bool>(f);
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "cold_walk_bench: failed: %s\n", command.c_str());
}

// Ten entries a folder on average: 200 x 100 x (files / 20,000 folders of files).
std::string ensureTree(const std::string& work, std::size_t files) {
    const std::string root = work + "/tree-" + std::to_string(files);
    const std::string marker = root + ".complete";
    if (fs::exists(marker))
        return root;
    std::printf("making %zu files under %s ...\n", files, root.c_str());
    std::fflush(stdout);
    fs::remove_all(root);
    const std::size_t leaves = std::max<std::size_t>(1, files / 10);
    std::size_t made = 0;
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        const std::string dir = root + "/Ordner " + std::to_string(leaf / 10000) + "/Teil " +
                                std::to_string(leaf / 100 % 100) + "/Blatt " +
                                std::to_string(leaf % 100);
        fs::create_directories(dir);
        for (int f = 0; f < 10 && made < files; ++f, ++made) {
            const std::string p = dir + "/Datei " + std::to_string(f) + ".jpg";
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    std::ofstream(marker) << "ok\n";
    return root;
}

bool detailsOn = true;

double walkOnce(const std::string& folder, const std::string& target, unsigned threads) {
    FlagObserver observer;
    WalkRequest request{folder + "/", target, std::nullopt};
    request.details = detailsOn;
    request.threads = threads;
    WalkOutcome out;
    const double ms = millis([&] { out = writeCatalogue(request, observer); });
    if (out.result != WalkResult::Complete)
        std::fprintf(stderr, "walk of %s: %s\n", folder.c_str(), out.error.c_str());
    return ms;
}

std::string spread(std::vector<double> v) {
    char b[48];
    std::sort(v.begin(), v.end());
    std::snprintf(b, sizeof b, "%.2f-%.2f-%.2f", v.front(), median(v), v.back());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::size_t files = 2000000;
    bool esc = false;
    std::vector<unsigned> threadSweep;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--files" && i + 1 < argc) {
            files = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--esc") {
            esc = true;
        } else if (a == "--threads" && i + 1 < argc) {
            for (const char* p = argv[++i]; *p;) {
                threadSweep.push_back(static_cast<unsigned>(std::strtoul(p, nullptr, 10)));
                p = std::strchr(p, ',');
                p = p ? p + 1 : "";
            }
        } else {
            folders.push_back(a);
        }
    }
    const std::string work = "/tmp/sorvinex-cold-bench";
    fs::create_directories(work);
    if (folders.empty())
        folders = {"/usr", ensureTree(work, files)};
    const std::string target =
        (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : work) + "/cold-bench.sorvx";
    const bool cold = ::geteuid() == 0 && dropCaches();
    if (!cold)
        std::printf(
            "not root (or no /proc/sys/vm/drop_caches): the page cache cannot be "
            "dropped, cold runs skipped\n");
    const bool haveFd = std::system("fdfind --version > /dev/null 2>&1") == 0;
    if (!haveFd)
        std::printf("fdfind: not installed (apt-get install fd-find), left out\n");
    std::printf(
        "%u processors, %u listing threads by default; the machine is shared, so "
        "timings are noisy: pairs run back to back\n",
        std::thread::hardware_concurrency(), walkListingThreads());

    const bool warmSweep = std::getenv("SORVINEX_WARM_SWEEP") != nullptr;
    const bool noDetails = std::getenv("SORVINEX_NO_DETAILS") != nullptr;
    detailsOn = !noDetails;
    if (!threadSweep.empty() && (cold || warmSweep)) {
        std::printf(
            "\ncold walk of %s by listing threads (ms, median of %d; ratio to 1 thread "
            "min-med-max)\n",
            folders[0].c_str(), runs);
        std::vector<std::vector<double>> t(threadSweep.size()), r(threadSweep.size());
        for (int k = 0; k < runs; ++k) {
            double one = 0;
            for (std::size_t j = 0; j < threadSweep.size(); ++j) {
                if (!warmSweep)
                    dropCaches();
                t[j].push_back(walkOnce(folders[0], target, threadSweep[j]));
                if (j == 0)
                    one = t[j].back();
                r[j].push_back(t[j].back() / one);
            }
        }
        for (std::size_t j = 0; j < threadSweep.size(); ++j)
            std::printf("  %2u threads %8.1f ms  %s\n", threadSweep[j], median(t[j]),
                        spread(r[j]).c_str());
    }

    if (esc && cold) {
        std::printf("\nstop during a cold read-in of %s: from the flag to the walk's end\n",
                    folders[0].c_str());
        std::vector<double> waits;
        for (int k = 0; k < runs; ++k) {
            dropCaches();
            FlagObserver observer;
            WalkRequest request{folders[0] + "/", target, std::nullopt};
            request.details = true;
            Clock::time_point stopAt;
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150 + 50 * k));
                stopAt = Clock::now();
                observer.stop.store(true);
            });
            const WalkOutcome out = writeCatalogue(request, observer);
            const auto end = Clock::now();
            stopper.join();
            if (out.result == WalkResult::Stopped)
                waits.push_back(std::chrono::duration<double, std::milli>(end - stopAt).count());
        }
        if (!waits.empty())
            std::printf("  %zu stops: median %.1f ms, max %.1f ms\n", waits.size(), median(waits),
                        *std::max_element(waits.begin(), waits.end()));
        else
            std::printf("  the walk ended before every stop\n");
    }

    for (const std::string& folder : folders) {
        struct Contestant {
            const char* name;
            std::string command;  // empty: the walk in this process
        };
        std::vector<Contestant> all{{"read-in", ""}, {"find", "find '" + folder + "' > /dev/null"}};
        if (haveFd) {
            all.push_back({"fd -u", "fdfind -u . '" + folder + "' > /dev/null"});
            all.push_back({"fd -u -j1", "fdfind -u -j1 . '" + folder + "' > /dev/null"});
        }
        for (const bool dropped : {true, false}) {
            if (dropped && !cold)
                continue;
            std::vector<std::vector<double>> t(all.size());
            if (!dropped)
                walkOnce(folder, target, 0);  // warm
            for (int k = 0; k < runs; ++k) {
                for (std::size_t j = 0; j < all.size(); ++j) {
                    if (dropped)
                        dropCaches();
                    t[j].push_back(all[j].command.empty() ? walkOnce(folder, target, 0)
                                                          : millis([&] { run(all[j].command); }));
                }
            }
            std::printf("\n%s, %s (median ms; read-in / other, min-med-max of the pairs)\n",
                        folder.c_str(), dropped ? "cold" : "warm");
            for (std::size_t j = 0; j < all.size(); ++j) {
                std::vector<double> ratio;
                for (int k = 0; k < runs; ++k)
                    ratio.push_back(t[0][static_cast<std::size_t>(k)] /
                                    t[j][static_cast<std::size_t>(k)]);
                std::printf("  %-10s %8.1f ms  %s\n", all[j].name, median(t[j]),
                            j == 0 ? "" : spread(ratio).c_str());
            }
        }
    }
    fs::remove(target);
    return 0;
}
