#pragma once
// The backup and restore commands of the main window's menu and the daily automatic
// backup of its activation. Each blocks the window while it runs and re-reads the
// catalogue list when catalogues may have changed.
#include <optional>
#include <string>

namespace sorvinex {

class MainWindowLink;

// The backup command: refuses with an empty catalogue list (`archiveCount` 0).
void runBackupCommand(MainWindowLink& link, int archiveCount);

// The restore command. `startupBackupFile` is the backup file named on the command line,
// as typed, and is set only for the restore that start-up runs; every other use asks for
// a file. `commandLineParameter` only goes into the log.
void runRestoreCommand(MainWindowLink& link, const std::string& commandLineParameter,
                       const std::optional<std::string>& startupBackupFile);

// For the main window's activation handler: runs the day's automatic backup when it is
// due. True when the day's trigger fired this call (whether or not a file was written).
bool runDailyAutoBackupIfDue(MainWindowLink& link);

}  // namespace sorvinex
