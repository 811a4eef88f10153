// The comment dialog's rewrite on big files and at awkward places.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What the rewrite must give: the lines as a reader sees them, the first comment line
// replaced (or one appended), CR LF after each.
std::string expectedRewrite(const std::string& before, const std::string& comment) {
    LineReader lines{std::string_view(before)};
    std::string out;
    bool replaced = false;
    std::string_view line;
    while (lines.next(line)) {
        if (!replaced && line.starts_with("[K] ")) {
            out += "[K] " + comment;
            replaced = true;
        } else {
            out += line;
        }
        out += "\r\n";
    }
    if (!replaced)
        out += "[K] " + comment + "\r\n";
    return out;
}

constexpr std::size_t kChunk = std::size_t{1} << 20;

// A file of more than two read chunks with the comment line starting `shift` bytes before
// the first chunk's end (negative: after it), bare LF and lone CR among the line breaks.
std::string bigCatalogue(long shift, bool withComment) {
    std::string s = "[Drive] /: \r\n[Root] /x/\r\n";
    const std::size_t at = static_cast<std::size_t>(static_cast<long>(kChunk) - shift);
    for (std::size_t k = 0; s.size() < at; ++k) {
        s += "[D] Ordner\\Datei " + std::to_string(k) + (k % 7 == 0 ? "\r\r\n" : "\r\n");
        if (k % 5 == 0)
            s.back() = '\n', s[s.size() - 2] = 'x';  // a bare LF
    }
    s.resize(at);
    s += '\n';
    if (withComment)
        s += "[K] alt\r\n";
    while (s.size() < 2 * kChunk + 100)
        s += "[V] a\\b\r\n[D] a\\b\\c\n";
    return s;
}

class BigCommentRewrite : public ::testing::TestWithParam<long> {};

TEST_P(BigCommentRewrite, ChangesOnlyTheCommentLineAndBareLineFeeds) {
    TempDir dir;
    for (bool withComment : {true, false}) {
        const std::string before = bigCatalogue(GetParam(), withComment);
        const std::string path = dir.write("k.sorvx", before);
        std::string why;
        ASSERT_TRUE(writeDialogComment(path, " neu ", &why)) << why;
        EXPECT_TRUE(dir.read("k.sorvx") == expectedRewrite(before, " neu ")) << withComment;
    }
}

INSTANTIATE_TEST_SUITE_P(AroundTheChunkEnd, BigCommentRewrite,
                         ::testing::Values(0L, 1L, 2L, 3L, 4L, 5L, -1L, -3L));

TEST(CommentRewrite, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.write("k.sorvx", "[Drive] /: \r\n[Root] /x/\r\n");
    fs::permissions(path, fs::perms::owner_read);
    std::string why;
    EXPECT_FALSE(writeDialogComment(path, "neu", &why));
    EXPECT_NE(why.find("schreibgeschützt"), std::string::npos) << why;
    EXPECT_EQ(dir.read("k.sorvx"), "[Drive] /: \r\n[Root] /x/\r\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read);
#endif
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

#ifndef _WIN32
TEST(CommentRewrite, PipeNamedLikeACatalogueIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string path = dir.file("k.sorvx");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: opening it plainly would block
    std::string why;
    EXPECT_FALSE(writeDialogComment(path, "neu", &why));
    EXPECT_EQ(why, "\"" + path + "\" kann nicht gelesen werden.");
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}
#endif

TEST(CommentRewrite, LongCommentTwiceGivesOneLineAndKeepsTheMode) {
    TempDir dir;
    const std::string path = dir.write("k.sorvx", "[Drive] /: \r\n[Root] /x/\r\n[D] a\r\n");
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(path, perms);
    const std::string comment(100000, 'k');
    ASSERT_TRUE(writeDialogComment(path, comment));
    ASSERT_TRUE(writeDialogComment(path, comment));
    EXPECT_EQ(dir.read("k.sorvx"), "[Drive] /: \r\n[Root] /x/\r\n[D] a\r\n[K] " + comment + "\r\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(path).permissions(), perms);
#endif
}

}  // namespace
}  // namespace sorvinex
