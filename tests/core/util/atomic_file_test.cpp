#include "core/util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    dir.write("f.ini", "old contents that are longer");
    ASSERT_TRUE(writeFileAtomically(dir.file("f.ini"), "new"));
    EXPECT_EQ(dir.read("f.ini"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    TempDir dir;
    dir.write("f.ini", "old");
    std::filesystem::create_directory(dir.path() / "f.ini.d");
    std::string why;
    // A folder cannot be replaced by a file: the rename fails after the write.
    EXPECT_FALSE(writeFileAtomically(dir.file("f.ini.d"), "new", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("f.ini"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/f.ini"), "new"));
}

TEST(AtomicFile, ReadRespectsTheLimit) {
    TempDir dir;
    dir.write("f", std::string(100, 'x'));
    std::string out;
    EXPECT_TRUE(readWholeFile(dir.file("f"), out, 100));
    EXPECT_EQ(out.size(), 100u);
    EXPECT_FALSE(readWholeFile(dir.file("f"), out, 99));
    EXPECT_FALSE(readWholeFile(dir.file("none"), out, 99));
}

}  // namespace
}  // namespace sorvinex
