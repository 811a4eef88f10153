/*
 * Converts times for the program: a time_t into local calendar fields, and a file's last write
 * time into a time_t.
 */
#include <windows.h>

#include <cstdint>

#include "platform/local_time.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {

LocalTime localTimeOf(std::time_t t) {
    std::tm tm{};
    if (localtime_s(&tm, &t) != 0)
        return {};
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime localNow() {
    return localTimeOf(std::time(nullptr));
}

std::optional<std::time_t> fileModificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win32::systemPath(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    // FILETIME counts 100 ns steps since 1601-01-01 (UTC).
    constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000LL;
    constexpr std::int64_t k100nsPerSecond = 10000000LL;
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    const std::int64_t since = ticks - kUnixEpochIn100ns;
    // Round towards the past, as stat does for times before 1970.
    std::int64_t seconds = since / k100nsPerSecond;
    // Division truncates towards zero: -15000000 steps give -1 with remainder -5000000, so one
    // more is taken off for -2. Exactly -10000000 leaves no remainder and stays -1.
    if (since % k100nsPerSecond < 0)
        --seconds;
    return static_cast<std::time_t>(seconds);
}

}  // namespace sorvinex::platform
