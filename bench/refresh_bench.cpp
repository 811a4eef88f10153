// Two rewrites of existing catalogues, each against a plain tool on the same data:
//  - the refresh of a catalogue of the read-in benchmark's tree (300,000 files in 30,000
//    folders, made by walk_bench, which is run first when the tree is missing), siblings in
//    the locale's collation, against `find DIR -printf '%P\n' > /dev/null`;
//  - the comment change of a catalogue of 1,000,000 lines against `cp` of that file.
//   refresh_bench [work folder]   (default /tmp/sorvinex-walk-bench)
#include <sys/wait.h>
#include <unistd.h>

#include <QCollator>
#include <QLocale>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_refresh.h"
#include "ui/catalogue/refresh_command.h"

namespace {

using namespace sorvinex;
using sorvinex::bench::median;
using sorvinex::bench::millis;
namespace fs = std::filesystem;

// Times two kinds of catalogue rewrite in turn with plain command-line tools and prints medians
// and ratios. main settles the locale first, because the collators are built from it, then runs
// the refresh part and the comment part, which share only the work folder. The refresh part needs
// the generated tree; it writes one catalogue of it and refreshes that same file over and over
// with three sibling orders. A command, refresh or comment change that fails ends the process with
// status 1, so no ratio comes from a failed run.
constexpr int kRuns = 5;

// Both callbacks do nothing, so the measured time holds no window work.
class QuietHost final : public WalkHost {
public:
    void setStatusText(int, const std::string&) override {}
    void processEvents() override {}
};

class NoWalkObserver final : public WalkObserver {
public:
    bool stopRequested() override { return false; }
    void enteringFolder(const std::string&) override {}
    void stoppedBeforeFolder() override {}
};

void run(const std::string& command) {
    // Any status but 0 ends the benchmark, so a command that broke off early cannot pass as a fast
    // one.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "refresh_bench: failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// The same order with one comparison of two prepared strings per step instead of keys.
LevelSort compareEachTime() {
    // The returned function shares ownership of the collator, which therefore stays alive after
    // this function has returned.
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return [collator](std::span<TFileEntry> entries) {
        std::vector<QString> names;
        names.reserve(entries.size());
        for (const auto& e : entries)
            names.push_back(
                QString::fromUtf8(e.Name.data(), static_cast<qsizetype>(e.Name.size())));
        // Indexes are sorted, not entries: names[i] belongs to entries[i] only as long as the
        // entries stay where they are.
        std::vector<std::uint32_t> order(entries.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = collator->compare(names[a], names[b]);
            // Case-insensitive collation can call two different names equal, such as a and A;
            // CompareFileEntries then decides.
            return c != 0 ? c < 0 : CompareFileEntries(entries[a], entries[b]) < 0;
        });
        // An order of 2, 0, 1 moves entries[2] into sorted[0]. Moving straight within the span
        // would overwrite entries not yet read.
        std::vector<TFileEntry> sorted(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            sorted[i] = std::move(entries[order[i]]);
        std::move(sorted.begin(), sorted.end(), entries.begin());
    };
}

double refreshOnce(const std::string& catalogue, const LevelSort& sort) {
    RefreshState state;
    std::string root;
    // Each refresh starts from a new state, filled here outside the timed part; only ReadAllData
    // is measured.
    if (!refresh::GetDriveInfo(state, catalogue, true, root))
        std::exit(1);
    QuietHost host;
    RefreshOptions options;
    options.sortLevel = sort;
    RefreshResult result{};
    const double ms = millis([&] { result = refresh::ReadAllData(state, root, host, options); });
    if (result != RefreshResult::Refreshed) {
        std::fprintf(stderr, "refresh_bench: refresh failed\n");
        std::exit(1);
    }
    return ms;
}

void benchRefresh(const std::string& work, const std::string& self) {
    const std::string tree = work + "/tree";
    // walk_bench writes this marker after the last file of the tree, so a tree left half made does
    // not count as present.
    if (!fs::exists(work + "/tree.params")) {
        const std::string walkBench = fs::path(self).parent_path().string() + "/walk_bench";
        std::printf("no tree yet: running %s to make it\n", walkBench.c_str());
        // Pushes the message out of the buffer before the child starts, which can take long.
        std::fflush(stdout);
        run("'" + walkBench + "' > /dev/null");
    }
    const std::string catalogue = work + "/refresh.sorvx";
    NoWalkObserver none;
    // The catalogue lies beside the tree folder, not in it, so the walk does not list its own
    // output.
    if (writeCatalogue({tree + "/", catalogue, "Kommentar"}, none).result != WalkResult::Complete) {
        std::fprintf(stderr, "refresh_bench: cannot write %s\n", catalogue.c_str());
        std::exit(1);
    }
    const std::string find = "find '" + tree + "' -printf '%P\\n' > /dev/null";
    run(find);
    refreshOnce(catalogue, localeLevelSort());  // warm

    std::vector<double> keys, compares, byteOrder, finds;
    // Each round runs every variant once, so a slow phase of the machine touches all of them and
    // not just one.
    for (int i = 0; i < kRuns; ++i) {
        keys.push_back(refreshOnce(catalogue, localeLevelSort()));
        compares.push_back(refreshOnce(catalogue, compareEachTime()));
        // The empty LevelSort sets no collation, which gives the byte order row of the table.
        byteOrder.push_back(refreshOnce(catalogue, {}));
        finds.push_back(millis([&] { run(find); }));
    }
    // The find time is the divisor of every ratio: a refresh of 300 ms against a find of 200 ms
    // prints 1.50.
    const double f = median(finds);
    std::printf("refresh of %s (%.1f MB), locale %s\n", tree.c_str(),
                fs::file_size(catalogue) / 1e6, QLocale().name().toUtf8().constData());
    std::printf("  find -printf '%%P\\n' > /dev/null:           %8.1f ms\n", f);
    std::printf("  refresh, collation sort keys (the program): %8.1f ms  ratio %.2f\n",
                median(keys), median(keys) / f);
    std::printf("  refresh, collator compare per step:         %8.1f ms  ratio %.2f\n",
                median(compares), median(compares) / f);
    std::printf("  refresh, read-in byte order:                %8.1f ms  ratio %.2f\n",
                median(byteOrder), median(byteOrder) / f);
    fs::remove(catalogue);
}

void benchComment(const std::string& work) {
    const std::string file = work + "/comment.sorvx";
    {
        // The block closes the stream, so the whole file is written out before the first
        // measurement reads it.
        std::ofstream out(file, std::ios::binary);
        out << "[Drive] /: \r\n[Root] /media/stick/\r\n[K] alt\r\n\r\n";
        // Up to 100 files share a folder: i = 250 gives Ordner 2\Datei 250.jpg.
        for (int i = 2; i < 1000000; ++i)
            out << "[D] Ordner " << i / 100 << "\\Datei " << i << ".jpg\r\n";
    }
    const std::string copy = work + "/comment-copy.sorvx";
    const std::string cp = "cp '" + file + "' '" + copy + "'";
    // The comment change syncs its file before the rename; cp alone leaves it in the cache.
    const std::string cpSync = cp + " && sync '" + copy + "'";
    std::vector<double> comments, cps, cpSyncs;
    for (int i = 0; i < kRuns; ++i) {
        // Even rounds write alt and odd rounds neu, so from the second round on the new comment
        // differs from the one in the file.
        comments.push_back(millis([&] {
            if (!writeDialogComment(file, i % 2 ? "neu" : "alt"))
                std::exit(1);
        }));
        cps.push_back(millis([&] { run(cp); }));
        // Removed outside the timed part, so that the next cp creates its target instead of
        // overwriting an existing file.
        fs::remove(copy);
        cpSyncs.push_back(millis([&] { run(cpSync); }));
        fs::remove(copy);
    }
    const double c = median(cps);
    std::printf("comment change of a catalogue of 1,000,000 lines (%.1f MB)\n",
                fs::file_size(file) / 1e6);
    std::printf("  cp:                          %8.1f ms\n", c);
    std::printf("  cp + sync of the copy:       %8.1f ms\n", median(cpSyncs));
    std::printf("  comment (written and synced): %8.1f ms  ratio to cp %.2f, to cp + sync %.2f\n",
                median(comments), median(comments) / c, median(comments) / median(cpSyncs));
    fs::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : "/tmp/sorvinex-walk-bench";
    fs::create_directories(work);
    // The C locale has no language's collation to measure, so German stands in. This must come
    // before the first QLocale() that builds a collator.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The resolved path of the running binary lets benchRefresh find walk_bench beside it from any
    // current folder.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    benchRefresh(work, self);
    benchComment(work);
    return 0;
}
