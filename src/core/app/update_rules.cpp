/*
 * Decides when the automatic update check is due and turns dates into comparable versions and
 * back. Versions are eight digits with the year first, so comparing text compares dates. A reply
 * from the website has to pass versionFromReply before its digits count as a version. The day of
 * the last check is read from the options file for each decision and written back by
 * SaveLastUpdate.
 */
#include "core/app/update_rules.h"

#include "core/app/program_info.h"
#include "core/app/website.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

// Empty means the program file's own date is used.
std::function<std::string()> dateSource;

// A start beyond the end gives an empty view, where substr alone would throw.
std::string_view part(std::string_view s, std::size_t pos, std::size_t len) {
    return pos < s.size() ? s.substr(pos, len) : std::string_view();
}

// Expects digits only; the callers check that first and pass at most four, so the int cannot
// overflow.
int digitsValue(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // 5 March 2024 gives era 5, yoe 24, doy 4 and doe 8770, so 730485 + 8770 - 719468 = 19787
    // days.
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::string versionFromProgramDate(std::string_view d) {
    // An empty date, as returned for an unknown file time, gives an empty version and no
    // exception.
    std::string v(d.size() >= 4 ? d.substr(d.size() - 4) : d);
    v += part(d, 3, 2);
    v += d.substr(0, 2);
    return v;
}

std::string versionDisplay(std::string_view v) {
    std::string out(v.size() >= 2 ? v.substr(v.size() - 2) : v);
    out += '.';
    out += part(v, 4, 2);
    out += '.';
    out += v.substr(0, 4);
    return out;
}

std::optional<std::string> versionFromReply(std::string_view body) {
    const std::string_view v = trimView(body);
    // The length comes first because the fixed positions below rely on it; the digit test must
    // then precede digitsValue.
    if (v.size() != 8)
        return std::nullopt;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (!isValidDate(digitsValue(v.substr(0, 4)), digitsValue(v.substr(4, 2)),
                     digitsValue(v.substr(6, 2))))
        return std::nullopt;
    return std::string(v);
}

bool isNewerVersion(std::string_view published, std::string_view own) {
    // Works as a date comparison while both have eight digits: "20240401" is above "20240305". Any
    // non-empty version is newer than an empty one.
    return published > own;
}

bool isValidDate(int year, int month, int day) {
    // The month must be in range before it indexes kDays.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= last;
}

long daysBetween(const platform::LocalTime& a, const platform::LocalTime& b) {
    const long d = daysFromCivil(a.year, a.month, a.day) - daysFromCivil(b.year, b.month, b.day);
    return d < 0 ? -d : d;
}

bool updateCheckDue(std::string_view lastUpdate, int intervalWeeks,
                    const platform::LocalTime& today) {
    if (lastUpdate.size() != 8)
        return true;
    for (char c : lastUpdate) {
        if (c < '0' || c > '9')
            return true;
    }
    platform::LocalTime last;
    last.year = digitsValue(lastUpdate.substr(0, 4));
    last.month = digitsValue(lastUpdate.substr(4, 2));
    last.day = digitsValue(lastUpdate.substr(6, 2));
    // A damaged date would otherwise stop every activation with the same error.
    if (!isValidDate(last.year, last.month, last.day))
        return true;
    // Only an interval the options window offers.
    const OptionRow& interval = optionRow(&OptUpdateIntervall);
    // Tested after the stored date, so a damaged date is due whatever the interval.
    if (intervalWeeks < interval.minimum || intervalWeeks > interval.maximum)
        return false;
    // Stored 20240305, today 19 March 2024 and interval 2 give 14 >= 14, so due. A stored day in
    // the future counts by its distance too.
    return daysBetween(today, last) >= 7L * intervalWeeks;
}

bool LastUpdateCheck() {
    const IniFile ini(GetConfigPath() + OPTIONS_FILE);
    const OptionRow& row = optionRow(&OptLastUpdate);
    return updateCheckDue(ini.readString(row.section, row.key, ""), OptUpdateIntervall,
                          platform::localNow());
}

void SaveLastUpdate() {
    const std::string today = formatDateTime(platform::localNow(), "yyyymmdd");
    const OptionRow& row = optionRow(&OptLastUpdate);
    IniFile ini(GetConfigPath() + OPTIONS_FILE);
    ini.writeString(row.section, row.key, today);
    std::string why;
    // A failed save is only logged. The option in memory still takes today's date, but
    // LastUpdateCheck reads the file and so keeps seeing the old day.
    if (!ini.save(&why))
        DebugLog("Aktiv: UpdateUnit / SaveLastUpdate\r\nSpeichern fehlgeschlagen: " + ini.path() +
                 " - " + why);
    OptLastUpdate = today;
}

std::string programDate() {
    return dateSource ? dateSource() : GetKompilierDatum();
}

void setProgramDateSource(std::function<std::string()> source) {
    dateSource = std::move(source);
}

std::string versionFileAddress(std::string_view base) {
    return websiteAddress(base, kVersionFilePath);
}

std::string downloadPageAddress(std::string_view base) {
    return websiteAddress(base, kDownloadPagePath);
}

}  // namespace sorvinex
