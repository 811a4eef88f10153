/*
 * Checks the write test for folders and the version date taken from a file's modification time.
 * Both work on real files: the write test has to create something to get its answer, so the tests
 * also look at what is in the folder afterwards. The dates are compared as local days.
 */
#include "core/app/program_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "core/util/fs_path.h"
#include "platform/user_folders.h"

#include "support/file_times.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::localTime;
using test::setModified;
using test::TempDir;

TEST(ProgramInfo, WriteTestLeavesNothingBehind) {
    TempDir dir;
    EXPECT_TRUE(HatSchreibrechte(dir.str()));
    // A trailing separator makes no difference.
    EXPECT_TRUE(HatSchreibrechte(dir.str() + "/"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    dir.write("file", "x");
    // A path that is a file, or whose folder does not exist, gives false instead of an exception.
    EXPECT_FALSE(HatSchreibrechte(dir.file("file")));
    EXPECT_FALSE(HatSchreibrechte(dir.file("missing/folder")));
}

// The probe never takes a name that exists: the user's own test.tmp keeps its content, and
// so does a file that a link of that name points to.
TEST(ProgramInfo, WriteTestLeavesTheUsersFilesAlone) {
    TempDir dir;
    dir.write("test.tmp", "meins");
    dir.write("ziel", "auch meins");
#ifndef _WIN32
    // This is the name probed below as "data" + "test.tmp". Opening it for writing would follow
    // the link and empty "ziel".
    std::filesystem::create_symlink(dir.path() / "ziel", dir.path() / "datatest.tmp");
#endif
    EXPECT_TRUE(HatSchreibrechte(dir.str()));
    EXPECT_TRUE(canCreateAndDelete(dir.file("data") + "test.tmp"));
    EXPECT_TRUE(canCreateAndDelete(dir.file("test.tmp")));
    EXPECT_EQ(dir.read("test.tmp"), "meins");
    EXPECT_EQ(dir.read("ziel"), "auch meins");
    // The two files, plus the link where there is one: a probe left behind would raise the count.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
#ifndef _WIN32
    EXPECT_EQ(entries, 3u);
#else
    EXPECT_EQ(entries, 2u);
#endif
}

// The local day of a file's modification time, through the standard library alone.
std::string shownDay(std::time_t t) {
    // Copied at once, because localtime returns a buffer that later calls may overwrite.
    std::tm local = *std::localtime(&t);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

TEST(ProgramInfo, VersionDateIsTheFilesLocalDay) {
    struct Case {
        std::time_t modified;
        const char* shown;
    };
    // The seconds around midnight show the use of local time: in a zone away from UTC, one of them
    // would fall on a neighbouring day if read as UTC.
    const Case cases[] = {{localTime(2026, 3, 4, 9, 8, 7), "04.03.2026"},
                          {localTime(2025, 12, 31, 23, 59, 59), "31.12.2025"},
                          {localTime(2026, 1, 1, 0, 0, 1), "01.01.2026"}};
    TempDir dir;
    const std::string file = dir.write("sorvinex", "x");
    for (const Case& c : cases) {
        setModified(toPath(file), c.modified);
        EXPECT_EQ(versionDateOf(file), c.shown);
    }
    // A missing file gives an empty text.
    EXPECT_EQ(versionDateOf(dir.file("fehlt")), "");
}

// GetKompilierDatum follows the modification time of the running program's file, here the test
// program itself.
TEST(ProgramInfo, VersionDateIsTheProgramFilesDay) {
    const auto modified = std::filesystem::last_write_time(toPath(platform::programFile()));
    // The file clock may count from another epoch, so it is converted first. The cast to seconds
    // then fits to_time_t whatever the file clock's resolution.
    const auto sys = std::chrono::file_clock::to_sys(modified);
    EXPECT_EQ(GetKompilierDatum(), shownDay(std::chrono::system_clock::to_time_t(
                                       std::chrono::time_point_cast<std::chrono::seconds>(sys))));
}

}  // namespace
}  // namespace sorvinex
