#pragma once
// Diagnostic log: one file per start day in the per-user folder, written only in debug
// mode and only after InitLog succeeded.
#include <string>

#include "platform/local_time.h"

namespace sorvinex {

// Debug mode as chosen on the command line; DebugLog writes nothing while it is off.
void setDebugMode(bool on);
bool debugMode();

void InitLog();
void DebugLog(const std::string& msg);

bool logActive();
std::string logPath();
// Closes the log and forgets it (for a fresh start in tests).
void resetLog();
// Replaces the clock of the file name and the entry times (tests); nullptr restores it.
void setLogClock(platform::LocalTime (*now)());

}  // namespace sorvinex
