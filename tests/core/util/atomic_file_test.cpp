#include "core/util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/catalogue/catalogue_format.h"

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

// Each writer that renames a finished file into place, writing "new" over `target`.
struct RenamingWriter {
    const char* name;
    std::function<bool(const std::string& target)> write;
};

const std::vector<RenamingWriter> kRenamingWriters = {
    {"WholeFile", [](const std::string& t) { return writeFileAtomically(t, "new"); }},
    {"Catalogue",
     [](const std::string& t) {
         CatalogueWriter w;
         if (!w.openFile(t))
             return false;
         w.copyLine("new");
         return w.commit();
     }},
    {"Comment", [](const std::string& t) { return writeDialogComment(t, "new"); }},
};

class FolderFlush : public ::testing::TestWithParam<RenamingWriter> {};

// The folder is flushed once the new file holds the name, so the rename itself is durable.
TEST_P(FolderFlush, FollowsTheRenameIntoPlace) {
    TempDir dir;
    const std::string target = dir.write("k.sorvx", "old\r\n");
    std::vector<std::string> flushed;
    bool renamedBeforeFlush = false;
    setFolderSyncObserver([&](const std::string& folder) {
        flushed.push_back(folder);
        std::string now;
        renamedBeforeFlush = readWholeFile(target, now, 1000) && now.find("new") != now.npos;
    });
    const bool ok = GetParam().write(target);
    setFolderSyncObserver(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(toPath(flushed[0]), dir.path()));
    EXPECT_TRUE(renamedBeforeFlush);
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, FolderFlush, ::testing::ValuesIn(kRenamingWriters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, FailedWriteFlushesNoFolder) {
    TempDir dir;
    int flushes = 0;
    setFolderSyncObserver([&](const std::string&) { ++flushes; });
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/f.ini"), "new"));
    setFolderSyncObserver(nullptr);
    EXPECT_EQ(flushes, 0);
}

}  // namespace
}  // namespace sorvinex
