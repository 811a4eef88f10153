// Writes into a small tmpfs that is full or mounted read-only: each writer must report its
// error and leave every file there byte for byte. Needs root (or the right to mount).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "reliability/writers.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;
using test::Writer;
using test::WriterFixture;

// Each file's bytes; a large one by its size and hash, so that a failure stays readable.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string bytes = test::readBytes(e.path());
        if (bytes.size() > 2048)
            bytes = std::to_string(bytes.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>{}(bytes));
        files[fromPath(e.path().filename())] = std::move(bytes);
    }
    return files;
}

// Fills the file system holding `path` until nothing more fits.
void fill(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fputc('f', f);  // the last partial block
    std::fclose(f);
}

class SmallDisk : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        fx.sources = dir.path() / "quellen";
        fx.store = dir.path() / "ablage";
        std::filesystem::create_directories(fx.store);
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        if (::mount("tmpfs", fx.store.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
        test::makeSourceTrees(fx.sources);
    }
    void TearDown() override {
        resetOptionsToProgramStart();
        if (mounted && ::umount2(fx.store.c_str(), 0) != 0)
            ::umount2(fx.store.c_str(), MNT_DETACH);
    }

    TempDir dir;
    WriterFixture fx;
    bool mounted = false;
};

TEST_P(SmallDisk, FullDiskReportsAndKeepsEveryFile) {
    const Writer& w = GetParam();
    // Written a few times first, so that copies the writer keeps are there too.
    ASSERT_EQ(w.write(fx, 0), "");
    ASSERT_EQ(w.write(fx, 1), "");
    ASSERT_EQ(w.write(fx, 0), "");
    const auto filler = fx.store / "fuellung";
    fill(filler);
    const auto before = contentsOf(fx.store);

    const std::string error = w.write(fx, 1);
    EXPECT_NE(error, "");
    EXPECT_EQ(contentsOf(fx.store), before) << "error reported: " << error;

    // With room again the same write completes.
    std::filesystem::remove(filler);
    EXPECT_EQ(w.write(fx, 1), "");
}

TEST_P(SmallDisk, ReadOnlyFolderReportsAndKeepsEveryFile) {
    const Writer& w = GetParam();
    ASSERT_EQ(w.write(fx, 0), "");
    ASSERT_EQ(w.write(fx, 1), "");
    ASSERT_EQ(w.write(fx, 0), "");
    ASSERT_EQ(::mount("tmpfs", fx.store.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const auto before = contentsOf(fx.store);

    const std::string error = w.write(fx, 1);
    EXPECT_NE(error, "");
    EXPECT_EQ(contentsOf(fx.store), before) << "error reported: " << error;
}

INSTANTIATE_TEST_SUITE_P(Writers, SmallDisk, ::testing::ValuesIn(test::allWriters()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvinex
