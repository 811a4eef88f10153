/*
 * Checks how catalogue files, plain text with one tagged line per drive, root, comment, folder or
 * file, are written and read. The bytes come from literals or from CatalogueWriter; LineReader
 * cuts them into lines, and the readers for the search, the browser tree, the double-click, the
 * comment dialog and the refresh interpret those lines. Small helpers wrap each reader so that a
 * test can pass bytes and compare plain values. A LineReader runs forward once, so each reader
 * gets a new one. The readers disagree on case, blanks and repeated lines, and the tests hold
 * those differences fixed: changing a shared rule can break several of them.
 */
#include "core/catalogue/catalogue_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/util/fs_path.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

// Must stay exactly what the writer produces, CR LF included. Many tests derive their input from
// it with replaceAll(), which leaves the text as it is when the searched part does not occur, so a
// changed root, comment or blank line here has to be changed in those calls too.
const std::string kExample =
    "[Drive] E: FOTOS_2019\r\n"
    "[Root] E:\\Urlaub\\\r\n"
    "[K] Sommer, unsortiert\r\n"
    "\r\n"
    "[D] Anreise.jpg\r\n"
    "[V] Tag1\r\n"
    "[V] Tag1\\Abend\r\n"
    "[D] Tag1\\Abend\\Essen.jpg\r\n"
    "[D] Tag1\\Strand.jpg\r\n"
    "[D] Zusammenfassung.txt\r\n";

// The flag is true for folders. The entries stand in the order of the lines above, each folder
// before what it contains, with paths relative to the root and separated by backslashes.
const std::vector<CatalogueEntry> kExampleEntries = {
    {false, "Anreise.jpg"},      {true, "Tag1"},
    {true, "Tag1\\Abend"},       {false, "Tag1\\Abend\\Essen.jpg"},
    {false, "Tag1\\Strand.jpg"}, {false, "Zusammenfassung.txt"},
};

// Letter and label are separate fields that the writer joins with a blank into "E: FOTOS_2019".
// The root is given with its closing separator.
CatalogueHeader exampleHeader() {
    return {"E:", "FOTOS_2019", "E:\\Urlaub\\", std::string("Sommer, unsortiert"), true};
}

// Each line is copied into a string of its own, so the result does not depend on how long the view
// filled by next() stays valid.
std::vector<std::string> allLines(LineReader& r) {
    std::vector<std::string> out;
    std::string_view line;
    while (r.next(line))
        out.emplace_back(line);
    return out;
}

// Reads from memory. The tests compare its result with that of the same bytes read from a file,
// where the chunk size comes into play.
std::vector<std::string> linesOfBytes(std::string_view bytes) {
    LineReader r(bytes);
    return allLines(r);
}

// What the search makes of a catalogue: drive and root at the end, one text per entry.
struct SearchReading {
    // The whole text of the drive line, letter and label together, as in "E: FOTOS_2019".
    std::string drive;
    std::string root;
    std::vector<std::string> entries;  // "V path" / "D path" (absolute)
    // Lets a test compare two complete readings in one check, as for the same catalogue with
    // different line ends.
    bool operator==(const SearchReading&) const = default;
};

SearchReading searchView(LineReader& lines) {
    SearchReading v;
    CatalogueSearchReader r(lines);
    while (r.next()) {
        // Lines of other kinds are passed over here, but the reader still takes drive and root
        // from them; both are asked for after the last line.
        if (r.kind() == LineKind::Folder || r.kind() == LineKind::File) {
            v.entries.push_back((r.kind() == LineKind::Folder ? "V " : "D ") + r.absolutePath());
        }
    }
    v.drive = r.drive();
    v.root = r.root();
    return v;
}

SearchReading searchViewOfBytes(std::string_view bytes) {
    LineReader lines(bytes);
    return searchView(lines);
}

RefreshHeader refreshOf(std::string_view bytes) {
    LineReader lines(bytes);
    return readRefreshHeader(lines);
}

// An empty optional means that there is no comment line; an empty string means that there is one
// without text.
std::optional<std::string> dialogCommentOf(std::string_view bytes) {
    LineReader lines(bytes);
    return readDialogComment(lines);
}

// The double-click's lookup of a node whose folders and name are `names`.
BrowserOpenTarget openTargetOf(std::string_view bytes, std::vector<std::string_view> names,
                               bool folder = false, bool complete = true,
                               std::uint32_t line = BrowserEntry::kNoLine) {
    // The names run from the outermost folder to the entry itself, and `complete` says whether
    // they start at the top of the catalogue. `line` is the node's line number counted from 0, or
    // kNoLine if none is given.
    LineReader lines(bytes);
    return findBrowserOpenTarget(lines, BrowserEntry{std::move(names), complete, folder, line});
}

// Collects the comments in the order of the file, all of them, while the dialog and the refresh
// settle on a single one.
std::vector<std::string> browserCommentsOf(std::string_view bytes) {
    std::vector<std::string> out;
    for (const auto& line : linesOfBytes(bytes)) {
        const ClassifiedLine c = classifyForBrowserTree(line);
        if (c.kind == LineKind::Comment)
            out.emplace_back(c.value);
    }
    return out;
}

std::string replaceAll(std::string s, std::string_view what, std::string_view with) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // part is not replaced again: "a" by "aa" turns "ba" into "baa" and stops. `what` must not be
    // empty, as an empty text is found at each position and the loop would not end for a non-empty
    // replacement.
    for (std::size_t k = 0; (k = s.find(what, k)) != std::string::npos; k += with.size()) {
        s.replace(k, what.size(), with);
    }
    return s;
}

// ---- writing ---------------------------------------------------------------------------

