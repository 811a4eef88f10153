// Reads a generated catalogue of 1,000,000 entries the way the search does (drive, root,
// every entry made absolute) and compares the time with `cat FILE > /dev/null`.
//   catalogue_read_bench [entries] [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"

namespace {

using sorvinex::bench::median;
using sorvinex::bench::millis;

using namespace sorvinex;
using Clock = std::chrono::steady_clock;

// A photo/music/document tree: folders of 3 levels with 5..60 files each.
std::size_t writeCatalogue(const std::string& path, std::size_t entries) {
    // The sizes of the three tables, 8, 10 and 10, appear as plain numbers in the index
    // calculations below and have to be changed together with them.
    static const char* const top[] = {"Fotos",    "Musik",      "Dokumente", "Videos",
                                      "Projekte", "Backup alt", "E-Books",   "Downloads"};
    static const char* const mid[] = {"2017",     "2018",           "2019",    "2020",
                                      "2021",     "Urlaub Italien", "Familie", "Arbeit",
                                      "Konzerte", "Sonstiges"};
    static const char* const ext[] = {".jpg", ".JPG",  ".mp3", ".pdf", ".docx",
                                      ".mkv", ".flac", ".txt", ".png", ".epub"};
    // The fixed seed gives the same catalogue for the same number of entries, so runs can be
    // compared.
    std::mt19937 rng(42);
    CatalogueWriter w;
    std::string why;
    if (!w.openFile(path, &why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
        std::exit(1);
    }
    // The header comes first: drive, root, comment and an empty line, then the entries. None of
    // these lines counts towards n.
    w.driveLine("/:", "DATEN");
    w.rootLine("/media/daten/Archiv/");
    w.commentLine("Benchmark");
    w.emptyLine();
    std::size_t n = 0;
    for (std::size_t folder = 0; n < entries; ++folder) {
        // The upper names change with every folder, the middle ones with every eighth. Folder 13
        // gives "Backup alt", "2018" and "Ordner 13". The pairs repeat after 80 folders, but the
        // number in the last part keeps each path unique.
        const std::string a = top[folder % 8];
        const std::string b = childRelativePath(a, mid[(folder / 8) % 10]);
        const std::string c = childRelativePath(b, "Ordner " + std::to_string(folder));
        w.folderLine(c);
        ++n;
        const std::size_t files = 5 + rng() % 56;
        // Folder and file lines both count, and the limit is checked before each file, so the last
        // folder is cut short and n ends exactly at `entries`.
        for (std::size_t f = 0; f < files && n < entries; ++f, ++n) {
            w.fileLine(childRelativePath(
                c, "IMG_" + std::to_string(rng() % 100000) + " mein_song-live" + ext[rng() % 10]));
        }
    }
    // Writing is finished only here, so the result is checked before the file is used.
    if (!w.commit(&why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why.c_str());
        std::exit(1);
    }
    return n;
}

// Results that depend on all the work done, so that building the paths cannot be optimised away.
// main checks `entries` and prints all three.
struct Counts {
    std::size_t entries = 0;
    std::size_t pathBytes = 0;
    std::size_t driveAndRoot = 0;
};

Counts readLikeTheSearch(const std::string& path) {
    Counts c;
    LineReader lines;
    if (!lines.openFile(path))
        std::exit(1);
    CatalogueSearchReader r(lines);
    while (r.next()) {
        if (r.kind() == LineKind::Folder || r.kind() == LineKind::File) {
            ++c.entries;
            // The absolute path is built for each entry because this is part of the cost being
            // measured; only its length is kept.
            c.pathBytes += r.absolutePath().size();
        }
    }
    // Taken after the loop, when the drive and root lines have been read.
    c.driveAndRoot = r.drive().size() + r.root().size();
    return c;
}

// Only splitting and classifying the lines, without building paths.
std::size_t classifyOnly(const std::string& path) {
    std::size_t entries = 0;
    LineReader lines;
    if (!lines.openFile(path))
        std::exit(1);
    std::string_view line;
    while (lines.next(line)) {
        const LineKind k = classifyForSearch(line).kind;
        // The comparison adds 1 or 0. It counts the same two kinds as readLikeTheSearch, so both
        // totals must agree.
        entries += k == LineKind::Folder || k == LineKind::File;
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const std::string path = fromPath(folder / "sorvinex-bench.sorvx");

    const std::size_t written = writeCatalogue(path, entries);
    const auto size = std::filesystem::file_size(toPath(path));
    std::printf("catalogue: %zu entries, %.1f MB, %s\n", written, size / 1e6, path.c_str());

    // Its counts also serve as the reference for the check after the timed runs.
    const Counts warm = readLikeTheSearch(path);  // also warms the page cache
    const std::string cat = "cat '" + path + "' > /dev/null";
    if (std::system(cat.c_str()) != 0)
        std::fprintf(stderr, "cat failed\n");

    constexpr int kRuns = 5;
    std::vector<double> reader, linesOnly, catTimes;
    Counts last;
    std::size_t classified = 0;
    // The three measurements alternate within each round, so a slow phase of the machine affects
    // all of them.
    for (int i = 0; i < kRuns; ++i) {
        reader.push_back(millis([&] { last = readLikeTheSearch(path); }));
        linesOnly.push_back(millis([&] { classified = classifyOnly(path); }));
        catTimes.push_back(millis([&] {
            if (std::system(cat.c_str()) != 0)
                std::fprintf(stderr, "cat failed: %s\n", cat.c_str());
        }));
    }
    // Times are printed only if both readers found every entry written; a reader that skipped
    // lines would look too fast.
    if (last.entries != warm.entries || last.entries != written || classified != written) {
        std::fprintf(stderr, "read %zu entries, wrote %zu\n", last.entries, written);
        return 1;
    }
    const double r = median(reader);
    const double c = median(catTimes);
    std::printf("search reader: %.1f ms (median of %d; %zu entries, %zu path bytes, %zu)\n", r,
                kRuns, last.entries, last.pathBytes, last.driveAndRoot);
    std::printf("lines only:    %.1f ms (split and classified, no paths built)\n",
                median(linesOnly));
    std::printf("cat:           %.1f ms (median of %d, includes starting the shell)\n", c, kRuns);
    // Above 1 means slower than cat: 120 ms against 40 ms gives 3.00.
    std::printf("ratio reader/cat: %.2f, lines only/cat: %.2f\n", r / c, median(linesOnly) / c);
    std::filesystem::remove(toPath(path));
    return 0;
}
