/*
 * Pins down which catalogue lines match a term and how the result lines look. A table of small
 * catalogues with handwritten results is run through the plain reference search and then through
 * the fast scan with several kernels and chunk sizes, so both are held to the same lines. Separate
 * tests cover line breaks, zero bytes and the removal of entry prefixes.
 */
#include "core/search/search_match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "core/search/catalogue_search.h"

namespace sorvinex {
namespace {

// The option stays fixed for the whole run and cancel stays false, so the result depends on the
// catalogue and the query alone.
std::vector<std::string> referenceHits(const std::string& catalogue, const SearchQuery& q,
                                       bool folderOption) {
    const std::atomic<bool> option{folderOption};
    const std::atomic<bool> cancel{false};
    HitList hits;
    searchCatalogueReference(catalogue, q, {option, cancel}, hits);
    return hits.toStrings();
}

// The fast scan with every kernel and chunk sizes down to a few bytes, so that lines and
// terms cross chunk borders; each run must give `expected`.
void expectFastHits(const std::string& catalogue, const SearchQuery& q, bool folderOption,
                    const std::vector<std::string>& expected) {
    const std::atomic<bool> option{folderOption};
    const std::atomic<bool> cancel{false};
    for (const ScanKernel kernel : availableScanKernels()) {
        // The largest size, 64 KiB, takes each catalogue of this file in one piece, as the
        // counterpart to the sizes that cut it up.
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{64}, std::size_t{1} << 16}) {
            HitList hits;
            const ScanResult r =
                searchCatalogueBytes(catalogue, q, {option, cancel}, hits, {chunk, kernel});
            EXPECT_EQ(r.outcome, ScanOutcome::Completed);
            EXPECT_EQ(hits.toStrings(), expected)
                << "kernel " << static_cast<int>(kernel) << ", chunk " << chunk;
        }
    }
}

// The table fills this type by position, so the order of the fields matters. The two bools stand
// side by side, and swapping them would still compile.
struct RuleCase {
    const char* what;
    const char* term;
    bool wholeWords;
    bool folderOption;
    std::vector<std::string> lines;  // catalogue lines, joined with CR LF
    // Complete result lines with the drive label in front, in catalogue order. An empty list
    // demands that nothing is found.
    std::vector<std::string> expected;
};

// The value appears as the label of the result lines but is not searched itself: the term "urlaub"
// gives no hit through it. This string and the next must stay above the table, which reads them
// during start-up initialisation in file order.
const std::string kDrive = "[Drive] D: Urlaub";
// This root ends in its separator. Where a root lacks one, the result shows it added: "E:\X" and
// "Musik\a.mp3" give "E:\X\Musik\a.mp3".
const std::string kRoot = "[Root] D:\\";

