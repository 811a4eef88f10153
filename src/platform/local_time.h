#pragma once
// Local calendar time and file modification times.
#include <ctime>
#include <optional>
#include <string>

namespace sorvinex::platform {

struct LocalTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

LocalTime localTimeOf(std::time_t t);
LocalTime localNow();
// Last-modification time of a file or folder; nothing when it cannot be read.
std::optional<std::time_t> fileModificationTime(const std::string& path);

}  // namespace sorvinex::platform
