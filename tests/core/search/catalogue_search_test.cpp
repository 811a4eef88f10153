/*
 * Checks the catalogue search by running one query through two implementations and comparing the
 * hit strings: searchCatalogueReference or the search on one thread supplies the expected list,
 * and the faster or threaded search must reproduce it. Much of the input is random text from
 * seeded generators, which build words into names, names into lines and lines into catalogues. The
 * tests on files write such text into a temporary folder and list it with enumerateCatalogues, and
 * some remove a file after listing so that it can't be opened. Each search takes two flags, the
 * folder option first and the cancel second, and either may be an atomic or a callable, so a test
 * can cancel at a chosen hit or probe.
 */
#include "core/search/catalogue_search.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/medium_line.h"
#include "core/search/ordered_search.h"
#include "support/temp_dir.h"
#include "support/unreadable_catalogues.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Flags with a fixed value for the searches. An atomic can't be copied, but "option ? kOn : kOff"
// still works, because both operands are lvalues of the same type and the expression only refers
// to one of them.
const std::atomic<bool> kOn{true};
const std::atomic<bool> kOff{false};

// Yields the expected hits as strings. The cancel flag is fixed to kOff, so the list covers the
// whole of the bytes and a test may cut it to any shorter prefix.
std::vector<std::string> reference(std::string_view bytes, const SearchQuery& q, bool option) {
    HitList hits;
    searchCatalogueReference(bytes, q, {option ? kOn : kOff, kOff}, hits);
    return hits.toStrings();
}

// ---- generated catalogues ------------------------------------------------------------

const char* const kWords[] = {"Musik",  "song",  "Song",  "SONG", "Urlaub", "urlaub", "2020",
                              "Bilder", "ärger", "Ärger", "Öl",   "straße", "live",   "mein",
                              "a",      "x",     "qz",    "g",    "ng",     "MP3",    "[D]"};
// The space stands twice, so it is drawn in 2 of 9 cases. The empty join glues two words together,
// which matters for whole-word queries, and the slashes turn one name into a path.
const char* const kJoins[] = {" ", " ", "-", "_", ".", "\\", "  ", "", "/"};
// Near misses of the line tags: cut off, without a value, indented or in lower case. The fast scan
// must judge them exactly as the plain rules do.
const char* const kOddLines[] = {"[Dr", "[Ro", "[Drive]",   "[Root]",
                                 "[D]", "[V",  " [D] song", "[d] song"};
const char* const kRoots[] = {
    "E:\\", "E:\\Bilder\\",          "/media/x/", "/media/song/", "C:\\Musik",
    "",     "  D:\\Urlaub 2020\\  ", "/"};

// Takes the remainder of a raw generator value, so a fixed seed repeats the same choices on each
// run. The list must not be empty, since the remainder by zero is undefined.
std::string pick(std::mt19937& rng, const auto& list) {
    return list[rng() % std::size(list)];
}

// Builds one to four words. No word in the table is empty, so the name has at least one character,
// even when the joins drawn are empty.
std::string randomName(std::mt19937& rng) {
    std::string s;
    const int words = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < words; ++i) {
        // The order of the test matters for the random sequence: for i > 0 the second draw is
        // skipped. Only the first word uses it, and gets a leading join in about 1 of 8 names.
        if (i > 0 || rng() % 8 == 0)
            s += pick(rng, kJoins);
        s += pick(rng, kWords);
    }
    if (rng() % 3 == 0)
        s += rng() % 2 ? ".mp3" : ".Jpg";
    // This comes after the extension, so a name such as "song.mp3\" can end in a separator or a
    // blank.
    if (rng() % 10 == 0)
        s += pick(rng, kJoins);
    return s;
}

