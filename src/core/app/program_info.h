#pragma once
// Program identity and two free helpers used across the windows.
#include <string>

namespace sorvinex {

inline constexpr const char* kProgramName = "Sorvinex";
inline constexpr const char* kProgramVersion = "1.7.5";
inline constexpr const char* kMainCaption = "Sorvinex 1.7.5";
inline constexpr const char* kMutexName = "Auackxck_Pkbfyazuh";

// Write test of a folder: creates and deletes "test.tmp" in it. Shows nothing.
bool HatSchreibrechte(const std::string& pfad);
// Write test of one file name: create (or overwrite), close, delete.
bool canCreateAndDelete(const std::string& file);
// Last-modification date of the program file as "DD.MM.YYYY"; empty when unknown.
std::string GetKompilierDatum();

}  // namespace sorvinex
