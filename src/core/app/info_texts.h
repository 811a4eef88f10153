#pragma once
// The values the info window shows, computed from the stored options. Odd stored values
// never fail: short or empty texts give shorter displays.
#include <string>
#include <string_view>

namespace sorvinex {

// "yyyymmdd" -> "dd.mm.yyyy" (empty -> "..").
std::string updateDateDisplay(std::string_view yyyymmdd);
// "yyyy-mm-dd" -> "dd.mm.yyyy" (empty -> "..").
std::string autoBackupDateDisplay(std::string_view yyyy_mm_dd);

struct BackupTexts {
    std::string manual;
    std::string automatic;
    bool red = false;  // the two read as one warning sentence
};
// The texts of the manual and automatic backup values.
BackupTexts backupTexts(std::string_view manualBackup, std::string_view autoBackupDay);

// The catalogue folder as shown: beyond 60 characters "..." and its last 61.
std::string shownCatalogueFolder(std::string_view folder);
// The configuration folder as shown: beyond 70 characters "... " and its last 70.
std::string shownConfigFolder(std::string_view folder);

}  // namespace sorvinex
