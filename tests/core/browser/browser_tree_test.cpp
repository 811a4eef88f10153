// The browser's tree: which nodes a catalogue gives, their texts, order and nesting, and
// how a node is mapped back to a real path.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/browser/browser_tree.h"
#include "core/catalogue/catalogue_format.h"
#include "core/search/catalogue_search.h"
#include "core/util/fs_path.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;
using Status = BrowserOpenResult::Status;

// Gives a node's kind one letter for the outlines below. Folders, files and comments reuse the
// letters of their catalogue lines, so "[V] Tag1" shows as "V Tag1". The switch has no default, so
// a kind added to the enum without a case here ends at '?', which no expected outline contains.
char kindLetter(BrowserNodeKind k) {
    switch (k) {
        case BrowserNodeKind::Catalogue:
            return 'C';
        case BrowserNodeKind::Folder:
            return 'V';
        case BrowserNodeKind::File:
            return 'D';
        case BrowserNodeKind::Drive:
            return 'L';
        case BrowserNodeKind::Root:
            return 'R';
        case BrowserNodeKind::Comment:
            return 'K';
    }
    return '?';
}

// One line per node in display order: two blanks per level, kind letter, text.
void outlineOf(const BrowserTree& t, std::uint32_t n, int depth, std::string& out) {
    // Depth 2, for example, gives four blanks. The expected outlines are compared byte for byte,
    // so this width is part of every one of them.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += kindLetter(t.node(n).kind);
    out += ' ';
    out.append(t.text(n));
    out += '\n';
    const BrowserTree::Node& x = t.node(n);
    // The children of a node are read as one run of numbers from firstChild on. In the tree's own
    // order a child's row equals its offset in that run; after a sortBy() the two can differ, so
    // this walk suits only trees that have not been reordered.
    for (std::uint32_t c = 0; c < x.childCount; ++c) {
        EXPECT_EQ(t.node(x.firstChild + c).parent, n);
        EXPECT_EQ(t.row(x.firstChild + c), c);
        outlineOf(t, x.firstChild + c, depth + 1, out);
    }
}
// Starts at depth 0 for each top-level node, so the catalogues of a folder follow each other in
// one text, in the order topLevel() gives them.
std::string outline(const BrowserTree& t) {
    std::string out;
    for (std::uint32_t n : t.topLevel())
        outlineOf(t, n, 0, out);
    return out;
}

// Builds a tree from text in memory. finish() has to come after the last addCatalogueText() and
// before the tree is read, as in the other tests that add their catalogues by hand. The name
// becomes the text of the top node, hence "C Kat" at the start of the expected outlines.
std::string treeOf(const std::string& catalogue, const std::string& name = "Kat") {
    BrowserTree t;
    t.addCatalogueText(catalogue, name);
    t.finish();
    return outline(t);
}

// One catalogue and the outline it must give. The name becomes part of the test's name, so it has
// to be unique and made of characters gtest accepts there, without blanks.
struct OutlineCase {
    const char* name;
    const char* catalogue;
    const char* expected;
};

