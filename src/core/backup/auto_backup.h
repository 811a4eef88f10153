#pragma once
// The daily automatic backup into its own folder and its rotation.
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

namespace sorvinex {

// "<folder>/Sorvinex-AutoBackup - yyyy-mm-dd_hh-nn.svbak"
std::string autoBackupFileName(const std::string& folder, const platform::LocalTime& t);

// The whole name is an automatic backup's: "Sorvinex-AutoBackup - dddd-dd-dd_dd-dd.svbak"
// with digits in place, ASCII letter case ignored. Nothing else is ever rotated away.
bool isAutoBackupName(std::string_view name);

// Full paths of the automatic backups in `folder` (regular files only, links not
// followed), oldest first: sorted by name with ASCII letter case ignored.
std::vector<std::string> listAutoBackups(const std::string& folder);

// Deletes the oldest automatic backups of `OptAutoBackupPath` until at most
// `OptMaxBackups` remain; `keep` (the backup just written) is never deleted, and when it is
// empty no backup that holds catalogues is. A maximum of 0 or less deletes nothing.
void CleanupOldAutoBackups(const std::string& keep);

enum class AutoBackupOutcome { Off, FolderMissing, Written, Failed };

// The automatic backup: written under a temporary name, renamed into place, and only then
// the rotation. When the write fails for lack of room and the rotation is full, its oldest
// backup (never the last that holds catalogues) is deleted and the write tried once more;
// any other failure deletes nothing. The error is shown when `showErrors`, and logged
// either way.
AutoBackupOutcome PerformAutoBackup(bool showErrors = true);

enum class DailyAutoBackup { NotDue, Done, Failed };

// The daily trigger of the main window's activation: one automatic backup per calendar
// day. A failed run leaves the day unrecorded; the trigger tries again on a later day, or
// at once when the catalogue or backup folder has changed since a run that wrote nothing
// (also one that found no backup folder). Its error is shown at most once a day. Calls
// made while a run is under way (a closed message box activates the window again) do
// nothing. The day comes from the backup clock (backupClockNow).
DailyAutoBackup DailyAutoBackupIfDue();
// Whether DailyAutoBackupIfDue would run now.
bool dailyAutoBackupDue();
// Forgets what this run remembers about earlier days (tests).
void resetDailyAutoBackupState();
// After a run that broke off: no further try today in this run, and options.ini keeps
// the day of the last backup that was made, so the next start tries again.
void skipDailyAutoBackupToday();

}  // namespace sorvinex