TEST(CatalogueWriter, WritesTheExampleByteForByte) {
    EXPECT_EQ(formatCatalogue(exampleHeader(), kExampleEntries), kExample);

    // The same through the line-by-line writer, streamed into a file in tiny chunks.
    TempDir dir;
    const std::string target = dir.file("Urlaub 2019.sorvx");
    CatalogueWriter w;
    // Sixteen bytes are fewer than the first line has, so a single line is spread over several
    // writes and must still come out whole.
    ASSERT_TRUE(w.openFile(target, nullptr, 16));
    // The letter is given in lower case and must be written as "E:". In the next line
    // rootLineText() adds the closing backslash that the folder lacks.
    w.driveLine(driveLetterOf("e:\\Urlaub"), "FOTOS_2019");
    w.rootLine(rootLineText("E:\\Urlaub"));
    w.commentLine("Sommer, unsortiert");
    w.emptyLine();
    // An empty parent gives the bare name, without a separator in front; the calls below join
    // parent and name with a backslash.
    w.fileLine(childRelativePath("", "Anreise.jpg"));
    w.folderLine(childRelativePath("", "Tag1"));
    w.folderLine(childRelativePath("Tag1", "Abend"));
    w.fileLine(childRelativePath("Tag1\\Abend", "Essen.jpg"));
    w.fileLine(childRelativePath("Tag1", "Strand.jpg"));
    w.fileLine("Zusammenfassung.txt");
    EXPECT_FALSE(std::filesystem::exists(toPath(target)));  // only in place after commit
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(dir.read("Urlaub 2019.sorvx"), kExample);
    // One entry in the folder means that commit() left no intermediate file beside the catalogue.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(CatalogueWriter, StoppedOrFailedWriteKeepsThePreviousCatalogue) {
    TempDir dir;
    const std::string target = dir.write("a.sorvx", kExample);
    {
        // The inner block makes the destructor run before the checks that follow it.
        CatalogueWriter w;
        // With chunks of eight bytes, part of the new text has already gone out when the writer is
        // destroyed. The old catalogue must be unchanged all the same.
        ASSERT_TRUE(w.openFile(target, nullptr, 8));
        w.driveLine("E:", "NEU");
        w.fileLine("halb.jpg");
        // destroyed without commit, as when the walk is stopped
    }
    EXPECT_EQ(dir.read("a.sorvx"), kExample);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A folder with the target's name lets opening and writing succeed and makes only the final
    // replacement fail, which is the step checked here.
    std::filesystem::create_directory(dir.path() / "ordner.sorvx");
    CatalogueWriter w;
    ASSERT_TRUE(w.openFile(dir.file("ordner.sorvx")));
    w.fileLine("x");
    std::string why;
    EXPECT_FALSE(w.commit(&why));  // a folder cannot be replaced by a file
    EXPECT_FALSE(why.empty());
    // The old catalogue and the folder are the two entries. The failed commit() has therefore
    // removed its own output while the writer still exists.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // Here the parent folder is missing, so the failure already shows at openFile() and not first
    // at commit().
    EXPECT_FALSE(w.openFile(dir.file("fehlt/b.sorvx"), &why));
    EXPECT_FALSE(CatalogueWriter().commit());  // nothing to commit in memory mode
}

TEST(CatalogueWriter, LineBreaksInValuesNeverAddLines) {
    // The mark replaces one byte at a time, so a CR LF inside a value gives two marks. Without the
    // replacement, "LA\nBEL" would be read back as a drive line and a second, unknown line.
    const std::string sub(kUnstorableByteMark);
    CatalogueWriter w;
    w.driveLine("E:", "LA\nBEL");
    w.rootLine("/home/u/we\r\nird/");
    w.commentLine("eins\r\nzwei");
    w.folderLine("a\rb");
    w.fileLine("a\rb\\c\n");
    EXPECT_EQ(w.text(), "[Drive] E: LA" + sub + "BEL\r\n" +                 //
                            "[Root] /home/u/we" + sub + sub + "ird/\r\n" +  //
                            "[K] eins" + sub + sub + "zwei\r\n" +           //
                            "[V] a" + sub + "b\r\n" +                       //
                            "[D] a" + sub + "b\\c" + sub + "\r\n");
    // Five calls, five lines: no value has opened a line of its own.
    EXPECT_EQ(linesOfBytes(w.text()).size(), 5u);
    // The root begins with "/", so the separator in "a\c" style paths is shown as "/", while the
    // marks pass through unchanged.
    EXPECT_EQ(searchViewOfBytes(w.text()).entries.back(),
              "D /home/u/we" + sub + sub + "ird/a" + sub + "b/c" + sub);
}

TEST(CatalogueWriter, DriveLetterRootAndChildPaths) {
    // The letter is the first character in upper case followed by ":", also for roots without a
    // drive: "/home/u" gives "/:". Root texts end in exactly one separator, however many the
    // folder had. In a path that begins with "/" a backslash belongs to a name and stays, while
    // "C:/Users/x" is turned to backslashes.
    struct Case {
        const char* folder;
        const char* letter;
        const char* root;
    } cases[] = {
        {"E:\\Urlaub", "E:", "E:\\Urlaub\\"},
        {"e:\\Urlaub\\", "E:", "e:\\Urlaub\\"},
        {"E:\\Urlaub\\\\", "E:", "E:\\Urlaub\\"},
        {"E:", "E:", "E:\\"},
        {"E:\\", "E:", "E:\\"},
        {"C:/Users/x", "C:", "C:\\Users\\x\\"},
        {"\\\\server\\share", "\\:", "\\\\server\\share\\"},
        {"/", "/:", "/"},
        {"/home/u", "/:", "/home/u/"},
        {"/home/u//", "/:", "/home/u/"},
        {"/home/a\\b", "/:", "/home/a\\b/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(driveLetterOf(c.folder), c.letter) << c.folder;
        EXPECT_EQ(rootLineText(c.folder), c.root) << c.folder;
    }
    EXPECT_EQ(childRelativePath("", "a"), "a");
    // Blanks at the ends of a name are part of it and are written as they are; trimming happens
    // only in the readers.
    EXPECT_EQ(childRelativePath("Tag1\\Abend", " Essen .jpg "), "Tag1\\Abend\\ Essen .jpg ");
#ifndef _WIN32
    // Outside Windows a file name may contain a backslash. Written as it is, it would read back as
    // a separator and make "a" a folder, so the mark takes its place.
    EXPECT_EQ(childRelativePath("Tag1", "a\\b"),
              "Tag1\\a" + std::string(kUnstorableByteMark) + "b");
#endif
}

// ---- sort order ------------------------------------------------------------------------

TEST(CatalogueSortOrder, ComparesUpperCasedBytesThenRawBytes) {
    // Upper-casing covers ASCII letters only. "zebra" comes before "_intern" because 'Z' (0x5A) is
    // less than '_' (0x5F), whereas the raw 'z' (0x7A) would come after it. Raw bytes count only
    // when the upper-cased names are equal. The browser tree orders differently, by raw bytes
    // throughout.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Anreise.jpg", "Tag1", -1},
        {"abend", "Abend2", -1},   // case ignored, then the prefix comes first
        {"Tag", "Tag1", -1},       // prefix before the longer name
        {"Zebra", "_intern", -1},  // underscore after every letter...
        {"zebra", "_intern", -1},  // ...also after small ones (compared as upper case)
        {"Zebra", "[x]", -1},      // "[" (0x5B) after "Z"
        {"a[", "A_", -1},          // "[" before "_"
        {"Zebra", "Äpfel", -1},    // multi-byte letters after Z, not folded
        {"Äpfel", "äpfel", -1},    // Ä (C3 84) before ä (C3 A4) by bytes
        {"Öl", "äpfel", -1},       // Ö (C3 96) before ä (C3 A4): bytes decide
        {"MUSIK", "Musik", -1},    // equal when upper-cased: upper case first
        {"Musik", "musik", -1},
        {"Musik", "Musik", 0},
        {"", "a", -1},
        {"", "", 0},
        {"1", "A", -1},      // digits before letters
        {"a b", "a-b", -1},  // blank before hyphen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareEntryNames(c.a, c.b), c.expected) << c.a << " / " << c.b;
        // Swapping the names must turn the sign round, and equal names stay at 0. A comparison
        // without this property could not be used for sorting. The results are exactly -1, 0 and
        // 1, not merely negative or positive.
        EXPECT_EQ(compareEntryNames(c.b, c.a), -c.expected) << c.b << " / " << c.a;
    }

    std::vector<std::string> names = {"_intern", "musik", "Zusammenfassung.txt", "Tag1",
                                      "Äpfel",   "MUSIK", "Anreise.jpg",         "Musik"};
    // The predicate has to agree with the comparison above. The three spellings of "Musik" come
    // out side by side, with capitals first, because the raw bytes decide between names that are
    // equal in upper case.
    std::sort(names.begin(), names.end(), entryNameLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Anreise.jpg", "MUSIK", "Musik", "musik", "Tag1",
                                               "Zusammenfassung.txt", "_intern", "Äpfel"}));
}

