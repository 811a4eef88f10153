// A catalogue with "[I] " and "[Medium] " lines reads, for every reader of the format,
// exactly as the same catalogue without them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/browser/browser_tree.h"
#include "core/catalogue/catalogue_details.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/folder_walk.h"
#include "core/catalogue/medium_line.h"
#include "core/search/catalogue_search.h"
#include "support/quiet_walk.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Quiet = test::QuietWalk;

// Gives the bytes a names-only walk would have written. The reader hands out lines without their
// breaks, so CR LF is put back after each line kept; the result can be compared byte for byte only
// with a file that uses CR LF throughout.
std::string withoutDetailLines(const std::string& bytes) {
    std::string out;
    LineReader lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        if (!line.starts_with("[I] ") && !line.starts_with("[Medium] "))
            out.append(line).append("\r\n");
    }
    return out;
}

// One tree read in twice, names only and with details. Names that look like the new lines'
// values ("2027", "Z", "files=", "-") would show a reader that takes an "[I] " or
// "[Medium] " line for an entry.
class DetailLinesReaders : public ::testing::Test {
protected:
    // The two catalogues lie in separate folders so that both can be called Urlaub.sorvx. A
    // different file name would show up in the browser's tree and spoil the comparison.
    TempDir tree, names, details;
    std::string plainFile, detailFile;

    void SetUp() override {
        // Six files of three bytes each: that is where the size 3 and the file count 6 expected
        // further down come from.
        for (const char* f : {"Konzert 2027.mp3", "Z/1 Z.txt", "Z/files=2 bytes=3", "- -",
                              "Medium/I 12.jpg", "Reise/Tag 1/Strand 0.jpg"})
            tree.write(f, "abc");
        // An empty folder has a line of its own but no entries below it, so its detail line is
        // followed directly by whatever comes next.
        fs::create_directories(tree.path() / "leer 2027");
        const std::string root = tree.str() + static_cast<char>(fs::path::preferred_separator);
        plainFile = names.file("Urlaub.sorvx");
        detailFile = details.file("Urlaub.sorvx");
        for (const auto& [target, on] : {std::pair{plainFile, false}, {detailFile, true}}) {
            Quiet quiet;
            WalkRequest request{root, target, std::nullopt};
            request.details = on;
            ASSERT_EQ(writeCatalogue(request, quiet).result, WalkResult::Complete);
        }
        // Checks the setup itself. Without a real "[I] 3 " line the two files could be equal and
        // each comparison below would pass without testing anything; the next check makes sure
        // that the detail lines are the sole difference.
        ASSERT_NE(details.read("Urlaub.sorvx").find("\r\n[I] 3 "), std::string::npos);
        ASSERT_EQ(withoutDetailLines(details.read("Urlaub.sorvx")), names.read("Urlaub.sorvx"));
    }
};

// Runs one search with its own flags and hit list and copies the hits into strings, so that two
// runs can be compared as plain vectors, order included.
std::vector<std::string> hitsOf(const std::string& file, const std::string& term, bool folders,
                                bool wholeWords) {
    std::atomic<bool> folderOption{folders}, cancelled{false};
    HitList hits;
    searchCatalogueFile(file, SearchQuery(term, wholeWords), SearchControl{folderOption, cancelled},
                        hits);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < hits.size(); ++i)
        out.emplace_back(hits[i]);
    return out;
}

TEST_F(DetailLinesReaders, SearchFindsTheSameHits) {
    // Counts the hits of the plain file over all combinations. Two empty results are equal as
    // well, so the sum has to show that the terms really find something.
    std::size_t anyHits = 0;
    for (const char* term :
         {"2027", "z", "1", "3", "-", "files", "bytes=3", "medium", "i", "t0", "konzert", ":"}) {
        for (const bool folders : {false, true}) {
            for (const bool whole : {false, true}) {
                const auto plain = hitsOf(plainFile, term, folders, whole);
                EXPECT_EQ(hitsOf(detailFile, term, folders, whole), plain)
                    << term << " folders " << folders << " whole " << whole;
                anyHits += plain.size();
            }
        }
    }
    EXPECT_GT(anyHits, 10u);
}

// The command line's search with details: the search's hits, each with its entry's line.
TEST_F(DetailLinesReaders, SearchWithDetailsGivesTheSearchsHitsAndTheirLines) {
    std::size_t sized = 0;
    for (const char* term : {"2027", "z", "1", "-", "files", "t0", "reise", "strand"}) {
        for (const bool folders : {false, true}) {
            for (const std::string& file : {plainFile, detailFile}) {
                std::atomic<bool> folderOption{folders}, cancelled{false};
                std::vector<std::string> hits;
                ASSERT_TRUE(searchCatalogueWithDetails(
                    file, SearchQuery(term, false), SearchControl{folderOption, cancelled},
                    [&](std::string_view hit, const EntryDetails& d) {
                        hits.emplace_back(hit);
                        // A folder hit is told by its closing separator, which may be either
                        // slash. Folders carry a date but no size, so only file hits from the
                        // detailed catalogue are expected to have 3 bytes.
                        const bool folderHit = hit.ends_with("/") || hit.ends_with("\\");
                        if (file == plainFile || folderHit) {
                            EXPECT_FALSE(d.bytes) << hit;
                        } else {
                            EXPECT_EQ(d.bytes, 3u) << hit;
                            ++sized;
                        }
                        // The date is there for folders and files alike, but just in the detailed
                        // catalogue; in the plain one neither value may be set.
                        EXPECT_EQ(d.modified.has_value(), file == detailFile) << hit;
                    }));
                // The search with details must agree with the ordinary search on the same file, in
                // order and number, so a hit may be neither lost nor doubled while its detail line
                // is looked up.
                EXPECT_EQ(hits, hitsOf(file, term, folders, false)) << term << " " << folders;
            }
        }
    }
    EXPECT_GT(sized, 5u);
}

