#pragma once
// The catalogue files of the catalogue folder, as the main window lists them.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace sorvinex {

inline constexpr const char* kCatalogueExtension = ".sorvx";

struct CatalogueFileEntry {
    std::string name;                     // file name without its last extension
    std::optional<std::time_t> modified;  // last modification, when it can be read
};

// Entries directly in `folder` whose names end in ".sorvx" in any letter case, folders
// included, in the order the file system returns them. A missing or unreadable folder
// gives none; an empty folder path means the file system's root.
std::vector<CatalogueFileEntry> findCatalogueFiles(const std::string& folder);

// "dd.mm.yyyy hh:nn:ss" in local time at the 2-second resolution of packed file times;
// the time is left out at exactly midnight.
std::string catalogueDateText(std::time_t modified);

}  // namespace sorvinex
