#pragma once
// The catalogue refresh as the main window runs it: names in the order of the user's
// locale, progress in the main window's status bar, input handled once per folder.
#include <optional>

#include "core/catalogue/catalogue_refresh.h"

namespace sorvinex {

class MainWindowLink;

// Orders one level by the user's locale without regard to letter case; names the collation
// holds equal keep the read-in order, so the result is repeatable. Each name is turned into
// a sort key once, however often it is compared.
LevelSort localeLevelSort();

// The refresh of `selected` with the main window's status bar and the locale's order.
RefreshResult runRefreshCommand(MainWindowLink& main, RefreshState& state,
                                const std::optional<RefreshTarget>& selected);

}  // namespace sorvinex