// Siblings are ordered by the bytes of their texts, drives among the entries: "E: Daten" stands
// between "B.txt" and "Ende" because ':' (0x3A) is less than 'n' (0x6E). A root line hangs below
// the level-one node opened last, be it drive or folder; without one, the root and its comments
// give no node. EveryEntryOpensItsOwnLine uses these rows too, so a new row is also checked there.
const OutlineCase kOutlineCases[] = {
    {"Example",
     "[Drive] E: FOTOS_2019\r\n[Root] E:\\Urlaub\\\r\n[K] Sommer, unsortiert\r\n\r\n"
     "[D] Anreise.jpg\r\n[V] Tag1\r\n[V] Tag1\\Abend\r\n[D] Tag1\\Abend\\Essen.jpg\r\n"
     "[D] Tag1\\Strand.jpg\r\n[D] Zusammenfassung.txt\r\n",
     "C Kat\n"
     "  D Anreise.jpg\n"
     "  L E: FOTOS_2019\n"
     "    R E:\\Urlaub\\\n"
     "      K Sommer, unsortiert\n"
     "  V Tag1\n"
     "    V Abend\n"
     "      D Essen.jpg\n"
     "    D Strand.jpg\n"
     "  D Zusammenfassung.txt\n"},
    {"EmptyFolder", "[Drive] E: \r\n[Root] E:\\Leer\\\r\n\r\n",
     "C Kat\n  L E:\n    R E:\\Leer\\\n"},
    {"NoDriveLineNoRootNoComment", "[Root] E:\\x\\\n[K] Kommentar\n[D] a.txt\n[V] b\n[D] b\\c\n",
     "C Kat\n  D a.txt\n  V b\n    D c\n"},
    {"CapitalsFirstDriveAmongEntries",
     "[Drive] E: Daten\n[Root] E:\\\n[D] b.txt\n[D] _x\n[D] \xC3\xA4pfel\n[D] Z.txt\n"
     "[D] a.txt\n[D] B.txt\n[V] Fotos\n[D] Ende\n",
     "C Kat\n  D B.txt\n  L E: Daten\n    R E:\\\n  D Ende\n  V Fotos\n  D Z.txt\n  D _x\n"
     "  D a.txt\n  D b.txt\n  D \xC3\xA4pfel\n"},
    {"TopLevelFolderTakesTheRootLine",
     "[Drive] E: L\n[V] Oben\n[Root] E:\\\n[K] spaet\n[D] Oben\\x\n",
     "C Kat\n  L E: L\n  V Oben\n    R E:\\\n      K spaet\n    D x\n"},
    {"EveryCommentShownTrimmed",
     "[Drive] E: L\n[Root] E:\\\n[K]  zweiter \n[D] a\n[K] erster\n[K]\n",
     "C Kat\n  L E: L\n    R E:\\\n      K \n      K erster\n      K zweiter\n  D a\n"},
    // Slot 2 holds the root node; no line filled slot 3.
    {"MissingParentStaysInItsCatalogue",
     "[Drive] E: L\n[Root] E:\\\n[D] a\\b\\c.txt\n[D] a\\b\\c\\d.txt\n",
     "C Kat\n  L E: L\n    R E:\\\n      D c.txt\n  D d.txt\n"},
    {"NamesAfterSlashOrColonAndTrimmed", "[D]   x/y:z.txt  \n[V] \n[D] a\\\n",
     "C Kat\n  V \n    D \n  D z.txt\n"},
    {"LinesOfOtherKindsSkipped", "[X] a\n[d] b\n[V]c\n[Drive]\n[Root]\n",
     "C Kat\n  V \n  L \n    R \n"},
};

class BrowserTreeOutlineTest : public ::testing::TestWithParam<OutlineCase> {};

// Compares the whole outline at once, so an extra, lost or misplaced node fails the case just as a
// wrong text does.
TEST_P(BrowserTreeOutlineTest, GivesTheNodesOfTheCatalogue) {
    EXPECT_EQ(treeOf(GetParam().catalogue), GetParam().expected);
}

// Without this name function gtest would number the cases; with it a failure shows a name such as
// "EmptyFolder".
INSTANTIATE_TEST_SUITE_P(Catalogues, BrowserTreeOutlineTest, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTreeTest, NestingDeeperThanTwentyLevelsShowsEveryLevel) {
    std::string cat = "[Drive] E: L\n[Root] E:\\\n";
    std::string rel;
    std::string expected = "C Kat\n  L E: L\n    R E:\\\n";
    for (int d = 0; d < 200; ++d) {
        // The separator goes before each part but the first, so the path grows as "f0", "f0\f1",
        // "f0\f1\f2". Each folder line carries its full path from the top.
        rel += (d ? "\\" : "") + std::string("f") + std::to_string(d);
        cat += "[V] " + rel + "\n";
        // Folder f0 is a child of the catalogue and so has two blanks; f199 has 400.
        expected += std::string(static_cast<std::size_t>(d + 1) * 2, ' ') + "V f" +
                    std::to_string(d) + "\n";
    }
    cat += "[D] " + rel + "\\tief.txt\n";
    // The file lies one level below f199: 201 levels of two blanks are 402.
    expected += std::string(201 * 2, ' ') + "D tief.txt\n";
    EXPECT_EQ(treeOf(cat), expected);
}