// ---- lines -----------------------------------------------------------------------------

TEST(CatalogueLines, SplitsAtLfAndDropsTheCrBeforeIt) {
    // At most one CR is dropped per line: "a\r\r\n" keeps the first. A CR at the very end of the
    // file is dropped as well, and a break at the end opens no further empty line. Bytes with NULs
    // are built with an explicit length, since a plain literal would end at the first one.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\n", {"a", "b"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r", {"a"}},
        {"a\rb\rc\r", {"a\rb\rc"}},  // a lone CR is no line break
        {"a\r\r\n", {"a\r"}},
        {std::string("a\0b\n\0", 5), {std::string("a\0b", 3), std::string("\0", 1)}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(linesOfBytes(c.bytes), c.lines) << c.bytes;
        const std::string path = dir.write("f", c.bytes);
        // A chunk of one byte puts CR and LF into different reads, so the reader has to remember
        // the CR across the boundary. With 4096 the whole text arrives at once.
        for (std::size_t chunk : {1, 2, 3, 4096}) {
            LineReader r;
            ASSERT_TRUE(r.openFile(path, chunk));
            EXPECT_EQ(allLines(r), c.lines) << c.bytes << " chunk " << chunk;
            // Reading ends in the same way for the end of the file and for an error; failed()
            // tells them apart.
            EXPECT_FALSE(r.failed());
        }
    }
    LineReader missing;
    // A reader that could not be opened still may be asked for lines and gives none.
    EXPECT_FALSE(missing.openFile(dir.file("none")));
    EXPECT_TRUE(allLines(missing).empty());
    EXPECT_FALSE(missing.openFile(dir.str()));  // a folder is no catalogue
}

TEST(CatalogueLines, RandomBytesReadAlikeInEveryChunkSizeAndBreakNoReader) {
    TempDir dir;
    std::mt19937 rng(20190817);
    // A list of single characters has no closing NUL, so sizeof is exactly the number of choices.
    // They are the bytes that mean something to the readers, with a few ordinary ones.
    const char alphabet[] = {'\n', '\r', '\0', '[', ']', 'D', 'V', 'K', ' ', '\\', 'x', '\xC3'};
    for (int round = 0; round < 40; ++round) {
        std::string bytes(rng() % 3000, '\0');
        for (char& c : bytes) {
            // A quarter of the bytes are arbitrary and the rest come from the alphabet, so breaks,
            // tags and separators meet often enough to form odd lines.
            c = rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % sizeof alphabet];
        }
        const std::vector<std::string> expected = linesOfBytes(bytes);
        // The lines and their breaks give the bytes back.
        std::string joined;
        for (const auto& l : expected)
            joined += l + "\n";
        // Brings the input to the form the joined lines have, with a single LF after each line.
        // "a\r\nb" becomes "a\nb" and then gets its last LF; "a\r" becomes "a\n", because the CR
        // at the very end is dropped. Empty input stays empty, as it has no line.
        std::string normalised = replaceAll(bytes, "\r\n", "\n");
        if (!normalised.empty() && normalised.back() == '\r') {
            normalised.back() = '\n';  // a CR at the very end ends the last line
        } else if (!normalised.empty() && normalised.back() != '\n') {
            normalised += '\n';
        }
        EXPECT_EQ(joined, normalised);

        const std::string path = dir.write("r.sorvx", bytes);
        LineReader r;
        // Chunks of 1 to 64 bytes, against the reading from memory as the expected result.
        ASSERT_TRUE(r.openFile(path, 1 + rng() % 64));
        EXPECT_EQ(allLines(r), expected);

        // Every reader gets through it.
        searchViewOfBytes(bytes);
        refreshOf(bytes);
        dialogCommentOf(bytes);
        openTargetOf(bytes, {"x"}, false, false);
        browserCommentsOf(bytes);
    }
}

