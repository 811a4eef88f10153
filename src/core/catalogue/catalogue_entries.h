#pragma once
// Every entry of a catalogue with its drive, root and details, for the features that look at
// all entries at once (duplicates, export).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/medium_line.h"

namespace sorvinex {

struct CatalogueEntryView {
    std::string_view drive;         // the last drive line's text ("E: label")
    std::string_view root;          // the last root line's folder, with its separator
    std::string_view relativePath;  // trimmed, "\" separated
    bool folder = false;
    EntryDetails details;  // from the "[I] " line right after the entry
};

// Calls `visit` for every folder and file line of the catalogue file `path` in line order,
// once the line after it has been read (its "[I] " line, when it has one). `read` gets the
// bytes read so far, for a progress display. Stops when `visit` returns false. False when
// the file cannot be read to its end.
bool readCatalogueEntries(const std::string& path,
                          const std::function<bool(const CatalogueEntryView&)>& visit,
                          const std::function<void(std::uint64_t read)>& read = {});

// A catalogue file and the name the program shows for it.
struct NamedCatalogue {
    std::string name;
    std::string path;
};
// The catalogues of `folder` in name order (regular files only).
std::vector<NamedCatalogue> cataloguesIn(const std::string& folder);

}  // namespace sorvinex