TEST(BrowserTreeTest, CataloguesOfAFolderSortedByName) {
    TempDir dir;
    dir.write("b.sorvx", "[D] x\n");
    // Only the last extension is taken off, so the node is called "a.sorvx". The next file shows
    // that the extension is recognised in capitals as well. "Z" comes first because capitals have
    // smaller byte values than small letters.
    dir.write("a.sorvx.sorvx", "[D] y\n");
    dir.write("Z.SORVX", "[D] z\n");
    BrowserTree t;
    t.loadFolder(dir.str());
    EXPECT_EQ(outline(t), "C Z\n  D z\nC a.sorvx\n  D y\nC b\n  D x\n");
    // Node 1 at the top is "a.sorvx"; its path must still be the complete file name, since opening
    // an entry reads the catalogue file again.
    EXPECT_EQ(t.catalogueOf(t.topLevel()[1]).path, dir.file("a.sorvx.sorvx"));
}

TEST(BrowserTreeTest, MissingFolderGivesAnEmptyTree) {
    TempDir dir;
    BrowserTree t;
    // A folder that cannot be listed leaves no node at all, not even an empty catalogue.
    // loadFolder() leaves a readable tree, so the tests that use it do not call finish()
    // themselves.
    t.loadFolder(dir.file("fehlt"));
    EXPECT_TRUE(t.topLevel().empty());
    EXPECT_EQ(t.size(), 0u);
}

// ---- hostile input --------------------------------------------------------------------

TEST(BrowserTreeTest, RandomBytesGiveATreeWithoutFault) {
    // With a fixed seed the generator gives the same bytes on each run, so a failure can be
    // repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(64 * 1024, '\0');
        for (char& c : bytes) {
            const unsigned v = rng() % 40;
            // The literal has eight characters, '[' to ' ', and v is 0 to 7 here, so its closing
            // NUL is not picked. About a fifth of the bytes come from this set, which makes tags,
            // separators and line breaks far more frequent than pure chance would.
            c = v < 8 ? "[]DVK\\\n "[v] : static_cast<char>(rng());
        }
        BrowserTree t;
        t.addCatalogueText(bytes, "x");
        t.finish();
        // Even a text without one readable line has its catalogue node, so exactly one top-level
        // node is expected.
        ASSERT_EQ(t.topLevel().size(), 1u);
        std::string out;
        outlineOf(t, t.topLevel()[0], 0, out);
        std::size_t lines = 0;
        for (char c : out)
            lines += c == '\n';
        // Each node prints one line, and a text cannot hold a line feed because lines are cut
        // there. Equal counts therefore mean that the walk from the top reached as many nodes as
        // the tree holds; a node without a valid parent would be missing here.
        EXPECT_EQ(lines, t.size());
    }
}

