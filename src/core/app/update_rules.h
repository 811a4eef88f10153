#pragma once
// Version dates, the reply rule of the version file and the due rule of the automatic
// update check.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace sorvinex {

// The program's own version date and the one published on the website, both "YYYYMMDD"
// once a check has filled them.
inline std::string ProgrammVersion;
inline std::string AktuelleVersion;

// The version file of the website holds at most this many bytes; a longer reply is not
// a version file.
inline constexpr std::size_t kVersionFileMaxBytes = 4096;

// "DD.MM.YYYY" -> "YYYYMMDD" (05.03.2024 -> 20240305).
std::string versionFromProgramDate(std::string_view d);
// "YYYYMMDD" -> "DD.MM.YYYY" as the update window and the manual check show it.
std::string versionDisplay(std::string_view v);
// The body of the version file trimmed of blanks and line breaks, when it is exactly
// eight ASCII digits forming a real date; nothing for anything else (an HTML page, an
// empty file, a month 13).
std::optional<std::string> versionFromReply(std::string_view body);
// `published` is newer than `own` in byte order.
bool isNewerVersion(std::string_view published, std::string_view own);

// A real calendar date (Gregorian, year 1 to 9999).
bool isValidDate(int year, int month, int day);
// Whole days between two dates, without sign.
long daysBetween(const platform::LocalTime& a, const platform::LocalTime& b);

// Whether the automatic check is due for the stored day of the last one: a value that is not
// eight characters, or not a real date, is due (so the check rewrites it); otherwise due
// once 7, 14, 21 or 28 days lie between it and today for interval 1 to 4, never for any
// other interval.
bool updateCheckDue(std::string_view lastUpdate, int intervalWeeks,
                    const platform::LocalTime& today);

// Reads the day of the last check from options.ini and applies the due rule to today.
bool LastUpdateCheck();
// Records today as the day of the last automatic check, in options.ini and OptLastUpdate.
void SaveLastUpdate();

// The program's version date "DD.MM.YYYY"; the program file's date unless a test set
// another source.
std::string programDate();
void setProgramDateSource(std::function<std::string()> source);

// The two addresses the update check uses on the website at `base` (tests serve their
// own); the program's base address is websiteBaseAddress() of program_info.
std::string versionFileAddress(std::string_view base);
std::string downloadPageAddress(std::string_view base);

}  // namespace sorvinex
