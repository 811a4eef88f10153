#pragma once
// The search box's history in "history.ini" of the configuration folder.

namespace sorvinex {

// Fills the search box from the file (up to OptMaxHistoryEntries entries).
void LoadSearchHistory();
// Writes the search box's entries when the history is kept; empties the section otherwise.
// False when "history.ini" could not be written (shown to the user).
bool SaveSearchHistory();

}  // namespace sorvinex