TEST(BrowserTreeTest, MillionSiblingsAreOneSortedGroup) {
    std::string cat = "[Root] E:\\\n[V] gross\n";
    constexpr int kCount = 1'000'000;
    cat.reserve(static_cast<std::size_t>(kCount) * 24);
    // The names are written from the highest number down, so the ascending order checked below
    // cannot come from the order of the lines.
    for (int i = kCount - 1; i >= 0; --i)
        cat += "[D] gross\\datei" + std::to_string(i) + ".bin\n";
    BrowserTree t;
    t.addCatalogueText(cat, "k");
    t.finish();
    // There is no drive line, so the root line gives no node and "gross" is the catalogue's first
    // child.
    const BrowserTree::Node& folder = t.node(t.node(t.topLevel()[0]).firstChild);
    ASSERT_EQ(folder.childCount, static_cast<std::uint32_t>(kCount));
    // The order is that of bytes, not of numbers: "datei1.bin" comes before "datei10.bin", because
    // '.' is less than '0', and that before "datei2.bin". The strict comparison also rules out a
    // doubled entry.
    for (std::uint32_t c = 1; c < folder.childCount; ++c)
        ASSERT_LT(t.text(folder.firstChild + c - 1), t.text(folder.firstChild + c));
    // Compact: well under 100 bytes per entry for these names.
    EXPECT_LT(t.memoryBytes(), static_cast<std::size_t>(kCount) * 60);
}

TEST(BrowserTreeTest, HugeSingleLineAndHugeDepthStayBounded) {
    TempDir dir;
    // A line too long to keep is skipped; the line after it is read.
    const std::string huge = "[D] " + std::string(100u << 20, 'a') + "\r\n";
    dir.write("lang.sorvx", huge + "[D] danach\r\n");
    // A line of a million separators claims a depth no folder opened.
    dir.write("tief.sorvx", "[V] x\n[D] " + std::string((1u << 20) - 8, '\\') + "ende\n");
    BrowserTree t;
    t.loadFolder(dir.str());
    ASSERT_EQ(t.topLevel().size(), 2u);
    const BrowserTree::Node& lang = t.node(t.topLevel()[0]);
    ASSERT_EQ(lang.childCount, 1u);
    EXPECT_EQ(t.text(lang.firstChild), "danach");
    std::string tief;
    outlineOf(t, t.topLevel()[1], 0, tief);
    // No folder line opened the level that the separators claim, so "ende" hangs directly below
    // the catalogue. It then sorts before "x" by its text.
    EXPECT_EQ(tief, "C tief\n  D ende\n  V x\n");
    // The bound covers both catalogues together. It fails if the skipped line of 100 MiB, or a
    // copy of it, is kept in the tree.
    EXPECT_LT(t.memoryBytes(), 2u << 20);
}

// ---- mapping a node back to a real path -----------------------------------------------

class BrowserOpenTest : public ::testing::Test {
protected:
    // Holds the catalogue files that load() reads. The folder standing for the medium is a
    // separate one, so entries written there are not taken for catalogues.
    TempDir catalogues;
    TempDir medium;
    // Keeps the state of the catalogues at the time of load(). Tests that rewrite or remove a
    // catalogue afterwards work with these older nodes on purpose.
    BrowserTree tree;

    // Ends in a separator, so an expected full path is simply root() followed by the relative
    // path.
    std::string root() const { return medium.str() + "/"; }
    // A relative path as the joined full path shows it: a root that starts with "/" shows
    // "/", a Windows root keeps the catalogue's backslashes.
    std::string shown(std::string relative) const {
        if (root().front() != '/')
            std::replace(relative.begin(), relative.end(), '/', '\\');
        return relative;
    }
    void load() { tree.loadFolder(catalogues.str()); }
    // The first node with `text` below the top level, in display order.
    std::uint32_t find(std::string_view text, BrowserNodeKind kind,
                       std::uint32_t from = BrowserTree::kNone) const {
        // Goes by node number and takes the first match. A text that occurs in several folders,
        // like "Strand.jpg", needs `from` to say which parent is meant.
        for (std::uint32_t n = 0; n < tree.size(); ++n)
            if (tree.text(n) == text && tree.node(n).kind == kind &&
                (from == BrowserTree::kNone || tree.node(n).parent == from))
                return n;
        // ADD_FAILURE marks the test as failed but does not leave the function, so the 0 returned
        // after it means nothing to the caller.
        ADD_FAILURE() << "no node " << text;
        return 0;
    }
    // "Strand.jpg" is listed in two folders, and "Urlaub" is both the comment and a file, so a
    // lookup by text alone would go wrong. The folder "bin" is listed but never created on the
    // medium.
    std::string example() const {
        return "[Drive] /: \r\n[Root] " + root() +
               "\r\n[K] Urlaub\r\n\r\n[V] Tag1\r\n[D] Tag1\\Strand.jpg\r\n[V] Tag2\r\n"
               "[D] Tag2\\Strand.jpg\r\n[V] bin\r\n[D] Urlaub\r\n";
    }
};