// For whole words in a name, the term needs the same separator (blank, - or _) on both sides, or
// the name's start or end on one side. So "a-song-b" and "live_song" match, while "a-song_b" and
// "mein song.mp3" do not. Folders are matched with a blank on each side of the term: "urlaub"
// finds "Mein Urlaub 2020" but not "Urlaub 2020" right after a backslash. Blanks typed with the
// term add to these, so " rom " needs two on each side in a folder, while files are searched for
// "rom".
const RuleCase kRuleCases[] = {
    {"substring, name only",
     "Song",
     false,
     false,
     {kDrive, kRoot, "[D] Musik\\mein_song.mp3"},
     {"[\"D: Urlaub\"] mein_song.mp3"}},
    {"whole word: separators before and after",
     "song",
     true,
     false,
     {kDrive, kRoot, "[D] mein_song.mp3", "[D] song-live.mp3", "[D] mein song live.mp3",
      "[D] mein song.mp3", "[D] live_song", "[D] a-song-b", "[D] a_song_b", "[D] a-song_b",
      "[D] a song-b", "[D] SONG", "[D] songs", "[D] x\\song"},
     {"[\"D: Urlaub\"] song-live.mp3", "[\"D: Urlaub\"] mein song live.mp3",
      "[\"D: Urlaub\"] live_song", "[\"D: Urlaub\"] a-song-b", "[\"D: Urlaub\"] a_song_b",
      "[\"D: Urlaub\"] SONG", "[\"D: Urlaub\"] song"}},
    {"whole word on the full path: the path's start is no word start",
     "song",
     true,
     true,
     {kDrive, kRoot, "[D] song-live.mp3", "[D] Musik\\live song"},
     {"[\"D: Urlaub\"] D:\\Musik\\live song"}},
    {"folder option: every file below a matching root",
     "bilder",
     false,
     true,
     {kDrive, "[Root] D:\\Bilder\\", "[V] Italien", "[D] Italien\\strand.jpg", "[D] a.txt"},
     {"[\"D: Urlaub\"] D:\\Bilder\\Italien\\strand.jpg", "[\"D: Urlaub\"] D:\\Bilder\\a.txt"}},
    {"folder rule: term after a path separator",
     "urlaub",
     false,
     true,
     {kDrive, "[Root] D:\\", "[V] Bilder\\Urlaub 2020", "[V] Bilder\\Mein Urlaub 2020"},
     {"[\"D: Urlaub\"] D:\\Bilder\\Mein Urlaub 2020\\"}},
    {"folder rule: term before the closing separator",
     "2020",
     false,
     true,
     {kDrive, "[Root] D:\\", "[V] Bilder\\Urlaub 2020", "[V] Bilder\\Urlaub 2020 Juli"},
     {"[\"D: Urlaub\"] D:\\Bilder\\Urlaub 2020 Juli\\"}},
    {"folder rule: result line of a folder hit",
     "italien",
     false,
     true,
     {kDrive, kRoot, "[V] Bilder\\Mein Italien 1"},
     {"[\"D: Urlaub\"] D:\\Bilder\\Mein Italien 1\\"}},
    {"folder lines are not tested with the folder option off",
     "urlaub",
     false,
     false,
     {kDrive, kRoot, "[V] Mein Urlaub 2020"},
     {}},
    {"a term typed with blanks keeps them for folders only",
     " rom ",
     false,
     true,
     {kDrive, kRoot, "[V] a rom b", "[V] a  rom  b", "[D] xromx"},
     {"[\"D: Urlaub\"] D:\\a  rom  b\\", "[\"D: Urlaub\"] D:\\xromx"}},
    {"capital A umlaut against small a umlaut",
     "Ärger",
     false,
     false,
     {kDrive, kRoot, "[D] ärger.txt", "[D] ÄRGER.txt", "[D] Ärger.txt"},
     {"[\"D: Urlaub\"] ÄRGER.txt", "[\"D: Urlaub\"] Ärger.txt"}},
    {"no drive and no root line",
     "song",
     false,
     true,
     {"[D] Musik\\song.mp3", "[V] Alte song Sammlung"},
     {"[\"\"] Musik\\song.mp3", "[\"\"] Alte song Sammlung\\"}},
    {"POSIX root: paths shown with /",
     "song",
     false,
     true,
     {"[Drive] /: DATEN", "[Root] /media/x/", "[D] Musik\\song.mp3", "[V] Meine song Liste"},
     {"[\"/: DATEN\"] /media/x/Musik/song.mp3", "[\"/: DATEN\"] /media/x/Meine song Liste/"}},
    {"POSIX root: a term with / meets the shown path",
     "musik/s",
     false,
     true,
     {"[Drive] /: DATEN", "[Root] /media/x/", "[D] Musik\\song.mp3"},
     {"[\"/: DATEN\"] /media/x/Musik/song.mp3"}},
    {"POSIX root: a term with \\ does not",
     "musik\\s",
     false,
     true,
     {"[Drive] /: DATEN", "[Root] /media/x/", "[D] Musik\\song.mp3"},
     {}},
    {"term across root and relative path",
     "x\\mu",
     false,
     true,
     {"[Drive] E: ", "[Root] E:\\X", "[D] Musik\\a.mp3", "[D] Noten\\b.mp3"},
     {"[\"E:\"] E:\\X\\Musik\\a.mp3"}},
    {"later drive and root lines apply to the lines after them",
     "a",
     false,
     true,
     {"[D] a1", "[Drive] C: Eins", "[Root] C:\\r", "[D] a2", "[Drive] E: Zwei", "[Root] /m",
      "[D] k\\a3"},
     {"[\"\"] a1", "[\"C: Eins\"] C:\\r\\a2", "[\"E: Zwei\"] /m/k/a3"}},
    {"values trimmed, prefixes exact",
     "song",
     false,
     false,
     {"[Drive]   D: X  ", "[root] Q:\\", "[D]    song.mp3   ", "[d] song2", " [D] song3",
      "[K] song", "[D]xsong4", "[D] "},
     {"[\"D: X\"] song.mp3", "[\"D: X\"] song4"}},
    {"a term that is only blanks matches no file",
     "  ",
     false,
     false,
     {kDrive, kRoot, "[D] a  b"},
     {}},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. Without it, a failing case would be printed as a dump of its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.what;
}

