/*
 * Checks renaming and deleting on real files, mainly for what they must not do: overwrite another
 * file or remove a folder. Each refusal is followed by a look at the folder, since an error code
 * alone would not show that the files survived.
 */
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace sorvinex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(RenameNoReplace, RenamesButNeverReplaces) {
    TempDir dir;
    const std::string a = dir.write("a.sorvx", "A");
    const std::string b = dir.write("b.sorvx", "B");

    const FileOpResult taken = renameNoReplace(a, b);
    EXPECT_EQ(taken.error, FileOpError::AlreadyExists) << taken.systemText;
    EXPECT_EQ(dir.read("a.sorvx"), "A");
    EXPECT_EQ(dir.read("b.sorvx"), "B");

    EXPECT_TRUE(renameNoReplace(a, dir.file("c.sorvx")).ok());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(dir.read("c.sorvx"), "A");

    // The file moved away above, so the missing source is reported although the new name is free.
    EXPECT_EQ(renameNoReplace(a, dir.file("d.sorvx")).error, FileOpError::NotFound);
}

TEST(RenameNoReplace, ChangesTheLetterCaseOfTheSameFile) {
    TempDir dir;
    const std::string upper = dir.write("Urlaub.sorvx", "U");
    // Where names ignore case, the new name already leads to this very file. That must not count
    // as a taken name.
    const FileOpResult r = renameNoReplace(upper, dir.file("urlaub.sorvx"));
    ASSERT_TRUE(r.ok()) << r.systemText;
    EXPECT_EQ(dir.read("urlaub.sorvx"), "U");
#ifndef _WIN32  // Wine reports success but keeps the old case
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"urlaub.sorvx"});
#endif
}

TEST(DeleteFile, RemovesFilesButNeverFolders) {
    TempDir dir;
    fs::create_directory(dir.path() / "y.sorvx");
    // The folder is empty, so a call that also removes empty folders would succeed here and be
    // noticed.
    EXPECT_FALSE(deleteFile(dir.file("y.sorvx")).ok());
    EXPECT_TRUE(fs::is_directory(dir.path() / "y.sorvx"));

    const std::string x = dir.write("x.sorvx", "x");
    EXPECT_TRUE(deleteFile(x).ok());
    EXPECT_FALSE(fs::exists(x));
    EXPECT_EQ(deleteFile(x).error, FileOpError::NotFound);
}

}  // namespace
}  // namespace sorvinex::platform