// Draws one line without its line end. The thresholds are cumulative per cent: 70 file entries, 15
// folder entries, 3 drives, 3 roots, 2 "[K]" lines, 2 empty ones, 2 odd ones and 3 of junk. A k of
// 86, for example, fails the tests for 70 and 85 and gives a "[Drive]" line.
std::string randomLine(std::mt19937& rng) {
    const unsigned k = rng() % 100;
    if (k < 70)
        return "[D] " + randomName(rng);
    if (k < 85)
        return "[V] " + randomName(rng);
    // Drive and root lines turn up in the middle of a catalogue too, so the state that later hits
    // depend on changes during the scan.
    if (k < 88)
        return "[Drive] " + pick(rng, kWords) + ": " + randomName(rng);
    if (k < 91)
        return "[Root] " + pick(rng, kRoots);
    if (k < 93)
        return "[K] " + randomName(rng);
    if (k < 95)
        return "";
    if (k < 97)
        return pick(rng, kOddLines);
    // Junk has 0 to 39 bytes of any value. It may hold a NUL, invalid UTF-8, or a CR or LF that
    // breaks it into further lines.
    std::string junk;
    for (unsigned n = rng() % 40; n > 0; --n)
        junk += static_cast<char>(rng() % 256);
    return junk;
}

// Joins the given number of drawn lines. The real number can be higher, since junk may contain
// line feeds.
std::string randomCatalogue(std::mt19937& rng, int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        s += randomLine(rng);
        // Inner lines are always ended, with CRLF in about 3 of 4 cases and a bare LF otherwise.
        // The last line is left open about half the time, so the end of the input has to close a
        // line as well.
        if (i + 1 < lines || rng() % 2)
            s += rng() % 4 ? "\r\n" : "\n";
    }
    return s;
}

// ---- fast scan against the plain rules --------------------------------------------------

TEST(CatalogueSearch, FastScanGivesTheHitsOfThePlainRules) {
    // The terms cover letters outside ASCII in both cases, blanks at the edges, text across a path
    // separator, a tag together with its name, and a term with a line break inside it.
    const char* const terms[] = {"song",  "Urlaub",   "ärger", "Ä",         "2020",   "s",
                                 "a-b",   "musik\\s", "x/",    " song ",    "ng.mp3", "qzxj",
                                 "[d] s", "e:\\b",    "  ",    "g\r\n[d] s"};
    std::size_t hitsSeen = 0;
    // Three seeds, 16 terms, two word modes and three options make 288 reference searches, each
    // compared with every kernel at four chunk sizes.
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        const std::string catalogue = randomCatalogue(rng, 1500);
        for (const char* term : terms) {
            for (const bool whole : {false, true}) {
                const SearchQuery q(term, whole);
                for (int option = 0; option < 3; ++option) {
                    // Option 2 flips with the hits found so far: the plain search reads it
                    // at every line, the fast one only where a hit is possible.
                    HitList hits;
                    // The answer depends on the hit count: on at 0, off at 1, on at 2 and 3, off
                    // at 4. A fast scan that read the option too early or too late, before or
                    // after the wrong hit, would then differ from the reference.
                    auto flipping = [&hits] { return hits.size() % 3 != 1; };
                    const FlagRef optionFlag = option == 2 ? FlagRef(flipping)
                                               : option    ? FlagRef(kOn)
                                                           : FlagRef(kOff);
                    searchCatalogueReference(catalogue, q, {optionFlag, kOff}, hits);
                    // The strings are copied out here because the same list is cleared and filled
                    // again below.
                    const std::vector<std::string> expected = hits.toStrings();
                    hitsSeen += expected.size();
                    for (const ScanKernel kernel : availableScanKernels()) {
                        for (const std::size_t chunk : {1, 7, 64, 4096}) {
                            // The flipping option reads this very list, so each run must start
                            // from zero hits as the reference did. Without the clear, the option
                            // would begin in another state and old hits would be compared too.
                            hits.clear();
                            const ScanResult r = searchCatalogueBytes(
                                catalogue, q, {optionFlag, kOff}, hits, {chunk, kernel});
                            // A fatal assertion ends the whole test at the first difference, which
                            // keeps one fault from printing thousands of long lists.
                            ASSERT_EQ(r.outcome, ScanOutcome::Completed);
                            ASSERT_EQ(hits.toStrings(), expected)
                                << "seed " << seed << ", term '" << term << "', whole " << whole
                                << ", option " << option << ", kernel " << static_cast<int>(kernel)
                                << ", chunk " << chunk;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(hitsSeen, 10000u);  // the generated catalogues do hold hits
}

// The cancel callable looks at the hit list itself, so the scan has to ask it again between two
// hits. With a limit of 17 the result must be exactly the first 17 reference hits, not 16 or 18.
TEST(CatalogueSearch, CancelStopsBeforeTheNextHit) {
    std::mt19937 rng(7);
    const std::string catalogue = randomCatalogue(rng, 2000);
    const SearchQuery q("song", false);
    const std::vector<std::string> all = reference(catalogue, q, true);
    // Also keeps all.begin() + limit below inside the list, since the largest limit is 17.
    ASSERT_GT(all.size(), 50u);
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        for (const ScanKernel kernel : availableScanKernels()) {
            HitList hits;
            auto enough = [&hits, limit] { return hits.size() >= limit; };
            const ScanResult r =
                searchCatalogueBytes(catalogue, q, {kOn, enough}, hits, {64, kernel});
            EXPECT_EQ(r.outcome, ScanOutcome::Cancelled);
            EXPECT_EQ(hits.toStrings(), std::vector<std::string>(all.begin(), all.begin() + limit));
            EXPECT_LT(r.stoppedAt, catalogue.size());
        }
    }
}

// Every file hit takes the size and time of the "[I] " line right after its entry line, in
// whatever region of the read that line falls; folder hits and entries without one take none.
TEST(CatalogueSearch, FileHitsCarryTheDetailsOfTheLineAfterTheirEntry) {
    using D = HitList::Details;
    std::string catalogue = "[Drive] E: X\r\n[Root] E:\\\r\n\r\n";
    // Gives each entry its own time, one hour apart, so details taken from a neighbouring entry
    // show up as a mismatch. Entry 4, for example, has 1600000000 + 4 * 3600 = 1600014400.
    auto timeOf = [](int i) { return std::int64_t{1600000000} + i * 3600; };
    for (int i = 0; i < 300; ++i) {
        const std::string folder = "song dir " + std::to_string(i / 10);
        // Every tenth entry opens a new folder, 30 in all. The folder has a detail line with a
        // real time, which must reach neither the folder hit nor the file after it.
        if (i % 10 == 0)
            catalogue += "[V] " + folder + "\r\n[I] - 2020-01-01T00:00:00Z\r\n";
        catalogue += "[D] " + folder + "\\song_" + std::to_string(i) + ".mp3\r\n";
        // Entries cycle through four cases: size and time, size with unknown time and a bare LF,
        // no detail line, and a detail line parted from its entry by an empty line. The last one
        // must count as having no details.
        switch (i % 4) {
            case 0:
                catalogue += "[I] " + std::to_string(i) + " " + utcTimeText(timeOf(i)) + "\r\n";
                break;
            case 1:
                catalogue += "[I] " + std::to_string(i) + " -\n";
                break;
            case 2:
                break;  // none
            default:
                catalogue += "\r\n[I] 999 -\r\n";  // not right after the entry
        }
    }
    catalogue += "[D] song_300.mp3\r\n[I] 300 " + utcTimeText(timeOf(300));  // no line end
    // Works out the details from the text of a hit alone. In "song dir 3\song_32.mp3" the last
    // "song_" is followed by 32, where std::stoi stops at the dot; 32 % 4 is 0, so size and time
    // are both expected.
    auto expected = [&](const std::string& hit) -> D {
        const std::size_t at = hit.rfind("song_");
        if (hit.back() == '\\' || at == std::string::npos)
            return {};  // a folder
        const int i = std::stoi(hit.substr(at + 5));
        if (i % 4 == 0)
            return {static_cast<std::uint64_t>(i), timeOf(i)};
        if (i % 4 == 1)
            return {static_cast<std::uint64_t>(i), D::kUnknownTime};
        return {};
    };
    // With the option off, "song" finds the 301 files and no folder. With it on, "dir" finds the
    // folders and the 300 files whose path runs through one.
    for (const bool option : {false, true}) {
        for (const ScanKernel kernel : availableScanKernels()) {
            for (const std::size_t chunk : {1, 7, 64, 4096}) {
                HitList hits;
                // "dir" finds the folders too when the option is on.
                ASSERT_EQ(
                    searchCatalogueBytes(catalogue, SearchQuery(option ? "dir" : "song", false),
                                         {option ? kOn : kOff, kOff}, hits, {chunk, kernel})
                        .outcome,
                    ScanOutcome::Completed);
                std::size_t folders = 0;
                for (std::size_t h = 0; h < hits.size(); ++h) {
                    const std::string line(hits[h]);
                    // Adds 1 for each line that ends in a backslash, the mark of a folder hit
                    // here.
                    folders += line.back() == '\\';
                    EXPECT_EQ(hits.details(h), expected(line))
                        << line << ", chunk " << chunk << ", option " << option;
                }
                EXPECT_EQ(hits.size() - folders,
                          option ? 300u : 301u);  // song_300 lies in no folder
                EXPECT_EQ(folders > 0, option);
            }
        }
    }
}

// Whatever form an "[I] " line has, a hit takes from it what the format's reader reads.
TEST(CatalogueSearch, HitDetailsAreWhatTheDetailLineReaderReads) {
    // The forms stand at the borders of what can be valid: 29 February in a leap year and in a
    // common one, one second before the epoch, hour 24, and the largest 64-bit number followed by
    // that number plus one. Others vary blanks, letter case and missing fields.
    const char* const infos[] = {
        "[I] 123 2024-03-05T13:07:00Z",
        "[I] 0 1970-01-01T00:00:00Z",
        "[I] - -",
        "[I] 7 2024-02-29T23:59:59Z",
        "[I] 7 2023-02-29T00:00:00Z",
        "[I] 7 1969-12-31T23:59:59Z",
        "[I] 7 0000-03-01T00:00:00Z",
        "[I] 7 9999-12-31T23:59:59Z",
        "[I] 7 2024-13-01T00:00:00Z",
        "[I] 7 2024-03-05t13:07:00Z",
        "[I] 7 2024-03-05T13:07:00z",
        "[I] 7 2024-03-05T24:00:00Z",
        "[I] 18446744073709551615 -",
        "[I] 18446744073709551616 -",
        "[I] 12345678901234567890 -",
        "[I]  7 -",
        "[I] 7  -",
        "[I] 7 - x",
        "[I] x -",
        "[I] 7",
        "[I] -7 -",
    };
    for (const char* info : infos) {
        const std::string catalogue =
            std::string("[Drive] E: X\r\n[Root] E:\\\r\n[D] a.txt\r\n") + info + "\r\n";
        HitList hits;
        searchCatalogueBytes(catalogue, SearchQuery("a", false), {kOff, kOff}, hits);
        ASSERT_EQ(hits.size(), 1u) << info;
        // Stays at the defaults if the reader rejects the line or leaves a field unset, so a
        // rejected line must look just like an absent one.
        HitList::Details want;
        if (const auto d = parseInfoLine(info)) {
            // Tests whether a size is present, not whether it is nonzero, so the 0 in "[I] 0 ..."
            // is still taken over.
            if (d->bytes)
                want.bytes = *d->bytes;
            if (d->modified)
                want.modified = *d->modified;
        }
        EXPECT_EQ(hits.details(0), want) << info;
    }
}

// The term occurs nowhere in the 4 MiB, so a scan that asked for cancel only at candidates would
// run to the end. The third question must come within the first 1 MiB, though the chunk itself is
// that large.
TEST(CatalogueSearch, CancelIsSeenWhileLongStretchesHoldNoCandidate) {
    std::string catalogue = "[Drive] D: X\r\n[Root] D:\\\r\n";
    while (catalogue.size() < (std::size_t{4} << 20))
        catalogue += "[D] Ordner\\Datei mit einem langen Namen 0123456789.txt\r\n";
    int calls = 0;
    auto thirdCall = [&calls] { return ++calls >= 3; };
    HitList hits;
    const ScanResult r = searchCatalogueBytes(catalogue, SearchQuery("qzxj", false),
                                              {kOn, thirdCall}, hits, {std::size_t{1} << 20});
    EXPECT_EQ(r.outcome, ScanOutcome::Cancelled);
    EXPECT_LT(r.stoppedAt, std::size_t{1} << 20);
}

// ---- catalogue files ---------------------------------------------------------------------

TEST(CatalogueSearch, CataloguesInListingOrderWithHitsInLineOrder) {
    TempDir dir;
    std::mt19937 rng(11);
    const char* const names[] = {"b.sorvx", "a.SORVX", "c.sorvx", "Zweite Platte.sorvx"};
    for (const char* name : names)
        dir.write(name, randomCatalogue(rng, 300));

    // The file system decides the order, so it is read from the folder rather than written down.
    // The folder holds catalogues only, so the plain listing needs no filter, and "a.SORVX" shows
    // that the extension counts in upper case too.
    std::vector<std::string> listed;
    for (const auto& e : fs::directory_iterator(dir.path()))
        listed.push_back(dir.file(e.path().filename().string()));
    const std::vector<std::string> found = enumerateCatalogues(dir.str());
    EXPECT_EQ(found, listed);

    const SearchQuery q("song", true);
    // Built by walking the paths in the order found, so the comparison also fails if the search
    // mixes up the order of catalogues.
    std::vector<std::string> expected;
    for (const std::string& path : found) {
        const auto part = reference(dir.read(fs::path(path).filename().string()), q, true);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    HitList hits;
    const SearchSummary s = searchCatalogues(found, q, {kOn, kOff}, hits);
    EXPECT_EQ(s.searched, 4u);
    EXPECT_EQ(s.skipped, 0u);
    EXPECT_FALSE(s.cancelled);
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(hits.toStrings(), expected);
}

TEST(CatalogueSearch, BadCataloguesEndNormallyAndUnreadableOnesAreCounted) {
    TempDir dir;
    std::mt19937 rng(5);
    std::string noise;
    for (int i = 0; i < 300000; ++i)
        noise += static_cast<char>(rng() % 256);
    // The line feed ends whatever the noise left open, so the entry after it starts a line of its
    // own.
    noise += "\n[D] song\n";
    const std::string longLine = "[D] " + std::string(std::size_t{3} << 20, 'a') + " song\r\n";
    dir.write("noise.sorvx", noise);
    dir.write("long.sorvx", "[Drive] L: \r\n" + longLine + "[D] song 2\r\n");
    // Holds only bare carriage returns. What counts as a line here is left to the reference
    // search, whose hits are added to the expected list below.
    dir.write("cr only.sorvx", "[Drive] C: \r[D] song\r[D] song\r");
    dir.write("empty.sorvx", "");
    dir.write("vanishing.sorvx", "[D] song\r\n");
    const std::size_t unreadable = 1 + test::addUnreadableCatalogues(dir.path());  // + vanishing
    fs::create_directories(dir.path() / "x.sorvx");

    const std::vector<std::string> found = enumerateCatalogues(dir.str());
    EXPECT_EQ(found.size(), 4u + unreadable);  // the folder is no catalogue
    // Removed after the listing, so the path is searched but can't be opened and must be counted
    // as skipped.
    fs::remove(dir.path() / "vanishing.sorvx");

    const SearchQuery q("song", false);
    HitList hits;
    const SearchSummary s = searchCatalogues(found, q, {kOff, kOff}, hits, {std::size_t{64} << 10});
    EXPECT_EQ(s.searched, 4u);
    EXPECT_EQ(s.skipped, unreadable);
    EXPECT_FALSE(s.cancelled);

    std::vector<std::string> expected;
    for (const std::string& path : found) {
        const std::string name = fs::path(path).filename().string();
        // Leaves out the empty catalogue, which can hold no hit, and the unreadable ones, whose
        // bytes can't be fetched for the reference.
        if (name == "noise.sorvx" || name == "long.sorvx" || name == "cr only.sorvx") {
            const auto part = reference(dir.read(name), q, false);
            expected.insert(expected.end(), part.begin(), part.end());
        }
    }
    EXPECT_EQ(hits.toStrings(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "[\"L:\"] song 2"), 1);
    // The line of 3 MiB is skipped; the one after it is read.
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const std::string& h) { return h.size() > kMaxLineBytes; }),
              0);
}

// A line longer than kMaxLineBytes is no hit, however the file is read in chunks and
// wherever the term stands in it; a line of exactly that length is one, and the lines after
// a skipped one are searched.
TEST(CatalogueSearch, LinesOverTheLimitAreSkippedInEveryChunkSize) {
    // Builds an entry of exactly the given length without its line end: 4 bytes of tag, 8 of name
    // and the rest fill. The length must be at least 12, or the unsigned subtraction wraps around.
    const auto fileLine = [](std::size_t length, bool termFirst) {
        const std::string name = "song.mp3";
        const std::string fill(length - 4 - name.size(), 'x');
        return "[D] " + (termFirst ? name + fill : fill + name);
    };
    const std::size_t kMax = kMaxLineBytes;
    TempDir dir;
    for (bool termFirst : {false, true}) {
        for (bool option : {false, true}) {
            SCOPED_TRACE(std::string(termFirst ? "term first" : "term last") +
                         (option ? ", folder option" : ""));
            // The line at the limit is a hit. The three lines one byte longer are not, and they
            // end in CRLF, in LF and at the end of the file; "song 2" behind two of them shows
            // that the scan finds its place again.
            const std::string bytes =
                "[Drive] E: X\r\n[Root] E:\\\r\n" + fileLine(kMax, termFirst) + "\r\n" +
                fileLine(kMax + 1, termFirst) + "\r\n" + fileLine(kMax + 1, termFirst) +
                "\n[D] song 2\r\n" + fileLine(kMax + 1, termFirst);
            const std::string path = dir.write("lang.sorvx", bytes);
            const SearchQuery q("song", false);
            const std::vector<std::string> expected = reference(bytes, q, option);
            ASSERT_EQ(expected.size(), 2u);
            // The hit drops the 4 bytes of "[D] " and gains the drive label, plus the 3 bytes of
            // "E:\" when the option is on.
            EXPECT_EQ(expected[0].size(),
                      std::string("[\"E: X\"] ").size() + (option ? 3 : 0) + kMax - 4);
            EXPECT_EQ(expected[1], option ? "[\"E: X\"] E:\\song 2" : "[\"E: X\"] song 2");
            for (std::size_t chunk :
                 {std::size_t{4096}, std::size_t{256} << 10, std::size_t{4} << 20}) {
                SCOPED_TRACE(chunk);
                HitList hits;
                const ScanResult r = searchCatalogueFile(path, q, {option ? kOn : kOff, kOff}, hits,
                                                         ScanSettings{chunk});
                EXPECT_EQ(r.outcome, ScanOutcome::Completed);
                EXPECT_EQ(hits.toStrings(), expected);
            }
        }
    }
}

// ---- side by side, handed over in order --------------------------------------------------

struct OrderedFolder {
    TempDir dir;
    std::vector<std::string> paths;
    OrderedFolder() {
        std::mt19937 rng(23);
        for (int i = 0; i < 12; ++i)
            dir.write("k" + std::to_string(i) + ".sorvx", randomCatalogue(rng, 50 + 40 * i));
        dir.write("vanished.sorvx", "[D] song\r\n");
#ifndef _WIN32
        // Opening a FIFO for reading normally blocks until a writer comes, so a search that did so
        // would hang here.
        EXPECT_EQ(::mkfifo(dir.file("pipe.sorvx").c_str(), 0600), 0);
#endif
        // The listing must come before the removal; otherwise the vanished file would not be among
        // the paths.
        paths = enumerateCatalogues(dir.str());
        fs::remove(dir.path() / "vanished.sorvx");
    }
};

TEST(OrderedSearch, SameHitsAndCountsAsTheSearchOnOneThread) {
    OrderedFolder f;
    const SearchQuery q("song", false);
    HitList one;
    const SearchSummary plain = searchCatalogues(f.paths, q, {kOn, kOff}, one);
    ASSERT_GT(one.size(), 100u);
    // Sixteen threads are more than the folder has files, so some find no catalogue to take.
    for (unsigned threads : {1u, 2u, 3u, 16u}) {
        std::vector<std::string> got;
        const SearchSummary s =
            searchCataloguesInOrder(f.paths, q, {kOn, kOff},
                                    [&](const HitList& hits) {
                                        // Appends without a lock, so the test relies on the
                                        // hand-overs coming one after another. Comparing the
                                        // joined list with the one-thread result checks their
                                        // order as well.
                                        const auto part = hits.toStrings();
                                        got.insert(got.end(), part.begin(), part.end());
                                        return true;
                                    },
                                    threads, {std::size_t{64} << 10});
        EXPECT_EQ(got, one.toStrings()) << threads << " threads";
        EXPECT_EQ(s.searched, plain.searched);
        EXPECT_EQ(s.skipped, plain.skipped);
        EXPECT_FALSE(s.cancelled);
    }
}

// Large catalogues are searched in ranges side by side. The generated ones change drive and
// root in the middle, have lines longer than a range, lines without CR and a last line
// without a line feed: every cut and every state a range may start in.
struct RangeFolder {
    TempDir dir;
    std::vector<std::string> paths;
    RangeFolder() {
        std::mt19937 rng(41);
        for (int i = 0; i < 4; ++i)
            dir.write("r" + std::to_string(i) + ".sorvx", randomCatalogue(rng, 400 + 300 * i));
        dir.write("small.sorvx", "[Root] E:\\\r\n[D] song\r\n");
        dir.write("vanished.sorvx", std::string(5000, 'x') + "\n[D] song\r\n");
        // The long entry takes 9007 bytes, more than four times the larger range of 2048 used
        // below, so some ranges contain no line start at all. The root in front of it still has to
        // reach the hits behind it.
        dir.write("long.sorvx", "[Root] /m/\n[D] " + std::string(9000, 's') + "ong\n[D] song");
        paths = enumerateCatalogues(dir.str());
        fs::remove(dir.path() / "vanished.sorvx");
    }
};

TEST(OrderedSearch, CataloguesSearchedInRangesGiveTheHitsOfOneThread) {
    RangeFolder f;
    for (const char* term : {"song", "e:\\b", "a", "/", "[d] s"}) {
        for (const bool option : {false, true}) {
            const SearchQuery q(term, false);
            HitList one;
            const SearchSummary plain =
                searchCatalogues(f.paths, q, {option ? kOn : kOff, kOff}, one);
            // The chunk is 1024 bytes in both cases, so one range is much smaller than a chunk and
            // the other spans two.
            for (const std::uint64_t range : {61u, 2048u}) {
                for (const unsigned threads : {2u, 5u}) {
                    for (const bool countOnly : {false, true}) {
                        std::vector<std::string> got;
                        std::size_t counted = 0;
                        const SearchSummary s = searchCataloguesInOrder(
                            f.paths, q, {option ? kOn : kOff, kOff},
                            [&](const HitList& hits) {
                                // Counts on its own because a count-only search reports a size but
                                // gives no strings.
                                counted += hits.size();
                                const auto part = hits.toStrings();
                                got.insert(got.end(), part.begin(), part.end());
                                return true;
                            },
                            threads, {1024, ScanKernel::Auto, range, countOnly});
                        const std::string where =
                            std::string(term) + " option " + std::to_string(option) + " range " +
                            std::to_string(range) + " threads " + std::to_string(threads);
                        EXPECT_EQ(counted, one.size()) << where;
                        if (!countOnly)
                            EXPECT_EQ(got, one.toStrings()) << where;
                        else
                            EXPECT_TRUE(got.empty()) << where;
                        EXPECT_EQ(s.searched, plain.searched) << where;
                        EXPECT_EQ(s.skipped, plain.skipped) << where;
                        EXPECT_FALSE(s.cancelled);
                    }
                }
            }
        }
    }
}

// A cancel in the middle of a catalogue searched in ranges hands over what the search on
// one thread leaves when it stops where the summary says. The file system's order decides
// which catalogue the cancel meets; with the one whose line spans many ranges first, it
// meets ranges in which no line starts.
TEST(OrderedSearch, CancelInRangesKeepsTheHitsBeforeWhereItStopped) {
    RangeFolder f;
    const SearchQuery q("s", false);
    HitList full;
    searchCatalogues(f.paths, q, {kOn, kOff}, full);
    // Moves the long catalogue to the front and keeps the order of the others, so the early probes
    // are sure to fall into it.
    std::vector<std::string> longFirst = f.paths;
    std::stable_partition(longFirst.begin(), longFirst.end(), [](const std::string& p) {
        return fs::path(p).filename() == "long.sorvx";
    });
    // With the long catalogue first, a probe every few throughout it.
    std::vector<int> dense;
    for (int stopAt = 1; stopAt < 500; stopAt += 9)
        dense.push_back(stopAt);
    const std::vector<int> spread{1, 40, 150, 400, 900};
    // The first pair is spelled out because it fixes the element type; the second is only a braced
    // list and takes that type.
    for (const auto& [paths, stops] : {std::pair{&f.paths, &spread}, {&longFirst, &dense}}) {
        for (const int stopAt : *stops) {
            // Several threads ask for cancel at once, so the counter is atomic. It only grows, so
            // once the answer is yes it stays yes for each later question.
            std::atomic<int> probes{0};
            auto cancel = [&]() noexcept { return ++probes >= stopAt; };
            std::vector<std::string> got;
            auto keep = [&](const HitList& hits) {
                const auto part = hits.toStrings();
                got.insert(got.end(), part.begin(), part.end());
            };
            const SearchSummary s = searchCataloguesInOrder(
                *paths, q, {kOn, FlagRef(cancel)},
                [&](const HitList& hits) {
                    keep(hits);
                    return true;
                },
                3, {1024, ScanKernel::Auto, 97}, [&](const HitList& hits) { keep(hits); });
            ASSERT_TRUE(s.cancelled);
            // Splits the paths at the catalogue where the search stopped. Those before it are
            // searched whole, and that one only up to stoppedAt, read from its start so that
            // earlier drive and root lines still apply.
            const auto in = s.stoppedIn.empty()
                                ? paths->end()
                                : std::find(paths->begin(), paths->end(), s.stoppedIn);
            HitList expected;
            searchCatalogues(std::vector<std::string>(paths->begin(), in), q, {kOn, kOff},
                             expected);
            if (in != paths->end())
                searchCatalogueBytes(
                    f.dir.read(fs::path(*in).filename().string()).substr(0, s.stoppedAt), q,
                    {kOn, kOff}, expected);
            EXPECT_EQ(got, expected.toStrings())
                << "stop at probe " << stopAt << " in " << s.stoppedIn << " at " << s.stoppedAt;
            // Rules out a cancel that takes effect only after the last hit, which would satisfy
            // the comparison above without having stopped anything.
            EXPECT_LT(got.size(), full.size());
        }
    }
}

TEST(OrderedSearch, RefusedHandOverAndCancelStopIt) {
    OrderedFolder f;
    const SearchQuery q("song", false);
    int calls = 0;
    // The first call returns true and the second false, so a third must not follow. A refusal is
    // not a cancel, and the summary has to keep the two apart.
    SearchSummary s = searchCataloguesInOrder(f.paths, q, {kOff, kOff},
                                              [&](const HitList&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(s.cancelled);

    std::atomic<bool> cancel{false};
    calls = 0;
    // The cancel is set from inside the first hand-over, when other threads may already have
    // finished later catalogues. Their hits must not be handed over any more, and the summary
    // names the second path as the stopping place.
    s = searchCataloguesInOrder(f.paths, q, {kOff, cancel}, [&](const HitList&) {
        ++calls;
        cancel = true;
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.stoppedIn, f.paths[1]);
}

}  // namespace
}  // namespace sorvinex
