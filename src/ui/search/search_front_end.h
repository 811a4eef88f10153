#pragma once
// What the search worker may do in the window that shows its search.
#include <cstddef>
#include <string>

#include "core/search/hit_list.h"

namespace sorvinex {

class SearchFrontEnd {
public:
    virtual ~SearchFrontEnd() = default;
    virtual void setStatusText(int panel, const std::string& text) = 0;
    // Appends lines [from, to) of `hits` to the results.
    virtual void appendResults(const HitList& hits, std::size_t from, std::size_t to) = 0;
    virtual int resultCount() const = 0;
    // The results (not the catalogue list) are on screen.
    virtual bool resultsShown() const = 0;
    // Shows only the lines of `hits` that pass the chosen type group, when one is chosen.
    virtual void applyTypeGroup(const HitList& hits) = 0;
    // The search button offers a new search again.
    virtual void showSearchIdle() = 0;
    // The worker's hand-over has ended (any ending).
    virtual void searchHandOverEnded() = 0;
};

}  // namespace sorvinex