// A line longer than kMaxLineBytes is skipped as one line, wherever it stands and however
// the file is cut into chunks; the lines after it are read, and the buffer stays small.
TEST(CatalogueLines, LineOverTheLimitIsSkippedAndTheRestRead) {
    constexpr std::size_t kMax = kMaxLineBytes;
    // The limit counts the line without its break: this line is kept with CR LF after it as well
    // as with LF.
    const std::string atLimit(kMax, 'a');
    const std::string over(kMax + 1, 'b');
    // Larger than the largest chunk below, 4 MiB, so the reader has to go on skipping over several
    // reads before it finds the end of the line.
    const std::string huge(std::size_t{24} << 20, 'c');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"at the limit, CR LF", "x\r\n" + atLimit + "\r\ny\r\n", {"x", atLimit, "y"}},
        {"at the limit, LF", atLimit + "\ny", {atLimit, "y"}},
        {"at the limit, last line", "x\n" + atLimit, {"x", atLimit}},
        {"one over, CR LF", "x\r\n" + over + "\r\ny\r\n", {"x", "y"}},
        {"one over, LF", over + "\ny\n", {"y"}},
        {"one over, last line", "x\n" + over, {"x"}},
        {"one over with CR, last line", "x\n" + over + "\r", {"x"}},
        {"huge, then lines", "[D] " + huge + "\r\n[D] b\r\n", {"[D] b"}},
        {"two huge in a row", huge + "\n" + huge + "\nz", {"z"}},
        {"huge without a line break", huge, {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesOfBytes(c.bytes), c.lines);
        const std::string path = dir.write("lang.sorvx", c.bytes);
        for (std::size_t chunk :
             {std::size_t{4096}, LineReader::kDefaultChunkBytes, std::size_t{4} << 20}) {
            SCOPED_TRACE(chunk);
            LineReader lines;
            ASSERT_TRUE(lines.openFile(path, chunk));
            EXPECT_EQ(allLines(lines), c.lines);
            EXPECT_FALSE(lines.failed());
            // The two extra bytes leave room for the CR LF after a line of the greatest length.
            // Skipping the 24 MiB line must not make the buffer grow beyond this.
            EXPECT_LE(lines.bufferCapacity(), std::max(chunk, kMax + 2));
        }
    }
}

// The header of a catalogue for finding its medium comes from the lines before its
// entries, and from no more than the file's first kMaxHeaderBytes.
TEST(CatalogueLines, HeaderOnlyReadingStopsAtTheEntries) {
    TempDir dir;
    // Writes the bytes to the same file each time, so one call replaces the catalogue of the call
    // before.
    const auto headerOf = [&](const std::string& bytes) {
        return readCatalogueHeader(dir.write("k.sorvx", bytes));
    };
    // The refresh reader takes the last root line, so reading on past the entries would give
    // "F:\spaeter\" here.
    std::optional<RefreshHeader> h = headerOf(kExample + "[Root] F:\\spaeter\\\r\n");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->driveLetter, "E:");
    EXPECT_EQ(h->driveLabel, "FOTOS_2019");
    EXPECT_EQ(h->root, "E:\\Urlaub\\");  // not the root line after the entries
    EXPECT_EQ(h->comment, "Sommer, unsortiert");

    // A root line that ends at byte `rootEnd`: read only within the limit.
    const auto rootEndingAt = [](std::size_t rootEnd) {
        const std::string root = "[Root] E:\\\r\n";
        std::string b = "[Drive] E: X\r\n";
        // The position where the root line has to begin. The space up to it is filled with lines
        // of no known kind, which do not end the header.
        const std::size_t fillTo = rootEnd - root.size();
        // Each filler line adds kMaxLineBytes - 8 bytes, break included, and is added only while
        // more than kMaxLineBytes are left. At least nine bytes therefore remain for the last
        // filler, so taking two off for its CR LF cannot go below zero.
        while (fillTo - b.size() > kMaxLineBytes)
            b += std::string(kMaxLineBytes - 10, 'f') + "\r\n";
        b += std::string(fillTo - b.size() - 2, 'f') + "\r\n";
        return b + root;
    };
    // The root line has 12 bytes. One byte over the limit cuts off nothing but its LF, and still
    // the line does not count, so a cut root is never taken for a complete one. With 99 the line
    // lies wholly behind the limit.
    const struct {
        std::size_t rootEnd;
        const char* root;
    } limits[] = {{kMaxHeaderBytes, "E:\\"}, {kMaxHeaderBytes + 1, ""}, {kMaxHeaderBytes + 99, ""}};
    for (const auto& c : limits) {
        SCOPED_TRACE(c.rootEnd);
        const std::string bytes = rootEndingAt(c.rootEnd);
        ASSERT_EQ(bytes.size(), c.rootEnd);
        h = headerOf(bytes);
        ASSERT_TRUE(h);
        // Reaching the limit is no error: what was read before it still counts.
        EXPECT_EQ(h->driveLabel, "X");
        EXPECT_EQ(h->root, c.root);
    }
    EXPECT_FALSE(readCatalogueHeader(dir.file("fehlt.sorvx")));
}

// ---- joined paths ----------------------------------------------------------------------