// The tree as the browser shows it: every node's kind and text, children in order.
std::string shape(const BrowserTree& t, std::uint32_t n, int depth = 0) {
    // The line is indented by two blanks per level and starts with the kind as a number, so a node
    // moved to another level or turned into another kind changes the text even when its name stays
    // the same.
    const BrowserTree::Node& node = t.node(n);
    std::string s = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                    std::to_string(static_cast<int>(node.kind)) + " " + std::string(t.text(n)) +
                    (node.misplaced ? " (misplaced)" : "") + "\n";
    // Children stand next to each other in the node array, so a first index and a count are enough
    // to visit them in order.
    for (std::uint32_t c = 0; c < node.childCount; ++c)
        s += shape(t, node.firstChild + c, depth + 1);
    return s;
}

TEST_F(DetailLinesReaders, BrowserShowsTheSameTreeAndOpensTheSameEntries) {
    BrowserTree plain, detailed;
    plain.loadFolder(names.str());
    detailed.loadFolder(details.str());
    ASSERT_EQ(plain.topLevel().size(), 1u);
    ASSERT_EQ(detailed.topLevel().size(), 1u);
    EXPECT_EQ(shape(detailed, detailed.topLevel()[0]), shape(plain, plain.topLevel()[0]));
    // With equal sizes and equal shapes, the same index can be used in both trees below.
    ASSERT_EQ(detailed.size(), plain.size());
    std::size_t opened = 0;
    for (std::uint32_t n = 0; n < plain.size(); ++n) {
        const BrowserOpenResult a = resolveBrowserNode(plain, n);
        const BrowserOpenResult b = resolveBrowserNode(detailed, n);
        EXPECT_EQ(b.status, a.status) << plain.text(n);
        EXPECT_EQ(b.fullPath, a.fullPath) << plain.text(n);
        EXPECT_EQ(b.exists, a.exists) << plain.text(n);
        EXPECT_EQ(b.listed, a.listed) << plain.text(n);
        // The tree has six files and five folders, eleven entries that exist on disk, so at least
        // ten nodes must resolve to something real. Otherwise the comparisons could agree on
        // failures alone.
        opened += a.exists ? 1 : 0;
    }
    EXPECT_GE(opened, 10u);
}

TEST_F(DetailLinesReaders, CommentDialogKeepsEveryOtherLine) {
    for (const std::string& file : {plainFile, detailFile}) {
        LineReader lines;
        ASSERT_TRUE(lines.openFile(file));
        EXPECT_FALSE(readDialogComment(lines)) << file;
    }
    // Taken before the first comment is written. Both rounds compare with these bytes plus one
    // "[K] " line, so the second round shows that the old comment was replaced and not added to.
    const std::string before = details.read("Urlaub.sorvx");
    // Appended after the last line, then replaced in place: the medium line is still found.
    for (const char* comment : {"Sommer 2027", "[I] 1 -"}) {
        ASSERT_TRUE(writeDialogComment(plainFile, comment));
        ASSERT_TRUE(writeDialogComment(detailFile, comment));
        // The second comment looks like a detail line itself. In the file it stands behind "[K] ",
        // so the filter keeps it and the two catalogues still match.
        EXPECT_EQ(withoutDetailLines(details.read("Urlaub.sorvx")), names.read("Urlaub.sorvx"));
        EXPECT_EQ(details.read("Urlaub.sorvx"), before + "[K] " + comment + "\r\n");
        LineReader lines;
        ASSERT_TRUE(lines.openFile(detailFile));
        EXPECT_EQ(readDialogComment(lines), std::optional<std::string>(comment));
        const auto medium = readMediumInfo(detailFile);
        ASSERT_TRUE(medium);
        EXPECT_EQ(medium->files, 6u);
    }
}

TEST_F(DetailLinesReaders, RefreshReadsTheSameHeader) {
    LineReader a, b;
    ASSERT_TRUE(a.openFile(plainFile));
    ASSERT_TRUE(b.openFile(detailFile));
    const RefreshHeader plain = readRefreshHeader(a);
    const RefreshHeader detailed = readRefreshHeader(b);
    EXPECT_EQ(detailed.driveLetter, plain.driveLetter);
    EXPECT_EQ(detailed.driveLabel, plain.driveLabel);
    EXPECT_EQ(detailed.root, plain.root);
    EXPECT_EQ(detailed.comment, plain.comment);
    // Ties the root to the real folder. The comparisons before it would also hold if both headers
    // were read wrongly in the same way.
    EXPECT_EQ(plain.root, tree.str() + static_cast<char>(fs::path::preferred_separator));
}

}  // namespace
}  // namespace sorvinex
