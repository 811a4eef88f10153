#pragma once
// The catalogue search spread over several threads for callers that write hits out as they
// come (the command line): catalogues are searched side by side, and their hits are handed
// over on the calling thread in the order of `paths`, one catalogue at a time, each as soon
// as it and all before it are done. The hits and their order are those of
// searchCatalogues(); memory stays bounded by the few catalogues searched ahead.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/search/catalogue_search.h"

namespace sorvinex {

// Receives the hits of one catalogue read to its end; false stops the search (a closed
// pipe). Called on the calling thread only.
using TakeCatalogueHits = std::function<bool(const HitList& hits)>;

// `threads` 0 means one per processor. On a cancel (or `take` returning false) the
// catalogues not yet handed over are dropped, the summary tells the first of them.
SearchSummary searchCataloguesInOrder(const std::vector<std::string>& paths,
                                      const SearchQuery& query, const SearchControl& control,
                                      const TakeCatalogueHits& take, unsigned threads = 0,
                                      const ScanSettings& settings = {});

}  // namespace sorvinex
