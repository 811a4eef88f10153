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
// `OptMaxBackups` remain; `keep` (the backup just written) is never deleted. A maximum of
// 0 or less deletes nothing.
void CleanupOldAutoBackups(const std::string& keep);

enum class AutoBackupOutcome { Off, FolderMissing, Written, Failed };

// The automatic backup: written under a temporary name, renamed into place, and only then
// the rotation. A failure shows its error and deletes nothing.
AutoBackupOutcome PerformAutoBackup();

enum class DailyAutoBackup { NotDue, Done, Failed };

// The daily trigger of the main window's activation: at most one automatic backup per
// calendar day. A failed run leaves the day unrecorded (the next start tries again) and is
// not retried while the program runs, so its error appears once. Calls made while a run
// is under way (a closed message box activates the window again) do nothing.
DailyAutoBackup DailyAutoBackupIfDue();
// Whether DailyAutoBackupIfDue would run now.
bool dailyAutoBackupDue();
// Forgets a failure of this run (tests).
void resetDailyAutoBackupState();

}  // namespace sorvinex
