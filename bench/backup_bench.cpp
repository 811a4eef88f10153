// Backup and restore of 100 catalogues (about 600 MB) against `cat` on the same disk in
// the same run, and the peak memory of each, also with one catalogue of 1 GB to show that
// memory does not grow with the file size. Data go to a fresh folder (default: the temp
// folder) that is removed at the end.
//   backup_bench [total MB, default 600] [big catalogue MB, default 1024] [folder] [runs, 3]
// Each line gives the median of the runs and, in brackets, the fastest and the slowest.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/backup/backup_container.h"
#include "core/util/fs_path.h"

namespace {

namespace fs = std::filesystem;
using sorvinex::bench::median;

struct Run {
    double ms = 0;
    long peakKb = 0;
};

// Runs `work` in a child process: its wall time and its own peak memory.
Run inChild(const std::function<bool()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.peakKb = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run failed\n");
        std::exit(1);
    }
    return r;
}

Run shell(const std::string& cmd) {
    return inChild([&] { return std::system(cmd.c_str()) == 0; });
}

// Catalogue-like text: "[D] folder\file name.ext" lines.
void writeCatalogue(const fs::path& p, std::size_t bytes, std::mt19937& rng) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) {
        std::perror(p.c_str());
        std::exit(1);
    }
    std::fputs("[Drive] /: DATEN\r\n[Root] /media/daten/\r\n\r\n", f);
    std::string line;
    std::size_t written = 0;
    while (written < bytes) {
        line = "[D] Fotos\\" + std::to_string(rng() % 3000) + "\\IMG_" + std::to_string(rng()) +
               " Urlaub am Meer.jpg\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
        written += line.size();
    }
    std::fclose(f);
}

void clearFolder(const fs::path& p) {
    fs::remove_all(p);
    fs::create_directories(p);
}

struct Ratios {
    Run ours, cat, catSync;
    double oursMin = 0, oursMax = 0, catSyncMin = 0, catSyncMax = 0;  // the spread of the runs
};

// Median of `runs` alternating runs of ours and of cat (plain and with the output synced,
// as ours flushes its output to the disk).
Ratios measure(int runs, const std::function<Run()>& ours, const std::string& catCmd,
               const std::string& syncTarget, const std::function<void()>& cleanup) {
    std::vector<double> o, c, cs;
    Ratios r;
    for (int i = 0; i < runs; ++i) {
        cleanup();
        const Run a = ours();
        o.push_back(a.ms);
        r.ours.peakKb = std::max(r.ours.peakKb, a.peakKb);
        cleanup();
        const Run b = shell(catCmd);
        c.push_back(b.ms);
        r.cat.peakKb = std::max(r.cat.peakKb, b.peakKb);
        cleanup();
        cs.push_back(shell(catCmd + " && sync " + syncTarget).ms);
    }
    r.ours.ms = median(o);
    r.cat.ms = median(c);
    r.catSync.ms = median(cs);
    r.oursMin = *std::min_element(o.begin(), o.end());
    r.oursMax = *std::max_element(o.begin(), o.end());
    r.catSyncMin = *std::min_element(cs.begin(), cs.end());
    r.catSyncMax = *std::max_element(cs.begin(), cs.end());
    return r;
}

void report(const char* what, const Ratios& r, double mb) {
    std::printf(
        "%-8s ours %7.0f ms [%.0f-%.0f] (%6.0f MB/s, peak %5ld KB) | cat %7.0f ms (peak %5ld KB) "
        "ratio %.2f | cat+sync %7.0f ms [%.0f-%.0f] ratio %.2f\n",
        what, r.ours.ms, r.oursMin, r.oursMax, mb / (r.ours.ms / 1000), r.ours.peakKb, r.cat.ms,
        r.cat.peakKb, r.ours.ms / r.cat.ms, r.catSync.ms, r.catSyncMin, r.catSyncMax,
        r.ours.ms / r.catSync.ms);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sorvinex;
    const std::size_t totalMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;
    const std::size_t bigMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const fs::path base = (argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path()) /
                          ("sorvinex-backup-bench-" + std::to_string(::getpid()));
    const fs::path kat = base / "kat", out = base / "out", restored = base / "restored";
    fs::create_directories(kat);
    fs::create_directories(out);

    // 100 catalogues of varying size, about `totalMb` together.
    std::mt19937 rng(7);
    std::size_t total = 0;
    for (int i = 0; i < 100; ++i) {
        const std::size_t bytes = totalMb * 1000000 / 100 * (50 + rng() % 101) / 100;
        writeCatalogue(kat / ("Archiv " + std::to_string(i) + ".sorvx"), bytes, rng);
        total += fs::file_size(kat / ("Archiv " + std::to_string(i) + ".sorvx"));
    }
    const double mb = total / 1e6;
    std::printf("data: 100 catalogues, %.0f MB in %s\n", mb, base.c_str());
    shell("cat '" + kat.string() + "'/*.sorvx > /dev/null");  // warm the page cache

    const std::string bak = (out / "b.svbak").string();
    const std::string catOut = (out / "cat.out").string();
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;

    const Ratios backup = measure(
        runs, [&] { return inChild([&] { return writeCombinedBackup(kat.string(), bak).ok; }); },
        "cat '" + kat.string() + "'/*.sorvx > '" + catOut + "'", "'" + catOut + "'",
        [&] { clearFolder(out); });
    report("backup", backup, mb);

    // Restore reads the backup and writes every catalogue; cat reads and writes as much.
    if (!writeCombinedBackup(kat.string(), bak).ok)
        return 1;
    const std::string catRestore = (base / "cat-restore.out").string();
    const Ratios restore = measure(
        runs,
        [&] {
            return inChild([&] {
                return restoreCombinedBackup(bak, restored.string()).outcome ==
                       RestoreReport::Outcome::Completed;
            });
        },
        "cat '" + bak + "' > '" + catRestore + "'", "'" + catRestore + "'",
        [&] {
            clearFolder(restored);
            fs::remove(catRestore);
        });
    report("restore", restore, mb);

    // Peak memory with one catalogue of `bigMb`: the same as with small ones.
    clearFolder(kat);
    clearFolder(restored);
    clearFolder(out);
    writeCatalogue(kat / "Gross.sorvx", bigMb * 1000000, rng);
    const Run bigBackup = inChild([&] { return writeCombinedBackup(kat.string(), bak).ok; });
    const Run bigRestore = inChild([&] {
        return restoreCombinedBackup(bak, restored.string()).outcome ==
               RestoreReport::Outcome::Completed;
    });
    std::printf("one %zu MB catalogue: backup %.0f ms peak %ld KB, restore %.0f ms peak %ld KB\n",
                bigMb, bigBackup.ms, bigBackup.peakKb, bigRestore.ms, bigRestore.peakKb);

    fs::remove_all(base);
    return 0;
}
