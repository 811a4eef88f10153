/*
 * Pins the update check from the stored date to the web addresses. Versions and the last check
 * share the form yyyymmdd: a program date is turned into it, a server reply must match it, and the
 * interval is measured from it. The last test runs the check and the save together through the
 * global options and options.ini in a sandbox.
 */
#include "core/app/update_rules.h"
#include "core/app/program_info.h"

#include <gtest/gtest.h>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/text.h"
#include "support/sandbox.h"

namespace sorvinex {
namespace {

using test::TempDir;

TEST(UpdateRules, VersionDatesConvertBothWays) {
    // The year is the last four characters, the month characters 4 and 5, the day the first two.
    // For "05." below that gives "05.", nothing and "05", joined to "05.05".
    EXPECT_EQ(versionFromProgramDate("05.03.2024"), "20240305");
    EXPECT_EQ(versionDisplay("20240305"), "05.03.2024");
    // Short texts give what the character positions hold.
    EXPECT_EQ(versionFromProgramDate("05."), "05.05");
    EXPECT_EQ(versionDisplay("2024"), "24..2024");
    EXPECT_TRUE(isNewerVersion("20240305", "20240304"));
    // An equal version is not newer, so the same release is not offered again.
    EXPECT_FALSE(isNewerVersion("20240305", "20240305"));
    EXPECT_FALSE(isNewerVersion("20231231", "20240101"));
}

struct ReplyCase {
    const char* body;
    const char* version;  // nullptr: not a version file
};

class VersionReply : public ::testing::TestWithParam<ReplyCase> {};

// Whitespace around the reply is ignored, but not inside it. The rest must be eight ASCII digits
// that form a calendar date, so a login page, 29 February 2023 and full-width digits are all
// rejected.
TEST_P(VersionReply, OnlyEightDigitsOfARealDateCount) {
    const auto got = versionFromReply(GetParam().body);
    if (GetParam().version) {
        // Stops here when there is no value, since the next line dereferences it.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, GetParam().version);
    } else {
        // The message is evaluated only on failure, when got does hold a value.
        EXPECT_FALSE(got.has_value()) << *got;
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, VersionReply,
                         ::testing::ValuesIn(std::vector<ReplyCase>{
                             {"20240305", "20240305"},
                             {"20240305\r\n", "20240305"},
                             {" \t20240229\n\n", "20240229"},
                             {"", nullptr},
                             {"\r\n", nullptr},
                             {"<html>", nullptr},
                             {"<html><body>Anmeldung erforderlich</body></html>", nullptr},
                             {"2024030", nullptr},
                             {"202403051", nullptr},
                             {"2024 0305", nullptr},
                             {"20241305", nullptr},
                             {"20230229", nullptr},
                             {"20240431", nullptr},
                             {"00000000", nullptr},
                             {"２０２４0305", nullptr},
                         }));

struct DueCase {
    const char* lastUpdate;
    int interval;
    bool due;
};

class UpdateDue : public ::testing::TestWithParam<DueCase> {};

// Today is 15.03.2024 in every case.
TEST_P(UpdateDue, FollowsTheInterval) {
    platform::LocalTime today;
    today.year = 2024;
    today.month = 3;
    today.day = 15;
    EXPECT_EQ(updateCheckDue(GetParam().lastUpdate, GetParam().interval, today), GetParam().due)
        << GetParam().lastUpdate << " interval " << GetParam().interval;
}

// A check is due once the distance reaches interval times seven days, in either direction. For
// 20240223 and interval 3 that is 6 days to 29 February plus 15 in March, exactly 21. Intervals
// outside 1 to 4 switch the check off, but a stored text that is no real date is due even then.
INSTANTIATE_TEST_SUITE_P(Days, UpdateDue,
                         ::testing::ValuesIn(std::vector<DueCase>{
                             {"20240309", 1, false},  // six days
                             {"20240308", 1, true},   // seven days
                             {"20240302", 2, false},
                             {"20240301", 2, true},
                             {"20240223", 3, true},
                             {"20240216", 4, true},  // 28 days across 29 February
                             {"20240217", 4, false},
                             {"20240322", 1, true},  // a week in the future counts too
                             {"20240315", 1, false},
                             {"", 1, true},
                             {"2024031", 1, true},
                             {"20240101", 0, false},
                             {"20240101", 5, false},
                             {"20230101", -1, false},
                             {"2024ab15", 1, true},  // not a date: due, and rewritten
                             {"20241315", 0, true},
                             {"20240230", 5, true},
                         }));

TEST(UpdateRules, LastUpdateIsReadAndWrittenInTheConfigurationFolder) {
    const test::Sandbox sandbox;
    const TempDir& dir = sandbox.programDir;
    // The stored date is unreadable, so the first check must be due. DataPath is there to show
    // that saving leaves other entries alone.
    dir.write("options.ini", "[Update]\r\nLastUpdate=2024ab15\r\n[Options]\r\nDataPath=x\r\n");
    OptUpdateIntervall = 1;
    EXPECT_TRUE(LastUpdateCheck());
    SaveLastUpdate();
    const std::string today = formatDateTime(platform::localNow(), "yyyymmdd");
    EXPECT_EQ(OptLastUpdate, today);
    // Read afresh from disk, so the date must have reached the file and not just the global
    // option.
    const IniFile ini(dir.file("options.ini"));
    EXPECT_EQ(ini.readString("Update", "LastUpdate", ""), today);
    EXPECT_EQ(ini.readString("Options", "DataPath", ""), "x");
    // Zero days have passed since the saved date, fewer than the seven that interval 1 asks for.
    EXPECT_FALSE(LastUpdateCheck());
}

TEST(UpdateRules, AddressesOfTheWebsite) {
    EXPECT_EQ(versionFileAddress("https://h.example"), "https://h.example/downloads/version.dat");
    EXPECT_EQ(downloadPageAddress("https://h.example"),
              "https://h.example/download.html#NewVersion");
    // Finding the prefix at position 0 means the address starts with it.
    EXPECT_EQ(websiteBaseAddress().rfind("https://", 0), 0u);
    // The functions above add their own slash, so a base ending in one would give a double slash.
    EXPECT_NE(websiteBaseAddress().back(), '/');
}

}  // namespace
}  // namespace sorvinex
