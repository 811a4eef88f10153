#pragma once
// Files found more than once: the same name and the same size, on several media or twice
// on one. Two passes over the catalogues keep the memory small: the first keeps one number
// per file (name and size mixed), the second only the files whose number came twice, each
// as its result line and a few numbers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/catalogue_entries.h"
#include "core/search/hit_list.h"

namespace sorvinex {

// One place of a duplicate file. Its result line ("[\"drive\"] path") is kept in the
// report's lines, so a file costs a few numbers besides it: two copies of a large medium
// make millions of them.
struct DuplicateFile {
    static constexpr std::int64_t kUnknownTime = HitList::Details::kUnknownTime;
    std::uint64_t bytes = 0;
    std::uint64_t key = 0;                 // name and size mixed
    std::int64_t modified = kUnknownTime;  // seconds since 1970 UTC
    std::uint32_t line = 0;                // index into DuplicateReport::lines, in the order found
    std::uint32_t nameBytes = 0;           // the file's name ends its line
};
struct DuplicateGroup {
    std::uint64_t bytes = 0;
    std::size_t first = 0, count = 0;  // its files: files[first, first + count), in
                                       // catalogue and line order
};
struct DuplicateReport {
    std::vector<DuplicateGroup> groups;  // largest first, equal sizes in a fixed order
    std::vector<DuplicateFile> files;
    HitList lines;
    std::vector<std::string> unreadable;  // catalogues that could not be read to their end
    bool cancelled = false;

    std::string_view line(const DuplicateFile& f) const { return lines[f.line]; }
    std::string_view name(const DuplicateFile& f) const {
        const std::string_view l = line(f);
        return l.substr(l.size() - f.nameBytes);
    }
    std::string_view name(const DuplicateGroup& g) const { return name(files[g.first]); }
};

// Files of at least `minBytes` (files without a size are left out). `progress` gets the
// share done in thousandths and stops the search by returning false.
DuplicateReport findDuplicates(const std::vector<NamedCatalogue>& catalogues,
                               std::uint64_t minBytes,
                               const std::function<bool(int permille)>& progress = {});

// The report as lines: per group "<n> × <name>, je <size>", then one result line per file
// ("[\"drive\"] path"), then an empty line.
std::vector<std::string> duplicateLines(const DuplicateReport& report);
std::string duplicateGroupLine(const DuplicateReport& report, const DuplicateGroup& group);

}  // namespace sorvinex