TEST_F(BrowserOpenTest, SameNameInTwoFoldersEachOpensItsOwn) {
    medium.write("Tag1/Strand.jpg", "1");
    medium.write("Tag2/Strand.jpg", "2");
    catalogues.write("Urlaub.sorvx", example());
    load();
    for (const char* folder : {"Tag1", "Tag2"}) {
        // The inner find() gives the folder's node, and the outer one accepts only a "Strand.jpg"
        // directly below it.
        const auto n =
            find("Strand.jpg", BrowserNodeKind::File, find(folder, BrowserNodeKind::Folder));
        const BrowserOpenResult r = resolveBrowserNode(tree, n);
        EXPECT_EQ(r.status, Status::File);
        EXPECT_TRUE(r.exists);
        EXPECT_EQ(r.fullPath, root() + shown(std::string(folder) + "/Strand.jpg"));
    }
    const BrowserOpenResult bin = resolveBrowserNode(tree, find("bin", BrowserNodeKind::Folder));
    EXPECT_EQ(bin.status, Status::Folder);
    // The entry is listed but not on the medium: status and full path are still filled in, and
    // only `exists` tells the difference.
    EXPECT_FALSE(bin.exists);
    EXPECT_EQ(bin.fullPath, root() + "bin");
}

TEST_F(BrowserOpenTest, OnlyFoldersAndFilesAreEntries) {
    catalogues.write("Urlaub.sorvx", example());
    load();
    // The comment "Urlaub" equals a file's name and the catalogue's name: neither opens it.
    for (BrowserNodeKind k : {BrowserNodeKind::Catalogue, BrowserNodeKind::Drive,
                              BrowserNodeKind::Root, BrowserNodeKind::Comment}) {
        // Stops at the first node of the wanted kind. There is no check against size(), so
        // example() has to give at least one node of each kind in the list.
        std::uint32_t n = 0;
        while (tree.node(n).kind != k)
            ++n;
        EXPECT_EQ(resolveBrowserNode(tree, n).status, Status::NotAnEntry) << tree.text(n);
    }
    // The file with the same text as the comment does resolve, so the nodes above were refused for
    // their kind and not for their text.
    const BrowserOpenResult file = resolveBrowserNode(tree, find("Urlaub", BrowserNodeKind::File));
    EXPECT_EQ(file.status, Status::File);
    EXPECT_EQ(file.fullPath, root() + "Urlaub");
}

