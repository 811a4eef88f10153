#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/local_time.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace sorvinex::platform {
namespace {

void reloadTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz) : env_("TZ", tz) { reloadTimeZone(); }

private:
    // Declared first so it runs last, after the old TZ is back.
    struct ReloadOnExit {
        ~ReloadOnExit() { reloadTimeZone(); }
    } reload_;
    test::EnvVar env_;
};

void setModificationTime(const std::filesystem::path& p, std::time_t t) {
    using namespace std::chrono;
    std::filesystem::last_write_time(p, file_clock::from_sys(system_clock::from_time_t(t)));
}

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
    const std::string file = dir.write("a file.txt", "x");
    const std::string folder = dir.file("sub folder");
    std::filesystem::create_directories(folder);
    for (const std::time_t t : {std::time_t{946684800}, std::time_t{1700000000}}) {
        setModificationTime(toPath(file), t);
        setModificationTime(toPath(folder), t);
        EXPECT_EQ(fileModificationTime(file), t) << file;
        EXPECT_EQ(fileModificationTime(folder), t) << folder;
    }
}

TEST(FileModificationTime, IsNothingForAMissingFile) {
    test::TempDir dir;
    EXPECT_EQ(fileModificationTime(dir.file("missing.txt")), std::nullopt);
    EXPECT_EQ(fileModificationTime(""), std::nullopt);
}

}  // namespace
}  // namespace sorvinex::platform
