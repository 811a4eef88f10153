#include "core/app/program_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

TEST(ProgramInfo, WriteTestLeavesNothingBehind) {
    TempDir dir;
    EXPECT_TRUE(HatSchreibrechte(dir.str()));
    EXPECT_TRUE(HatSchreibrechte(dir.str() + "/"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    dir.write("file", "x");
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
    std::filesystem::create_symlink(dir.path() / "ziel", dir.path() / "datatest.tmp");
#endif
    EXPECT_TRUE(HatSchreibrechte(dir.str()));
    EXPECT_TRUE(canCreateAndDelete(dir.file("data") + "test.tmp"));
    EXPECT_TRUE(canCreateAndDelete(dir.file("test.tmp")));
    EXPECT_EQ(dir.read("test.tmp"), "meins");
    EXPECT_EQ(dir.read("ziel"), "auch meins");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
#ifndef _WIN32
    EXPECT_EQ(entries, 3u);
#else
    EXPECT_EQ(entries, 2u);
#endif
}

TEST(ProgramInfo, VersionDateIsTheProgramFilesDay) {
    EXPECT_TRUE(std::regex_match(GetKompilierDatum(), std::regex(R"(\d\d\.\d\d\.\d{4})")))
        << GetKompilierDatum();
}

}  // namespace
}  // namespace sorvinex