TEST_F(BrowserOpenTest, RewrittenCatalogueStillOpensTheSameEntry) {
    medium.write("Tag1/Strand.jpg", "1");
    medium.write("Tag2/Strand.jpg", "2");
    catalogues.write("Urlaub.sorvx", example());
    load();
    const auto tag2 = find("Tag2", BrowserNodeKind::Folder);
    const auto second = find("Strand.jpg", BrowserNodeKind::File, tag2);
    // A refresh moved the lines: the node's own line now holds another "Strand.jpg", the
    // first "Strand.jpg" is a third folder's.
    const std::string head = "[Root] " + root() + "\r\n[K] Urlaub\r\n";
    catalogues.write("Urlaub.sorvx", head + "[V] Tag0\r\n[D] Tag0\\Strand.jpg\r\n[V] Tag1\r\n" +
                                         "[D] Tag1\\Strand.jpg\r\n[V] Tag2\r\n" +
                                         "[D] Tag2\\Strand.jpg\r\n");
    // The tree was not loaded again. The node still carries its old folders, name and line, while
    // the file is read in its present state, so the entry has to be found by its folders "Tag2",
    // "Strand.jpg".
    BrowserOpenResult r = resolveBrowserNode(tree, second);
    EXPECT_EQ(r.status, Status::File);
    EXPECT_TRUE(r.listed);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.fullPath, root() + shown("Tag2/Strand.jpg"));
    EXPECT_EQ(resolveBrowserNode(tree, tag2).fullPath, root() + "Tag2");

    // Gone from the catalogue (or no longer a file): where it was, not listed, not opened,
    // though a file of that name is on the medium.
    for (const std::string& rest : {std::string("[V] Tag1\r\n[D] Tag1\\Strand.jpg\r\n"),
                                    std::string("[V] Tag2\r\n[V] Tag2\\Strand.jpg\r\n")}) {
        catalogues.write("Urlaub.sorvx", head + rest);
        r = resolveBrowserNode(tree, second);
        EXPECT_EQ(r.status, Status::File) << rest;
        EXPECT_FALSE(r.listed) << rest;
        EXPECT_FALSE(r.exists) << rest;
        EXPECT_EQ(r.fullPath, root() + shown("Tag2/Strand.jpg")) << rest;
    }
}

// Every folder and file node of a catalogue, unchanged, opens the line it came from, also
// in malformed catalogues whose entries hang where no folder line put them.
TEST(BrowserEntryTest, EveryEntryOpensItsOwnLine) {
    std::vector<std::string> catalogues;
    for (const OutlineCase& c : kOutlineCases)
        catalogues.emplace_back(c.catalogue);
    // A level opened by another folder's line; trailing blanks in a folder's name; names
    // after ":" and "/"; two entries of one name in two places.
    catalogues.emplace_back(
        "[Root] E:\\\n[V] a\n[V] a\\b\n[V] c\n[D] c\\b\\x\n[D] c\\x\n[V] d \n[V] d \\ e \n"
        "[D] d \\ e \\f\n[V] g:h\n[D] g:h\\x\n[D] a\\b\\x\n[V] c\\b\n[D] c\\b\\x\n");
    for (const std::string& bytes : catalogues) {
        BrowserTree tree;
        tree.addCatalogueText(bytes, "Kat");
        tree.finish();
        // The lines are cut by hand and counted from 0, blank and unknown ones included, because
        // Node::line is used as an index into them. A CR before the break stays on here, so the
        // comparison below also needs the classifier to trim it.
        std::vector<std::string_view> lines;
        for (std::size_t b = 0, e; b < bytes.size(); b = e + 1) {
            e = bytes.find('\n', b);
            if (e == std::string::npos)
                e = bytes.size();
            lines.push_back(std::string_view(bytes).substr(b, e - b));
        }
        for (std::uint32_t n = 0; n < tree.size(); ++n) {
            const BrowserNodeKind kind = tree.node(n).kind;
            if (kind != BrowserNodeKind::Folder && kind != BrowserNodeKind::File)
                continue;
            // Each lookup gets a new reader, as it has to see the catalogue from its first line.
            LineReader reader(bytes);
            const BrowserOpenTarget t = findBrowserOpenTarget(reader, browserEntryOf(tree, n));
            const std::string_view own = lines[tree.node(n).line];
            EXPECT_EQ(t.kind, kind == BrowserNodeKind::Folder ? LineKind::Folder : LineKind::File)
                << own;
            // The kind alone would also fit another entry of the same name. The relative path
            // tells such entries apart, for example "a\b\x" and "c\b\x".
            EXPECT_EQ(t.relativePath, classifyForBrowserTree(own).value) << own;
        }
    }
}

