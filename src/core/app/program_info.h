#pragma once
// Program identity and two free helpers used across the windows.
#include <string>

namespace sorvinex {

inline constexpr const char* kProgramName = "Sorvinex";
inline constexpr const char* kMutexName = "Auackxck_Pkbfyazuh";
// Shown when no single-instance guard could be made; the program then runs without it.
inline constexpr const char* kNoInstanceGuardText =
    "Die Sperre gegen einen zweiten Programmstart konnte nicht angelegt werden!\r\n\r\n"
    "Das Programm wird ohne diesen Schutz fortgesetzt.";

// Build settings: the version of the top-level project and the two website addresses
// chosen when the program was configured.
const std::string& programVersion();  // "1.7.5"
const std::string& mainCaption();     // "Sorvinex 1.7.5", the main window's first caption
const std::string& websiteBaseAddress();
const std::string& donationAddress();

// Write test of a folder: creates a file of a fresh name in it and deletes it again. Shows
// nothing.
bool HatSchreibrechte(const std::string& pfad);
// The write test with a probe named `prefix` + a random suffix + ".tmp". The probe is made
// exclusively, so a file of the user's is never opened, overwritten or deleted.
bool canCreateAndDelete(const std::string& prefix);
// Last-modification date of the running program's file as "DD.MM.YYYY", as it was at start;
// empty when unknown.
std::string GetKompilierDatum();
// Takes the program's path and version date now, before anything can replace its file.
void takeProgramIdentity();
// The same for any file.
std::string versionDateOf(const std::string& file);

}  // namespace sorvinex
