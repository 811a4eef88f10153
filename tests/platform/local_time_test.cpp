/*
 * Checks the conversion of a time stamp into calendar fields and the reading of a file's
 * modification time. The conversion depends on the time zone of the process, so each case sets TZ
 * for its own duration and restores it afterwards. The file tests set a known time first and
 * expect exactly that value back, for files as well as folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/local_time.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex::platform {
namespace {

// A changed TZ variable need not take effect until the C library is told to read it again.
void reloadTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

class ScopedTimeZone {
public:
    // The variable is set before the body runs, so the reload already sees the new zone.
    explicit ScopedTimeZone(const std::string& tz) : env_("TZ", tz) { reloadTimeZone(); }

private:
    // Declared first so it runs last, after the old TZ is back.
    struct ReloadOnExit {
        ~ReloadOnExit() { reloadTimeZone(); }
    } reload_;
    test::EnvVar env_;
};

#ifdef _WIN32
// MinGW's std::filesystem::last_write_time goes through _wutime, which cannot open a folder.
void setModificationTime(const std::filesystem::path& p, std::time_t t) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. The handle asks only for
    // the right to write attributes, which is enough to set times.
    const HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << p;
    constexpr unsigned long long kSecondsFrom1601To1970 = 11644473600ULL;
    // FILETIME counts steps of 100 nanoseconds from 1601, so the seconds are shifted to that start
    // and multiplied by ten million. Time 0 becomes 116444736000000000.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(t) + kSecondsFrom1601To1970) * 10000000ULL;
    const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    // Closed before the check, because a failed ASSERT returns at once and would leave the handle
    // open.
    CloseHandle(h);
    ASSERT_TRUE(ok) << p;
}
#else
void setModificationTime(const std::filesystem::path& p, std::time_t t) {
    using namespace std::chrono;
    // The file clock may count from another start than the system clock, so the time is converted
    // and not just recast.
    std::filesystem::last_write_time(p, file_clock::from_sys(system_clock::from_time_t(t)));
}
#endif

struct TimeCase {
    const char* tz;
    std::time_t t;
    LocalTime expected;
};

class LocalTimeOf : public testing::TestWithParam<TimeCase> {};

TEST_P(LocalTimeOf, GivesTheCalendarFieldsOfTheZone) {
    const auto& c = GetParam();
    ScopedTimeZone zone(c.tz);
    const LocalTime got = localTimeOf(c.t);
    EXPECT_EQ(got.year, c.expected.year);
    EXPECT_EQ(got.month, c.expected.month);
    EXPECT_EQ(got.day, c.expected.day);
    EXPECT_EQ(got.hour, c.expected.hour);
    EXPECT_EQ(got.minute, c.expected.minute);
    EXPECT_EQ(got.second, c.expected.second);
}

// The same moment, 1700000000, is 22:13:20 in UTC and 23:13:20 in the zone one hour ahead.
// 1690000000 falls in summer time, two hours ahead, so 04:26:40 becomes 06:26:40. In POSIX form
// the minus in CET-1 means east of Greenwich.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalTimeOf,
    testing::Values(TimeCase{"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
                    TimeCase{"UTC0", 951782400, {2000, 2, 29, 0, 0, 0}},
                    TimeCase{"UTC0", 1700000000, {2023, 11, 14, 22, 13, 20}}
#ifndef _WIN32
                    ,  // a zone with summer time, in POSIX rule form
                    TimeCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1700000000, {2023, 11, 14, 23, 13, 20}},
                    TimeCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1690000000, {2023, 7, 22, 6, 26, 40}}
#endif
                    ));

TEST(FileModificationTime, ReadsTheTimeOfFilesAndFolders) {
    test::TempDir dir;
    const std::string folder = dir.file("sub folder");
    std::filesystem::create_directories(test::utf8Path(folder));
    const std::string paths[] = {dir.write("a file.txt", "x"), dir.write("Grüße ✓.txt", "x"),
                                 folder};
    // Two different times, both in the past, rule out a result that is merely the creation time or
    // left from the round before.
    for (const std::time_t t : {std::time_t{946684800}, std::time_t{1700000000}}) {
        for (const std::string& path : paths) {
            setModificationTime(test::utf8Path(path), t);
            EXPECT_EQ(fileModificationTime(path), t) << path;
        }
    }
}

TEST(FileModificationTime, IsNothingForAMissingFile) {
    test::TempDir dir;
    EXPECT_EQ(fileModificationTime(dir.file("missing.txt")), std::nullopt);
    // An empty path gives no value either, just like a missing file.
    EXPECT_EQ(fileModificationTime(""), std::nullopt);
}

}  // namespace
}  // namespace sorvinex::platform