TEST_F(BrowserOpenTest, RootAndCatalogueChecksComeFirst) {
    // The lookup takes the first root line whatever the case of its tag. Here that is the empty
    // "[root]", so the filled "[ROOT]" after it does not count and the result is NoRoot.
    catalogues.write("a.sorvx.sorvx", "[Drive] E: X\n[root]   \n[ROOT] E:\\\n[D] x\n");
    catalogues.write("gone.sorvx", "[Root] E:\\\n[D] y\n");
    load();
    const BrowserOpenResult noRoot = resolveBrowserNode(tree, find("x", BrowserNodeKind::File));
    EXPECT_EQ(noRoot.status, Status::NoRoot);
    EXPECT_EQ(noRoot.cataloguePath, catalogues.file("a.sorvx.sorvx"));

    // Removed only after load(), so the node "y" still exists while its catalogue file does not.
    std::filesystem::remove(catalogues.path() / "gone.sorvx");
    const BrowserOpenResult gone = resolveBrowserNode(tree, find("y", BrowserNodeKind::File));
    EXPECT_EQ(gone.status, Status::CatalogueMissing);
    EXPECT_EQ(gone.cataloguePath, catalogues.file("gone.sorvx"));
}

// A catalogue written on another system may hold bytes that are no UTF-8: POSIX names are
// bytes and find them, no Windows path can have them.
TEST_F(BrowserOpenTest, NamesThatAreNoUtf8AreFoundOnlyWhereANameCanHoldThem) {
#ifdef _WIN32
    const bool found = false;
#else
    const bool found = true;
    medium.write("caf\xe9.txt", "x");
    // This also creates the folder named by the single byte 0xFF, so both the folder entry and the
    // file entry below it are on the medium.
    medium.write("\xff/x", "x");
#endif
    catalogues.write("fremd.sorvx",
                     "[Root] " + root() + "\r\n[D] caf\xe9.txt\r\n[V] \xff\r\n[D] \xff\\x\r\n");
    load();
    int entries = 0;
    for (std::uint32_t n = 0; n < tree.size(); ++n) {
        const BrowserNodeKind kind = tree.node(n).kind;
        if (kind != BrowserNodeKind::File && kind != BrowserNodeKind::Folder)
            continue;
        const BrowserOpenResult r = resolveBrowserNode(tree, n);
        // The catalogue is compared byte by byte, so the entries are listed on each platform; only
        // the look at the medium differs.
        EXPECT_TRUE(r.listed) << r.fullPath;
        EXPECT_EQ(r.exists, found) << r.fullPath;
        ++entries;
    }
    // One file at the top, one folder and the file in it. Without this count the checks in the
    // loop could pass for an empty tree.
    EXPECT_EQ(entries, 3);
}

// Deeper than MAX_PATH, which Windows passes in the "\\?\\" form only.
TEST_F(BrowserOpenTest, FileBeyondMaxPathIsFound) {
#ifdef _WIN32
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    const std::string part(60, 'o');
    std::vector<std::string> folders;
    // `native` is the path for the file system, with its own separator. `relative` is the path for
    // the catalogue and takes backslashes on each platform.
    std::string native = medium.str(), relative, listing = "[Root] " + root() + "\r\n";
    // Five levels of 60 characters and a separator make 305, so the path passes 300 however short
    // the path of the temporary folder is.
    for (int level = 0; level < 5; ++level) {
        native += kSeparator + part;
        relative += (level ? "\\" : "") + part;
        folders.push_back(native);
        listing += "[V] " + relative + "\r\n";
        // create_directory() makes one level at a time, so the parent has to exist; the loop goes
        // from the outside in.
        ASSERT_TRUE(std::filesystem::create_directory(toPath(native))) << native.size();
    }
    const std::string file = native + kSeparator + "x.txt";
    ASSERT_GT(file.size(), 300u);
    platform::File f;
    ASSERT_TRUE(f.createNew(file).ok());
    ASSERT_TRUE(f.close().ok());
    catalogues.write("tief.sorvx", listing + "[D] " + relative + "\\x.txt\r\n");
    load();
    const BrowserOpenResult r = resolveBrowserNode(tree, find("x.txt", BrowserNodeKind::File));
    EXPECT_EQ(r.status, Status::File);
    EXPECT_TRUE(r.exists) << r.fullPath;
    // TempDir's removal stops at MAX_PATH.
    std::filesystem::remove(toPath(file));
    // Deepest folder first, because remove() deletes a folder only when it is empty.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        std::filesystem::remove(toPath(*it));
}

