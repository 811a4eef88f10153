/*
 * Turns time stamps, the current time and file modification times into values callers can use,
 * with empty results on failure.
 */
#include <sys/stat.h>

#include "platform/local_time.h"

namespace sorvinex::platform {

LocalTime localTimeOf(std::time_t t) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    // tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTime localNow() {
    return localTimeOf(std::time(nullptr));
}

std::optional<std::time_t> fileModificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

}  // namespace sorvinex::platform
