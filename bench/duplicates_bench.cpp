// Time and peak memory of the duplicate search and of the CSV export over a catalogue
// folder, as the command line runs them. Made for the search benchmark's data with sizes
// and dates (~10,000,000 entries: `search_bench --details --only qzxj --runs 1` makes it
// in /tmp/sorvinex-search-bench-details). The goal: 10 M entries within 1 GB.
// --copies N first writes two catalogues of the same N files into the folder (a medium and
// its backup: every file a duplicate).
//   duplicates_bench [folder] [--min-groesse BYTES] [--copies N]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/catalogue/catalogue_export.h"
#include "core/catalogue/duplicates.h"

using namespace sorvinex;

namespace {

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // Linux: KiB
}

template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = "/tmp/sorvinex-search-bench-details";
    std::uint64_t minBytes = 0, copies = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--min-groesse" && i + 1 < argc)
            minBytes = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--copies" && i + 1 < argc)
            copies = std::strtoull(argv[++i], nullptr, 10);
        else
            folder = a;
    }
    if (copies > 0) {
        std::filesystem::create_directories(folder);
        for (const char* name : {"Platte", "Sicherung"}) {
            std::ofstream out(std::filesystem::path(folder) / (std::string(name) + ".sorvx"),
                              std::ios::binary);
            out << "[Drive] E: " << name << "\r\n[Root] E:\\\r\n\r\n";
            std::string buf;
            for (std::uint64_t k = 0; k < copies; ++k) {
                if (k % 1000 == 0)
                    buf += "[V] Ordner " + std::to_string(k / 1000) + "\r\n[I] - -\r\n";
                buf += "[D] Ordner " + std::to_string(k / 1000) + "\\IMG_" + std::to_string(k) +
                       ".jpg\r\n[I] " + std::to_string(100000 + k % 5000000) +
                       " 2024-03-05T13:07:00Z\r\n";
                if (buf.size() > (1u << 20)) {
                    out << buf;
                    buf.clear();
                }
            }
            out << buf;
        }
    }
    const std::vector<NamedCatalogue> cats = cataloguesIn(folder);
    if (cats.empty()) {
        std::fprintf(stderr, "no catalogues in %s\n", folder.c_str());
        return 1;
    }
    std::uint64_t entries = 0;
    for (const NamedCatalogue& c : cats)
        readCatalogueEntries(c.path, [&](const CatalogueEntryView&) {
            ++entries;
            return true;
        });
    const double before = peakMegabytes();
    DuplicateReport report;
    const double dup = seconds([&] { report = findDuplicates(cats, minBytes); });
    std::size_t files = 0;
    for (const DuplicateGroup& g : report.groups)
        files += g.count;
    std::printf("catalogues %zu, entries %llu\n", cats.size(),
                static_cast<unsigned long long>(entries));
    std::printf(
        "duplicates: %.2f s, %zu groups, %zu files, peak memory %.0f MB (before %.0f MB; "
        "goal <= 1024 MB)\n",
        dup, report.groups.size(), files, peakMegabytes(), before);
    report = {};
    const std::string target =
        (std::filesystem::temp_directory_path() / "sorvinex-duplicates-bench.csv").string();
    ExportReport exported;
    const double exp =
        seconds([&] { exported = exportCatalogues(cats, target, ExportFormat::Csv); });
    std::error_code ec;
    std::printf("export csv: %.2f s, %llu rows, %.0f MB written, ok %d\n", exp,
                static_cast<unsigned long long>(exported.rows),
                static_cast<double>(std::filesystem::file_size(target, ec)) / 1e6, exported.ok);
    std::filesystem::remove(target, ec);
    return 0;
}
