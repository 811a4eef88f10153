#pragma once
// The catalogue files of the catalogue folder, as the main window lists them.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sorvinex {

struct MediumInfo;

inline constexpr const char* kCatalogueExtension = ".sorvx";

struct CatalogueFileEntry {
    std::string name;                     // file name without its last extension
    std::optional<std::time_t> modified;  // last modification, when it can be read
    std::string path;                     // the real file: folder + its name as stored
    bool regularFile = false;             // a file (or a link to one), not a folder
};

// Calls `visit` for each entry directly in `folder` whose name ends in ".sorvx" in any
// letter case, folders included, in the order the file system returns them; an empty
// folder path means the file system's root. Returns why the folder could not be opened or
// read to its end (a missing folder too); the entries before that were visited.
std::error_code forEachCatalogueEntry(
    const std::string& folder,
    const std::function<void(const std::filesystem::directory_entry&)>& visit);

// The catalogue list's rows: every entry of forEachCatalogueEntry. A missing or unreadable folder
// gives none; an empty folder path means the file system's root. Temporary catalogues left
// behind by killed or crashed writers are removed first.
std::vector<CatalogueFileEntry> findCatalogueFiles(const std::string& folder);

// "dd.mm.yyyy hh:nn:ss" in local time at the 2-second resolution of packed file times;
// the time is left out at exactly midnight.
std::string catalogueDateText(std::time_t modified);

// The number of entries ("[V] " and "[D] " lines) of a catalogue file; nullopt when it
// cannot be read to its end. Reads the whole file.
std::optional<std::uint64_t> countCatalogueEntries(const std::string& path);

// The catalogue list's tooltip for a row: its entries, its files with their total size, the
// medium's size and free space and when it was last read, each on its own line; what is
// unknown is left out.
std::string catalogueRowTip(std::optional<std::uint64_t> entries, const MediumInfo* medium,
                            std::string_view lineBreak);

}  // namespace sorvinex
