#pragma once
// What the command line tells of catalogues with sizes and dates: a catalogue's counts and
// medium, and search hits with the size and date of their entry.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/medium_line.h"
#include "core/search/search_match.h"

namespace sorvinex {

struct CatalogueSummary {
    std::uint64_t entries = 0;           // folder and file lines
    std::uint64_t files = 0;             // file lines
    std::optional<std::uint64_t> bytes;  // sum of the files' sizes; unknown without "[I] " lines
    std::optional<MediumInfo> medium;    // its "[Medium] " line
};
// Reads the catalogue once; nullopt when it cannot be read to its end. Entry lines are
// those the search counts ("[V]"/"[D]"); a file whose "[I] " line gives no size leaves the
// sum unknown.
std::optional<CatalogueSummary> summarizeCatalogue(const std::string& path);

// Calls `hit` with each result line of the catalogue, exactly the search's hits in the same
// order, and the details of the "[I] " line after its entry line (unknown without one).
// Unreadable: nothing reported after the failure, false.
using DetailedHit = std::function<void(std::string_view resultLine, const EntryDetails&)>;
bool searchCatalogueWithDetails(const std::string& path, const SearchQuery& query,
                                const SearchControl& control, const DetailedHit& hit);

}  // namespace sorvinex
