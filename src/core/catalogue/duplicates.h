#pragma once
// Files found more than once: the same name and the same size, on several media or twice
// on one. Two passes over the catalogues keep the memory small: the first keeps one number
// per file (name and size mixed), the second only the files whose number came twice.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_entries.h"

namespace sorvinex {

struct DuplicateFile {
    std::size_t catalogue = 0;  // index into the catalogues searched
    std::string drive;
    std::string path;  // root + relative path, as a result line shows it
    EntryDetails details;
};
struct DuplicateGroup {
    std::string name;
    std::uint64_t bytes = 0;
    std::vector<DuplicateFile> files;  // in catalogue and line order
};
struct DuplicateReport {
    std::vector<DuplicateGroup> groups;   // largest first, then by name
    std::vector<std::string> unreadable;  // catalogues that could not be read to their end
    bool cancelled = false;
};

// Files of at least `minBytes` (files without a size are left out). `progress` gets the
// share done in thousandths and stops the search by returning false.
DuplicateReport findDuplicates(const std::vector<NamedCatalogue>& catalogues,
                               std::uint64_t minBytes,
                               const std::function<bool(int permille)>& progress = {});

// The report as lines: per group "<n> × <name>, je <size>", then one result line per file
// ("[\"drive\"] path"), then an empty line.
std::vector<std::string> duplicateLines(const DuplicateReport& report);
std::string duplicateGroupLine(const DuplicateGroup& group);

}  // namespace sorvinex