TEST(CataloguePaths, JoinRootAndRelativePath) {
    // The root alone decides about the separators. If it begins with "/", the backslashes of the
    // relative path become "/"; otherwise they stay. A missing separator between the two is added,
    // but an empty root adds nothing, so the relative path is returned as it is.
    struct Case {
        const char* root;
        const char* rel;
        const char* path;
    } cases[] = {
        {"E:\\Urlaub\\", "Tag1\\Strand.jpg", "E:\\Urlaub\\Tag1\\Strand.jpg"},
        {"E:\\Urlaub", "Tag1\\Strand.jpg", "E:\\Urlaub\\Tag1\\Strand.jpg"},
        {"E:\\", "a", "E:\\a"},
        {"\\\\srv\\share\\", "a\\b", "\\\\srv\\share\\a\\b"},
        {"/media/u/Urlaub/", "Tag1\\Strand.jpg", "/media/u/Urlaub/Tag1/Strand.jpg"},
        {"/media/u/Urlaub", "Tag1\\Abend", "/media/u/Urlaub/Tag1/Abend"},
        {"/", "a\\b", "/a/b"},
        {"/a\\b/", "c\\d", "/a\\b/c/d"},  // the root is kept as it is
        {"", "Tag1\\Strand.jpg", "Tag1\\Strand.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryPath(c.root, c.rel), c.path) << c.root;

    // Long paths of any bytes: exactly the backslashes change, whatever their position.
    std::mt19937 rng(7);
    // Lengths from 0 to 79, with about a third of the bytes being backslashes, put a separator at
    // the start, at the end and next to others. The other bytes must come through unchanged.
    for (std::size_t len = 0; len < 80; ++len) {
        std::string rel(len, '\0');
        for (char& ch : rel)
            ch = rng() % 3 == 0 ? '\\' : static_cast<char>(rng());
        std::string expected = "/r/" + rel;
        std::replace(expected.begin(), expected.end(), '\\', '/');
        EXPECT_EQ(entryPath("/r/", rel), expected) << len;
        EXPECT_EQ(entryPath("E:\\", rel), "E:\\" + rel) << len;
    }

    // An empty text gets a separator here, unlike in entryPath(), where an empty root leaves the
    // path relative. A root that ends in "/" is complete even behind a drive letter.
    EXPECT_EQ(withRootSeparator(""), "\\");
    EXPECT_EQ(withRootSeparator("E:"), "E:\\");
    EXPECT_EQ(withRootSeparator("E:/x/"), "E:/x/");
    EXPECT_EQ(withRootSeparator("/home"), "/home/");

    // The depth is the number of separators, so an entry at the top has 0 and
    // "Tag1\Abend\Essen.jpg" has 2.
    EXPECT_EQ(entryDepth("Anreise.jpg"), 0u);
    EXPECT_EQ(entryDepth("Tag1\\Abend\\Essen.jpg"), 2u);
    EXPECT_EQ(lastPathComponent("Tag1\\Abend\\Essen.jpg"), "Essen.jpg");
    // The name begins after the last backslash, "/" or ":", and a path that ends in a separator
    // has an empty one. The browser tree shows the same names.
    EXPECT_EQ(lastPathComponent("a/b:c"), "c");
    EXPECT_EQ(lastPathComponent("Tag1\\"), "");
    EXPECT_EQ(lastPathComponent("Tag1"), "Tag1");
}

// ---- readers ---------------------------------------------------------------------------

TEST(CatalogueReaders, ExampleRoundTripsThroughEveryReader) {
    // Only root and drive change. The entry lines keep their backslashes, as a catalogue stores
    // them alike on each system; they turn into "/" when the path is joined.
    const std::string linuxExample = replaceAll(
        replaceAll(kExample, "E:\\Urlaub\\", "/media/u/Urlaub/"), "[Drive] E:", "[Drive] /:");
    struct Case {
        std::string bytes;
        std::string letter;
        std::string root;
        std::string sep;
    } cases[] = {{kExample, "E:", "E:\\Urlaub\\", "\\"},
                 {linuxExample, "/:", "/media/u/Urlaub/", "/"}};
    TempDir dir;
    for (const auto& c : cases) {
        const std::string& s = c.sep;
        const std::string path = dir.write("Urlaub 2019.sorvx", c.bytes);

        LineReader lines;
        ASSERT_TRUE(lines.openFile(path));
        // For the search a folder's path ends in a separator, which a file's path does not.
        const SearchReading expected{
            c.letter + " FOTOS_2019",
            c.root,
            {"D " + c.root + "Anreise.jpg", "V " + c.root + "Tag1" + s,
             "V " + c.root + "Tag1" + s + "Abend" + s,
             "D " + c.root + "Tag1" + s + "Abend" + s + "Essen.jpg",
             "D " + c.root + "Tag1" + s + "Strand.jpg", "D " + c.root + "Zusammenfassung.txt"}};
        EXPECT_EQ(searchView(lines), expected);

        std::vector<std::pair<LineKind, std::string>> tree;
        for (const auto& line : linesOfBytes(c.bytes)) {
            const ClassifiedLine cl = classifyForBrowserTree(line);
            // The empty line after the header is of kind Other and gives no node.
            if (cl.kind != LineKind::Other)
                tree.emplace_back(cl.kind, cl.value);
        }
        const std::vector<std::pair<LineKind, std::string>> expectedTree = {
            {LineKind::Drive, c.letter + " FOTOS_2019"},
            {LineKind::Root, c.root},
            {LineKind::Comment, "Sommer, unsortiert"},
            {LineKind::File, "Anreise.jpg"},
            {LineKind::Folder, "Tag1"},
            {LineKind::Folder, "Tag1\\Abend"},
            {LineKind::File, "Tag1\\Abend\\Essen.jpg"},
            {LineKind::File, "Tag1\\Strand.jpg"},
            {LineKind::File, "Zusammenfassung.txt"}};
        EXPECT_EQ(tree, expectedTree);

        const BrowserOpenTarget strand = openTargetOf(c.bytes, {"Tag1", "Strand.jpg"});
        EXPECT_EQ(strand.root, c.root);
        EXPECT_EQ(strand.kind, LineKind::File);
        EXPECT_EQ(strand.relativePath, "Tag1\\Strand.jpg");
        // relativePath stays as the line has it, with backslashes; fullPath() takes the separator
        // of the root.
        EXPECT_EQ(strand.fullPath(), c.root + "Tag1" + s + "Strand.jpg");
        const BrowserOpenTarget abend = openTargetOf(c.bytes, {"Tag1", "Abend"}, true);
        EXPECT_EQ(abend.kind, LineKind::Folder);
        // Here the folder's path has no closing separator, unlike the one the search shows.
        EXPECT_EQ(abend.fullPath(), c.root + "Tag1" + s + "Abend");
        // The catalogue's own name is not an entry. The lookups below fail for one reason each:
        // wrong case, missing folder, and a folder asked for as a file.
        EXPECT_EQ(openTargetOf(c.bytes, {"Urlaub 2019"}).kind, LineKind::Other);
        EXPECT_EQ(openTargetOf(c.bytes, {"Tag1", "strand.jpg"}).kind,
                  LineKind::Other);                                              // exact case
        EXPECT_EQ(openTargetOf(c.bytes, {"Strand.jpg"}).kind, LineKind::Other);  // not at the top
        EXPECT_EQ(openTargetOf(c.bytes, {"Tag1", "Abend"}).kind, LineKind::Other);  // a folder

        LineReader forDialog;
        ASSERT_TRUE(forDialog.openFile(path));
        EXPECT_EQ(readDialogComment(forDialog), "Sommer, unsortiert");

        LineReader forRefresh;
        ASSERT_TRUE(forRefresh.openFile(path));
        const RefreshHeader h = readRefreshHeader(forRefresh);
        EXPECT_EQ(h.driveLetter, c.letter);
        EXPECT_EQ(h.driveLabel, "FOTOS_2019");
        EXPECT_EQ(h.root, c.root);
        EXPECT_EQ(h.comment, "Sommer, unsortiert");
        // Written back by the refresh: the same header, without the empty line.
        CatalogueWriter w;
        w.driveLine(h.driveLetter, h.driveLabel);
        w.rootLine(h.root);
        w.commentLine(*h.comment);
        // The position is that of the double break after the comment. Adding 2 keeps the break
        // that ends the comment line and leaves out the empty line.
        EXPECT_EQ(w.text(), c.bytes.substr(0, c.bytes.find("\r\n\r\n") + 2));
    }
}

// One line as the search and the browser tree read it.
struct LineCase {
    std::string line;
    LineKind searchKind;
    std::string searchValue;
    LineKind treeKind;
    std::string treeValue;
};

class CatalogueLineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(CatalogueLineKinds, SearchAndBrowserTreeReadTheLine) {
    const LineCase& c = GetParam();
    const ClassifiedLine s = classifyForSearch(c.line);
    EXPECT_EQ(s.kind, c.searchKind);
    EXPECT_EQ(s.value, c.searchValue);
    const ClassifiedLine t = classifyForBrowserTree(c.line);
    EXPECT_EQ(t.kind, c.treeKind);
    EXPECT_EQ(t.value, c.treeValue);
}

using K = LineKind;
// Tags are matched with exact case and at the start of the line. The value is taken from a fixed
// position, without checking that a blank stands before it: "[Drive]E: X" loses the "E" and gives
// ": X", and "[D]x" is still a file, with an empty name. Comments and the tree's root start
// directly after the bracket, so nothing is lost there.
const LineCase kLineCases[] = {
    {"[Drive] E: FOTOS_2019", K::Drive, "E: FOTOS_2019", K::Drive, "E: FOTOS_2019"},
    {"[Drive] E: ", K::Drive, "E:", K::Drive, "E:"},
    {"[Drive]", K::Drive, "", K::Drive, ""},
    {"[Drive]E: X", K::Drive, ": X", K::Drive, ": X"},
    {"[Root] E:\\Urlaub\\", K::Root, "E:\\Urlaub\\", K::Root, "E:\\Urlaub\\"},
    // the search starts the root one byte later than the browser
    {"[Root]E:\\Urlaub\\", K::Root, ":\\Urlaub\\", K::Root, "E:\\Urlaub\\"},
    {"[Root]", K::Root, "", K::Root, ""},
    {"[K] Sommer ", K::Other, "", K::Comment, "Sommer"},
    {"[K]Sommer", K::Other, "", K::Comment, "Sommer"},
    {"[K] ", K::Other, "", K::Comment, ""},
    {"[V]  Tag1 ", K::Folder, "Tag1", K::Folder, "Tag1"},
    {"[D]  Anreise.jpg \t", K::File, "Anreise.jpg", K::File, "Anreise.jpg"},
    {"[D] a b", K::File, "a b", K::File, "a b"},
    {"[D]", K::File, "", K::File, ""},
    {"[D]x", K::File, "", K::File, ""},
    {"[d] x", K::Other, "", K::Other, ""},
    {"[ROOT] E:\\", K::Other, "", K::Other, ""},
    {"[DRIVE] E:", K::Other, "", K::Other, ""},
    {"[L] x", K::Other, "", K::Other, ""},
    {" [D] x", K::Other, "", K::Other, ""},
    {"[V", K::Other, "", K::Other, ""},
    {"", K::Other, "", K::Other, ""},
};
INSTANTIATE_TEST_SUITE_P(Lines, CatalogueLineKinds, ::testing::ValuesIn(kLineCases));

TEST(CatalogueReaders, CommentAtTheEndIsFoundByAll) {
    // The empty line is removed together with the comment, so the entries follow the root line
    // directly and the comment comes after the last of them.
    const std::string bytes =
        replaceAll(kExample, "[K] Sommer, unsortiert\r\n\r\n", "") + "[K] Sommer, unsortiert\r\n";
    EXPECT_EQ(dialogCommentOf(bytes), "Sommer, unsortiert");
    EXPECT_EQ(refreshOf(bytes).comment, "Sommer, unsortiert");
    EXPECT_EQ(browserCommentsOf(bytes), std::vector<std::string>{"Sommer, unsortiert"});
    // The search does not know comments, so neither moving one nor dropping the empty line may
    // change its result.
    EXPECT_EQ(searchViewOfBytes(bytes), searchViewOfBytes(kExample));
}

TEST(CatalogueReaders, CommentRulesDifferPerReader) {
    // The dialog and the refresh take the first line that begins with "[K] ", blank included, and
    // keep its text untrimmed. The tree shows each "[K]" line, trimmed. For "[K]eins" followed by
    // "[K] zwei" the first two therefore give "zwei", while the tree gives both.
    struct Case {
        std::string comments;  // comment lines between header and entries
        std::optional<std::string> dialog;
        std::optional<std::string> refresh;
        std::vector<std::string> tree;
    } cases[] = {
        {"[K] \r\n", "", "", {""}},  // present but empty
        {"[K]   eins  \r\n", "  eins  ", "  eins  ", {"eins"}},
        {"[K]eins\r\n[K] zwei\r\n", "zwei", "zwei", {"eins", "zwei"}},
        {"[K] eins\r\n[K] zwei\r\n", "eins", "eins", {"eins", "zwei"}},
        {"[k] eins\r\n", std::nullopt, std::nullopt, {}},
        {"", std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const std::string bytes = "[Drive] E: X\r\n[Root] E:\\\r\n" + c.comments + "[D] a\r\n";
        EXPECT_EQ(dialogCommentOf(bytes), c.dialog) << c.comments;
        EXPECT_EQ(refreshOf(bytes).comment, c.refresh) << c.comments;
        EXPECT_EQ(browserCommentsOf(bytes), c.tree) << c.comments;
    }
}

TEST(CatalogueReaders, NamesWithBlanksAreWrittenWithThemAndReadTrimmed) {
    CatalogueWriter w;
    w.driveLine("E:", "");
    w.rootLine("E:\\");
    w.folderLine(" Ordner ");
    w.fileLine(childRelativePath(" Ordner ", "  Datei.txt "));
    EXPECT_EQ(w.text(),
              "[Drive] E: \r\n[Root] E:\\\r\n[V]  Ordner \r\n[D]  Ordner \\  Datei.txt \r\n");
    // Only the ends of a line's path are trimmed: the folder loses its trailing blank, the
    // path of its file keeps it in the middle.
    EXPECT_EQ(searchViewOfBytes(w.text()).entries,
              (std::vector<std::string>{"V E:\\Ordner\\", "D E:\\Ordner \\  Datei.txt"}));
    // The node's folder is called "Ordner", as its own line was trimmed, but the path of the file
    // has "Ordner " in the middle. The lookup has to accept this difference, and the full path
    // keeps the blank, since the folder on the medium has it.
    const BrowserOpenTarget t = openTargetOf(w.text(), {"Ordner", "  Datei.txt"});
    EXPECT_EQ(t.kind, LineKind::File);
    EXPECT_EQ(t.fullPath(), "E:\\Ordner \\  Datei.txt");
    EXPECT_EQ(openTargetOf(w.text(), {"Ordner"}, true).kind, LineKind::Folder);
    EXPECT_EQ(lastPathComponent(classifyForBrowserTree("[V]  Ordner ").value), "Ordner");
}

TEST(CatalogueReaders, DriveLineWithEmptyLabel) {
    for (const char* letter : {"E:", "/:"}) {
        CatalogueWriter w;
        w.driveLine(letter, "");
        w.rootLine(std::string(letter) == "E:" ? "E:\\" : "/");
        // The blank after the letter is written even without a label, and LineReader keeps it.
        // Reading trims it away, so the search shows just the letter.
        EXPECT_EQ(linesOfBytes(w.text()).front(), "[Drive] " + std::string(letter) + " ");
        const RefreshHeader h = refreshOf(w.text());
        EXPECT_EQ(h.driveLetter, letter);
        EXPECT_EQ(h.driveLabel, "");
        EXPECT_EQ(searchViewOfBytes(w.text()).drive, letter);
        // Written back, the line is the same.
        CatalogueWriter again;
        again.driveLine(h.driveLetter, h.driveLabel);
        // Writing back what was read must give the same bytes; otherwise a refresh would change
        // the line of a catalogue whose content is the same.
        EXPECT_EQ(again.text(), linesOfBytes(w.text()).front() + "\r\n");
    }
}

TEST(CatalogueReaders, RefreshTakesTheLastDriveAndRootLine) {
    // The last pair of lines has no blank after its tag and does not count for the refresh, so D:
    // wins over both C: and E:. Extra blanks around letter, label and root are removed.
    const std::string bytes =
        "[Drive] C: ALT\r\n[Root] C:\\alt\\\r\n[Drive]  D:   NEU  \r\n[Root] D:\\neu\\ \r\n"
        "[Drive]E: OHNE\r\n[Root]E:\\ohne\\\r\n";
    const RefreshHeader h = refreshOf(bytes);
    EXPECT_EQ(h.driveLetter, "D:");
    EXPECT_EQ(h.driveLabel, "NEU");
    EXPECT_EQ(h.root, "D:\\neu\\");
    EXPECT_FALSE(h.comment.has_value());
    // Short drive texts: the letter is what is there.
    EXPECT_EQ(refreshOf("[Drive] E:\r\n").driveLetter, "E:");
    // With a single character the letter is shorter than usual and nothing is added to it. In the
    // next case the X directly after the colon is not taken as a label.
    EXPECT_EQ(refreshOf("[Drive] E\r\n").driveLetter, "E");
    EXPECT_EQ(refreshOf("[Drive] E:X\r\n").driveLabel, "");
}

TEST(CatalogueReaders, WithoutRootLine) {
    const std::string bytes = "[Drive] E: X\r\n[K] c\r\n[V] Tag1\r\n[D] Tag1\\a.jpg\r\n";
    const SearchReading v = searchViewOfBytes(bytes);
    EXPECT_EQ(v.root, "");
    // Without a root the paths stay relative and keep their backslashes; the folder still gets its
    // closing separator.
    EXPECT_EQ(v.entries, (std::vector<std::string>{"V Tag1\\", "D Tag1\\a.jpg"}));
    const BrowserOpenTarget t = openTargetOf(bytes, {"Tag1", "a.jpg"});
    EXPECT_EQ(t.root, "");
    // The entry is found although there is no root. Refusing to open it is left to the caller,
    // which sees the empty root.
    EXPECT_EQ(t.kind, LineKind::File);
    EXPECT_EQ(refreshOf(bytes).root, "");
    EXPECT_EQ(browserCommentsOf(bytes), std::vector<std::string>{"c"});
}

TEST(CatalogueReaders, DoubleClickTakesTheFirstRootAndTheEntrysOwnPath) {
    const std::string bytes =
        "[V] A\r\n[D] A\\bild.jpg\r\n[root]  e:\\x\\ \r\n[Root] F:\\\r\n[V] B\r\n"
        "[D] B\\bild.jpg\r\n[K] bild.jpg\r\n[D] B\\bild.jpg\r\n";
    const BrowserOpenTarget t = openTargetOf(bytes, {"B", "bild.jpg"});
    // The first root line counts, whatever the case of its tag, and its blanks are trimmed. The
    // refresh does the opposite: it takes the last one and needs the exact tag.
    EXPECT_EQ(t.root, "e:\\x\\");
    EXPECT_EQ(t.relativePath, "B\\bild.jpg");
    EXPECT_EQ(t.fullPath(), "e:\\x\\B\\bild.jpg");
    EXPECT_EQ(openTargetOf(bytes, {"A", "bild.jpg"}).relativePath, "A\\bild.jpg");
    // Names without their top: the node's own line while it names it, else the first.
    EXPECT_EQ(openTargetOf(bytes, {"bild.jpg"}, false, false).relativePath, "A\\bild.jpg");
    EXPECT_EQ(openTargetOf(bytes, {"bild.jpg"}, false, false, 5).relativePath, "B\\bild.jpg");
    EXPECT_EQ(openTargetOf(bytes, {"bild.jpg"}, false, false, 6).relativePath, "A\\bild.jpg");
    // Without names (not an entry) only the root is read.
    EXPECT_EQ(openTargetOf(bytes, {}).root, "e:\\x\\");
    EXPECT_EQ(openTargetOf(bytes, {}).kind, LineKind::Other);
    // The empty "[ROOT]" is still the first root line, so the later "[Root] E:\" is not used. In
    // the next two lines the blank after the tag turns out not to be needed, whereas "[ROOTS]" is
    // a different tag.
    EXPECT_EQ(openTargetOf("[ROOT]\r\n[Root] E:\\\r\n[D] a\r\n", {"a"}).root, "");
    EXPECT_EQ(openTargetOf("[ROOT]E:\\x\r\n[D] a\r\n", {"a"}).fullPath(), "E:\\x\\a");
    EXPECT_EQ(openTargetOf("[ROOTS] E:\\\r\n", {"a"}).root, "");
}

struct PathNameCase {
    const char* path;                // a line's relative path, trimmed
    std::vector<const char*> names;  // the node's folders and name
    bool complete;                   // the names start at the top
    bool names_it;
};

class BrowserPathNames : public ::testing::TestWithParam<PathNameCase> {};

TEST_P(BrowserPathNames, EachPartIsTheNameAtItsLevel) {
    // The entry holds views of the names. They point into literals, so they stay valid for the
    // whole test.
    BrowserEntry e;
    for (const char* n : GetParam().names)
        e.names.emplace_back(n);
    e.complete = GetParam().complete;
    EXPECT_EQ(browserPathNames(GetParam().path, e), GetParam().names_it) << GetParam().path;
}

// Names are compared from the end of the path. With `complete` false more folders may stand in
// front, so "x\Tag2\Strand.jpg" fits; with true the number of parts must be equal. Blanks at the
// end of a folder part are ignored, but those at its start count. Of "g:h" and "x/y" only "h" and
// "y" are compared. An entry without names fits no path.
INSTANTIATE_TEST_SUITE_P(
    Paths, BrowserPathNames,
    ::testing::ValuesIn(std::vector<PathNameCase>{
        {"Tag2\\Strand.jpg", {"Tag2", "Strand.jpg"}, true, true},
        {"Tag1\\Strand.jpg", {"Tag2", "Strand.jpg"}, true, false},
        {"Strand.jpg", {"Tag2", "Strand.jpg"}, true, false},
        {"x\\Tag2\\Strand.jpg", {"Tag2", "Strand.jpg"}, true, false},
        {"x\\Tag2\\Strand.jpg", {"Tag2", "Strand.jpg"}, false, true},
        {"Tag2\\Strand.jpg", {"Tag2", "Strand.jpg"}, false, true},
        {"Tag2\\Strand.jpg", {"Strand.jpg"}, false, true},
        {"Tag2\\Strand.jpg", {"Strand.jpg"}, true, false},
        // A folder line loses the blanks at its end; the paths below it keep them.
        {"Ordner \\  Datei.txt", {"Ordner", "  Datei.txt"}, true, true},
        {"Ordner \\ b \\c", {"Ordner", " b", "c"}, true, true},
        {"Ordner \\ b \\c", {"Ordner", "b", "c"}, true, false},
        // The tree shows names after "/" and ":".
        {"g:h\\x/y", {"h", "y"}, true, true},
        {"g:h\\x/y", {"g:h", "x/y"}, true, false},
        {"a\\", {"a", ""}, true, true},
        {"", {""}, true, true},
        {"a", {}, false, false},
    }));

TEST(CatalogueReaders, LineEndsLfOnlyAndMissingLastBreakReadAlike) {
    const SearchReading crlf = searchViewOfBytes(kExample);
    // Makes sure that the reference reading is not empty; otherwise the comparisons below could
    // pass with nothing read at all.
    ASSERT_EQ(crlf.entries.size(), 6u);
    const std::string lf = replaceAll(kExample, "\r\n", "\n");
    const std::string noLastBreak = kExample.substr(0, kExample.size() - 2);
    // Three variants: LF line ends, CR LF without the last break, and LF without the last break.
    for (const std::string& bytes : {lf, noLastBreak, lf.substr(0, lf.size() - 1)}) {
        EXPECT_EQ(searchViewOfBytes(bytes), crlf);
        EXPECT_EQ(dialogCommentOf(bytes), "Sommer, unsortiert");
        EXPECT_EQ(refreshOf(bytes).root, "E:\\Urlaub\\");
        EXPECT_EQ(openTargetOf(bytes, {"Zusammenfassung.txt"}).kind, LineKind::File);
    }
}

TEST(CatalogueReaders, CrOnlyLineEndsAreOneLongLine) {
    const std::string cr = replaceAll(kExample, "\r\n", "\r");
    EXPECT_EQ(linesOfBytes(cr).size(), 1u);
    const SearchReading v = searchViewOfBytes(cr);
    EXPECT_TRUE(v.entries.empty());
    // The single line begins with "[Drive]", so it is a drive line and the rest of the file is
    // part of its text. Root, comment and entries are not seen as lines of their own.
    EXPECT_TRUE(v.drive.starts_with("E: FOTOS_2019\r[Root]"));
    EXPECT_FALSE(dialogCommentOf(cr).has_value());
    EXPECT_EQ(openTargetOf(cr, {"Anreise.jpg"}).kind, LineKind::Other);
}

TEST(CatalogueReaders, NulBytesAreOrdinaryBytes) {
    static const char raw[] = "[Drive] E: A\0B\r\n[Root] E:\\\r\n[D] a\0b\0\r\n";
    // The length comes from sizeof, less the closing NUL of the literal; a constructor that looks
    // for the end would stop after "[Drive] E: A".
    const std::string bytes(raw, sizeof raw - 1);
    const SearchReading v = searchViewOfBytes(bytes);
    EXPECT_EQ(v.drive, std::string("E: A\0B", 6));
    // The NUL between "a" and "b" stays, but the one at the end of the line is trimmed like a
    // blank, so eight bytes remain.
    EXPECT_EQ(v.entries, std::vector<std::string>{std::string("D E:\\a\0b", 8)});
}

// ---- comment dialog writing ------------------------------------------------------------

TEST(CatalogueCommentWriting, ReplacesTheFirstCommentOrAppendsOne) {
    const std::string noComment = replaceAll(kExample, "[K] Sommer, unsortiert\r\n", "");
    // The comment is replaced where it stands, or added as the last line if there is none; further
    // comments stay. The text is written untrimmed, so "  neu " gives "[K]   neu ". The file is
    // rewritten with CR LF throughout, so LF line ends and a missing last break do not survive.
    struct Case {
        std::string before;
        std::string comment;
        std::string after;
    } cases[] = {
        {kExample, "Winter", replaceAll(kExample, "Sommer, unsortiert", "Winter")},
        {noComment, "  neu ", noComment + "[K]   neu \r\n"},
        {kExample, "", replaceAll(kExample, "[K] Sommer, unsortiert", "[K] ")},
        {"[D] a\n[K] eins\n[K] zwei", "x\ny", "[D] a\r\n[K] x\xEF\xBF\xBDy\r\n[K] zwei\r\n"},
        {"", "c", "[K] c\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("k.sorvx", c.before);
        std::string why;
        ASSERT_TRUE(writeDialogComment(path, c.comment, &why)) << why;
        EXPECT_EQ(dir.read("k.sorvx"), c.after);
        LineReader again;
        ASSERT_TRUE(again.openFile(path));
        // Reading gives back what was typed, blanks included, except that a line break comes back
        // as the mark.
        EXPECT_EQ(readDialogComment(again), replaceAll(c.comment, "\n", kUnstorableByteMark));
    }
    // The rewritten catalogue is the only entry, so no intermediate file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    std::string why;
    // A missing catalogue is an error with a reason; writing a comment must not create a file that
    // holds nothing else.
    EXPECT_FALSE(writeDialogComment(dir.file("fehlt.sorvx"), "x", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(toPath(dir.file("fehlt.sorvx"))));
}

}  // namespace
}  // namespace sorvinex
