#pragma once
// Program identity and two free helpers used across the windows.
#include <string>

namespace sorvinex {

inline constexpr const char* kProgramName = "Sorvinex";
inline constexpr const char* kMutexName = "Auackxck_Pkbfyazuh";

// Build settings: the version of the top-level project and the two website addresses
// chosen when the program was configured.
const std::string& programVersion();  // "1.7.5"
const std::string& mainCaption();     // "Sorvinex 1.7.5", the main window's first caption
const std::string& websiteBaseAddress();
const std::string& donationAddress();

// Write test of a folder: creates and deletes "test.tmp" in it. Shows nothing.
bool HatSchreibrechte(const std::string& pfad);
// Write test of one file name: create (or overwrite), close, delete.
bool canCreateAndDelete(const std::string& file);
// Last-modification date of the program file as "DD.MM.YYYY"; empty when unknown.
std::string GetKompilierDatum();

}  // namespace sorvinex
