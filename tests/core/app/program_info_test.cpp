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

TEST(ProgramInfo, VersionDateIsTheProgramFilesDay) {
    EXPECT_TRUE(std::regex_match(GetKompilierDatum(), std::regex(R"(\d\d\.\d\d\.\d{4})")))
        << GetKompilierDatum();
}

}  // namespace
}  // namespace sorvinex
