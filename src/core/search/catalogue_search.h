#pragma once
// The catalogue search as the worker runs it: the catalogues of a folder in listing order,
// each read in chunks (memory: one chunk, or one line when a line is longer) and scanned
// for candidates many bytes at a time. Only lines that may hold the term, and the drive
// and root lines, are split out and tested; hits are exactly those of
// searchCatalogueReference().
//
// Reading the folder option and the cancel flag: the option is read when a folder or file
// line is tested. Lines the scan passes over cannot hold the term, so they are no hit
// whichever value the option has; reading it at every line would give the same hits. The
// cancel flag is read before every catalogue, before every tested line and after every
// kCancelPollBytes scanned, so no hit is added once it is seen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/candidate_scan.h"
#include "core/search/hit_list.h"
#include "core/search/search_match.h"

namespace sorvinex {

struct ScanSettings {
    std::size_t chunkBytes = std::size_t{256} << 10;
    ScanKernel kernel = ScanKernel::Auto;
    // The search on several threads splits a catalogue larger than this into ranges of
    // this size, searched side by side (below it a thread's work would cost more to hand
    // out than to do).
    std::uint64_t rangeBytes = std::uint64_t{16} << 20;
    // The hits are only counted (HitList::setCountOnly): no result line is kept.
    bool countOnly = false;
};

// What the lines of a catalogue are read under at some line: the last drive text and root
// (with its separator) before it.
struct CatalogueState {
    std::string drive;
    std::string root;
    bool operator==(const CatalogueState&) const = default;
};

// One range of a catalogue: the lines that start at an offset in [from, to).
struct CatalogueRange {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    CatalogueState state;  // in: the state at its first line; out: after its last line
    // Out, read to its end: the offset after its last line. One that ends inside a line (no
    // line starts in it, or its last line is too long to be searched) gives how far it read
    // into that line.
    std::uint64_t end = 0;
};

// Appends the hits of one catalogue to `hits` in line order. Unreadable (missing, not a
// regular file, a read error): the hits of this catalogue are taken back.
ScanResult searchCatalogueFile(const std::string& path, const SearchQuery& query,
                               const SearchControl& control, HitList& hits,
                               const ScanSettings& settings = {});
// The hits of the lines of one range, read from the state the range names, as the search
// of the whole catalogue finds them when it reaches the range in that state.
ScanResult searchCatalogueRange(const std::string& path, CatalogueRange& range,
                                const SearchQuery& query, const SearchControl& control,
                                HitList& hits, const ScanSettings& settings = {});
// The state after the lines that start in the first `upTo` bytes (at most 64 KiB are read):
// where a catalogue's drive and root lines are, so the state later ranges are assumed to
// start in. A file that cannot be read gives the empty state.
CatalogueState catalogueHeaderState(const std::string& path, std::uint64_t upTo);
// The same for catalogue bytes in memory, fed through the same chunked reading.
ScanResult searchCatalogueBytes(std::string_view bytes, const SearchQuery& query,
                                const SearchControl& control, HitList& hits,
                                const ScanSettings& settings = {});

// The entries of `folder` named "*.sorvx" (extension in any letter case) that are not
// folders, in the order the file system lists them, as full paths. A missing or unreadable
// folder gives none; an empty folder path means the file system's root.
std::vector<std::string> enumerateCatalogues(const std::string& folder);

struct SearchSummary {
    std::size_t searched = 0;  // catalogues read to their end
    std::size_t skipped = 0;   // catalogues that could not be read (vanished, unreadable)
    bool cancelled = false;
    std::string stoppedIn;        // cancelled: the catalogue being read, empty between two
    std::uint64_t stoppedAt = 0;  // cancelled: offset in that catalogue
};

// Searches the catalogues one after the other, appending their hits in file order. A
// catalogue that cannot be read is skipped and counted; the search goes on.
SearchSummary searchCatalogues(const std::vector<std::string>& paths, const SearchQuery& query,
                               const SearchControl& control, HitList& hits,
                               const ScanSettings& settings = {});

}  // namespace sorvinex
