#pragma once
// File modification times set to a given local time, for tests that compare dates whole.
#include <chrono>
#include <ctime>
#include <filesystem>

namespace sorvinex::test {

inline std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline void setModified(const std::filesystem::path& file, std::time_t t) {
    namespace chr = std::chrono;
    std::filesystem::last_write_time(file,
                                     chr::file_clock::from_sys(chr::system_clock::from_time_t(t)));
}

}  // namespace sorvinex::test
