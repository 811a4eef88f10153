#pragma once
// The manual backup and the restore as the program runs them: file names, messages, the
// date of the last manual backup. Messages go through the dialog interface.
#include <string>

#include "platform/local_time.h"

namespace sorvinex {

// "<folder>/Sorvinex-Backup - yyyy-mm-dd_hh-nn.svbak"
std::string manualBackupFileName(const std::string& folder, const platform::LocalTime& t);

// Writes all catalogues of the catalogue folder into `BackupFileName`. On failure the
// error's text is shown, nothing is left under that name that was not there before, and
// the result is false.
bool CreateCombinedBackup(const std::string& BackupFileName, bool ShowSuccessMessage);

// The manual backup into the manual backup folder; records its time in
// `OptDateManualBackup` and saves the options. False when no backup was written.
bool StartBackup();

// Restores `BakFile` into the catalogue folder. Returns false when there is no such file
// (nothing happens then), else true: catalogues may have changed.
bool StartRestore(const std::string& BakFile);

// Replaces the clock of the file names and dates (tests); an empty function restores it.
void setBackupClock(platform::LocalTime (*now)());
platform::LocalTime backupClockNow();

}  // namespace sorvinex
