#pragma once
// Copies of "options.ini" kept before every save: options.bak1 (newest) to options.bak5.
#include <string>

namespace sorvinex {

inline constexpr int MaxBackups = 5;

enum class OptionsBackupResult { NoOptionsFile, NotReadable, Copied, Failed };

// Shifts options.bak1..4 to bak2..5 (dropping bak5) and copies "options.ini" to
// options.bak1. Without "options.ini", or with one the options store cannot read (the
// save then reports that), nothing happens. A failed copy shows its message.
OptionsBackupResult BackupOptionsINI();
// The status text of a result; empty for NoOptionsFile and NotReadable.
std::string optionsBackupStatusText(OptionsBackupResult result);
// The result of the last call (the options window extends its status text with it).
OptionsBackupResult lastOptionsBackupResult();

}  // namespace sorvinex