TEST_F(BrowserOpenTest, WindowsRootsKeepBackslashes) {
    // This root has no closing separator; joining adds a backslash, because the root does not
    // begin with "/".
    catalogues.write("w.sorvx", "[Root] E:\\Urlaub\n[V] Tag1\n[D] Tag1\\Strand.jpg\n");
    load();
    const BrowserOpenResult r = resolveBrowserNode(tree, find("Strand.jpg", BrowserNodeKind::File));
    EXPECT_EQ(r.status, Status::File);
    EXPECT_EQ(r.fullPath, "E:\\Urlaub\\Tag1\\Strand.jpg");
    EXPECT_FALSE(r.exists);
}

// Lines too long to keep among the header and the entries of a catalogue file: the tree, the
// double-click, the comment dialog, the refresh, the medium's header and the search all skip
// the same lines and read the others alike.
TEST(BrowserReaders, EveryReaderSkipsTheSameTooLongLines) {
    const std::string tooLong(kMaxLineBytes + 1, 'z');
    TempDir dir;
    // Root, comment, folder and file each have a too long line ahead of a short one of the same
    // kind. A reader that kept or cut such a line, instead of skipping it, would show its text in
    // one of the results below.
    const std::string path =
        dir.write("k.sorvx", "[Drive] E: X\r\n[Root] E:\\" + tooLong + "\r\n[Root] E:\\\r\n[K] " +
                                 tooLong + "\r\n[K] kurz\r\n\r\n[V] a" + tooLong +
                                 "\r\n[V] a\r\n[D] a\\" + tooLong + "\r\n[D] a\\b.txt\r\n");

    BrowserTree tree;
    ASSERT_TRUE(tree.addCatalogueFile(path, "k"));
    tree.finish();
    EXPECT_EQ(outline(tree), "C k\n  L E: X\n    R E:\\\n      K kurz\n  V a\n    D b.txt\n");
    std::uint32_t file = BrowserTree::kNone;
    for (std::uint32_t n = 0; n < tree.size(); ++n)
        file = tree.text(n) == "b.txt" ? n : file;
    ASSERT_NE(file, BrowserTree::kNone);
    const BrowserOpenResult opened = resolveBrowserNode(tree, file);
    EXPECT_EQ(opened.status, Status::File);
    EXPECT_TRUE(opened.listed);
    EXPECT_EQ(opened.fullPath, "E:\\a\\b.txt");

    LineReader forDialog;
    ASSERT_TRUE(forDialog.openFile(path));
    EXPECT_EQ(readDialogComment(forDialog), "kurz");
    LineReader forRefresh;
    ASSERT_TRUE(forRefresh.openFile(path));
    const RefreshHeader refresh = readRefreshHeader(forRefresh);
    EXPECT_EQ(refresh.root, "E:\\");
    EXPECT_EQ(refresh.comment, "kurz");
    const std::optional<RefreshHeader> header = readCatalogueHeader(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->root, "E:\\");

    const std::atomic<bool> on{true}, off{false};
    // "b.txt" is in the one readable file entry. "zzz" occurs only in the too long lines, so a hit
    // for it would mean that the search had read one of them.
    for (const char* term : {"b.txt", "zzz"}) {
        SCOPED_TRACE(term);
        HitList hits;
        searchCatalogueFile(path, SearchQuery(term, false), {on, off}, hits);
        EXPECT_EQ(hits.toStrings(), std::string(term) == "b.txt"
                                        ? std::vector<std::string>{"[\"E: X\"] E:\\a\\b.txt"}
                                        : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sorvinex