// Holds no state. It ties the table's type to the parameterised test below.
class SearchRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SearchRules, GiveTheExpectedResultLines) {
    const RuleCase& c = GetParam();
    std::string catalogue;
    // The last line gets a break as well. Catalogues that end without one are covered by the line
    // break test.
    for (const std::string& line : c.lines)
        catalogue += line + "\r\n";
    const SearchQuery q(c.term, c.wholeWords);
    // The reference search is checked first, which helps to place a failure: if both checks fail,
    // a rule has changed, and if the second fails alone, the fast scan departs from the rules.
    EXPECT_EQ(referenceHits(catalogue, q, c.folderOption), c.expected) << c.what;
    expectFastHits(catalogue, q, c.folderOption, c.expected);
}

// Without a name generator, the cases are numbered by their place in the table, so inserting one
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, SearchRules, testing::ValuesIn(kRuleCases));

// A plain test that shares its suite name with the fixture. The table's cases run under
// "Table/SearchRules", so a filter on "SearchRules.*" selects this test without them.
TEST(SearchRules, LineBreaksAsTheCatalogueReaderTakesThem) {
    const SearchQuery q("song", false);
    // The strings with a zero byte are built with explicit lengths, 23 and 11, because
    // construction from a bare literal would stop at the zero. That byte counts as an ordinary
    // character: "a\0song" contains the term, "so\0ng" does not. A CR at the very end of the
    // catalogue is dropped from the last line.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"[Root] D:\\\n[D] song.mp3\n[D] b.mp3", {"[\"\"] D:\\song.mp3"}},
        {"[Root] D:\\\r\n[D] b\r\n[D] song.mp3", {"[\"\"] D:\\song.mp3"}},
        {"[Root] D:\\\r\n[D] b\r\n[D] song.mp3\r", {"[\"\"] D:\\song.mp3"}},
        // A lone CR breaks no line: all of it is one root line.
        {"[Root] D:\\\r[D] song.mp3\r[D] b\r", {}},
        {std::string("[D] a\0song\r\n[D] so\0ng\r\n", 23), {std::string("[\"\"] a\0song", 11)}},
        {"", {}},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(referenceHits(bytes, q, true), expected) << bytes;
        expectFastHits(bytes, q, true, expected);
    }
}

TEST(SearchStripPrefix, RemovesOnlyTheEntryPrefixes) {
    // A blank after the bracket is not required: "[L]x" gives "x". Letter case counts, and a
    // result line that starts with a quoted drive label must come back unchanged, because its
    // bracket is not an entry prefix. A bare "[D]" leaves an empty text, while the cut-off "[D"
    // stays as it is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"[D]  Musik\\a.mp3  ", "Musik\\a.mp3"},
        {"[V] Tag1", "Tag1"},
        {"[K] Kommentar", "Kommentar"},
        {"[L]x", "x"},
        {"[\"D: Urlaub\"] D:\\a.jpg", "[\"D: Urlaub\"] D:\\a.jpg"},
        {"[X] a", "[X] a"},
        {"[d] a", "[d] a"},
        {"[D", "[D"},
        {"[D]", ""},
    };
    for (const auto& [line, stripped] : cases)
        EXPECT_EQ(StripPrefix(line), stripped) << line;
}

}  // namespace
}  // namespace sorvinex
