#pragma once
// The catalogue search spread over several threads: catalogues are searched side by side,
// and their hits are handed over on the calling thread in the order of `paths`, one
// catalogue at a time, each as soon as it and all before it are done. The hits and their
// order are those of searchCatalogues(); memory stays bounded by the few catalogues
// searched ahead.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/search/catalogue_search.h"

namespace sorvinex {

// Receives the hits of one catalogue read to its end and may take them over (their memory
// goes with them); false stops the search (a closed pipe). Called on the calling thread
// only.
using TakeCatalogueHits = std::function<bool(HitList& hits)>;
// On a cancel: the hits the catalogue named in the summary found before it stopped.
using TakeStoppedHits = std::function<void(HitList& hits)>;

// `threads` 0 means one per processor. On a cancel (or `take` returning false) every thread
// stops at its next line, and the catalogues not yet handed over are dropped; the summary
// tells the first of them. With `takeStopped`, a cancel first hands over through `take` the
// catalogues that were read to their end before the first one that was not, and that one's
// hits through `takeStopped`; the summary tells the offset where it stopped (else 0), and
// everything handed over is what searchCatalogues() leaves when it stops there. An
// exception of a searching thread reaches the caller when its catalogue is next in order,
// after every thread has stopped.
SearchSummary searchCataloguesInOrder(const std::vector<std::string>& paths,
                                      const SearchQuery& query, const SearchControl& control,
                                      const TakeCatalogueHits& take, unsigned threads = 0,
                                      const ScanSettings& settings = {},
                                      const TakeStoppedHits& takeStopped = {});

}  // namespace sorvinex
