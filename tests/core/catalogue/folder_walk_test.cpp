/*
 * Builds small trees in temporary folders, lets writeCatalogue read them in and compares the
 * catalogue it writes byte for byte with text put together by header() and lines(). A Recorder
 * passed as observer notes what the walk reports, and its hook changes the tree, stops the walk or
 * looks at the catalogue folder in the middle of it. Where a real file system cannot be arranged,
 * a WalkProbe tells the walk other folder identities or file system types. Many tests also list
 * the catalogue folder afterwards, because a walk that ends early must keep the old catalogue and
 * leave no temporary file. The last tests cover path shortening and the drive letter without any
 * walk.
 */
#include "core/catalogue/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogue/catalogue_list.h"
#include "core/util/fs_path.h"
#include "platform/drives.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Stands in for the window that watches a walk. It answers the stop question from a plain flag and
// keeps the reports in the order they arrive, so tests can compare whole sequences.
class Recorder final : public WalkObserver {
public:
    bool stopRequested() override { return stop; }
    // The path is noted before the hook runs, so a hook that stops the walk or ends the process
    // still finds the current folder in the list. The walk calls this before it lists the folder,
    // which lets a hook remove the folder just in time.
    void enteringFolder(const std::string& relativePath) override {
        entered.push_back(relativePath);
        if (onEnter)
            onEnter(relativePath);
    }
    void stoppedBeforeFolder() override { ++stopsBeforeFolder; }
    void folderNotEntered(const std::string& relativePath, NotEntered why) override {
        notEntered.emplace_back(relativePath, why);
    }

    bool stop = false;
    std::vector<std::pair<std::string, NotEntered>> notEntered;
    // Empty unless a test sets it. Hooks usually capture the test's locals by reference, so those
    // must outlive the walk.
    std::function<void(const std::string&)> onEnter;
    std::vector<std::string> entered;
    int stopsBeforeFolder = 0;
};

// Missing parents are created too, so "A/B/D" works without an earlier call for "A/B".
void makeFolder(const TempDir& dir, const std::string& relative) {
    fs::create_directories(dir.path() / toPath(relative));
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The walk is given the folder with its closing separator, and the same text appears after "[Root]
// ", so requests and expected headers both take it from here.
std::string root(const TempDir& tree) {
    return tree.str() + kSeparator;
}

// Builds the header a catalogue of this tree must start with: drive line, root line, an optional
// comment line, then an empty line. The volume label is asked from the platform because it differs
// between machines; where there is none, a POSIX system gives "[Drive] /: " with the blank kept.
std::string header(const TempDir& tree, const std::optional<std::string>& comment) {
#ifdef _WIN32
    const std::string letter = {static_cast<char>(std::toupper(tree.str()[0])), ':'};
#else
    const std::string letter = "/:";
#endif
    std::string h = "[Drive] " + letter + " " + platform::volumeLabel(root(tree)) + "\r\n";
    h += "[Root] " + root(tree) + "\r\n";
    if (comment)
        h += "[K] " + *comment + "\r\n";
    return h + "\r\n";
}

// Puts CR LF after each line, the last one included, so an empty list gives an empty string and
// the result can be appended directly to header().
std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l)
        s += x + "\r\n";
    return s;
}

// The order of a directory listing is unspecified; a set makes the comparison independent of it.
// It reads one level and also shows temporaries.
std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.insert(fromPath(e.path().filename()));
    return names;
}

// Walks the whole tree without a probe, so identities and file system types come from the real
// file system.
WalkOutcome walk(const TempDir& tree, const std::string& target, Recorder& observer,
                 std::optional<std::string> comment = std::nullopt) {
    return writeCatalogue(WalkRequest{root(tree), target, std::move(comment)}, observer);
}

TEST(FolderWalk, EmptyFolderGivesTheHeaderOnly) {
    // No comment and a given comment differ by one header line; the empty line closing the header
    // is there in both cases.
    for (const std::optional<std::string>& comment :
         {std::optional<std::string>{}, std::optional<std::string>{"Notiz"}}) {
        TempDir tree, catalogues;
        Recorder observer;
        const WalkOutcome out = walk(tree, catalogues.file("leer.sorvx"), observer, comment);
        ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
        EXPECT_EQ(catalogues.read("leer.sorvx"), header(tree, comment));
        EXPECT_EQ(out.folders + out.files, 0u);
        EXPECT_TRUE(observer.entered.empty());
    }
}

// A catalogue folder inside the folder read in holds the file being written while the walk
// lists it: that temporary is no entry of the listing; a file named like the catalogue is.
TEST(FolderWalk, OwnTemporaryIsLeftOutOfTheListing) {
    TempDir tree;
    tree.write("data/alt.sorvx", "[Drive] \r\n");
    tree.write("data/self.sorvx.txt", "");
    tree.write("Liesmich.txt", "");
    Recorder observer;
    // The target lies in "data", so its temporary exists in that folder while the folder is being
    // listed. The three files counted are alt.sorvx, self.sorvx.txt and Liesmich.txt; neither the
    // temporary nor the finished catalogue is among them.
    const WalkOutcome out = walk(tree, tree.file("data/self.sorvx"), observer);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(tree.read("data/self.sorvx"),
              header(tree, std::nullopt) +
                  "[V] data\r\n[D] data\\alt.sorvx\r\n[D] data\\self.sorvx.txt\r\n"
                  "[D] Liesmich.txt\r\n");
    EXPECT_EQ(out.files, 3u);
}

#ifdef _WIN32
// A folder dialog answers "C:/x/y"; the window adds its "\\".
TEST(FolderWalk, FolderGivenWithSlashesGetsABackslashRoot) {
    TempDir tree, catalogues;
    tree.write("a.txt", "x");
    // The temporary folder's path is turned to forward slashes and then tried bare, with a
    // backslash and with a slash at its end. The header must show the same root with backslashes
    // for all three.
    std::string slashes = tree.str();
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    for (const std::string& given : {slashes, slashes + "\\", slashes + "/"}) {
        Recorder observer;
        const WalkOutcome out = writeCatalogue({given, catalogues.file("k.sorvx"), {}}, observer);
        ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
        EXPECT_EQ(catalogues.read("k.sorvx"), header(tree, std::nullopt) + lines({"[D] a.txt"}))
            << given;
    }
}
#endif

// Deeper than MAX_PATH, which Windows passes in the "\\?\" form only.
TEST(FolderWalk, TreeBeyondMaxPathIsWalkedWhole) {
    TempDir tree, catalogues;
    // Five levels of 60 characters plus a separator add 305 characters, so the path passes 300
    // however short the temporary folder's own path is.
    const std::string part(60, 'o');
    std::vector<std::string> folders, expected;
    std::string native = tree.str(), relative;
    for (int level = 0; level < 5; ++level) {
        // Two paths grow side by side: the native one for creating folders, and the relative one
        // with backslashes as the catalogue writes it on each platform. The first level gets no
        // leading backslash.
        native += kSeparator + part;
        relative += (level ? "\\" : "") + part;
        folders.push_back(native);
        expected.push_back("[V] " + relative);
        ASSERT_TRUE(fs::create_directory(toPath(native))) << native.size();
    }
    const std::string file = native + kSeparator + "x.txt";
    ASSERT_GT(file.size(), 300u);
    platform::File f;
    ASSERT_TRUE(f.createNew(file).ok());
    ASSERT_TRUE(f.close().ok());
    expected.push_back("[D] " + relative + "\\x.txt");

    Recorder observer;
    const WalkOutcome out = walk(tree, catalogues.file("tief.sorvx"), observer);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("tief.sorvx"), header(tree, std::nullopt) + lines(expected));
    // TempDir's removal stops at MAX_PATH.
    fs::remove(toPath(file));
    // Removal goes from the deepest folder upwards because fs::remove deletes a folder only when
    // it is empty; the file inside the last one had to go first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        fs::remove(toPath(*it));
}

// Names equal but for case, and line breaks in names, need a POSIX file system.
#ifndef _WIN32

// Mixed case, blanks, underscores, umlauts, prefixes, names equal but for case.
TEST(FolderWalk, WritesHeaderAndEveryLevelSortedDepthFirst) {
    TempDir tree, catalogues;
    for (const char* file : {".hidden", "a b.txt", "Ab", "abc/x.jpg", "Musik/Album 1/01 Intro.mp3",
                             "Musik/Album 1/02_Song.flac", "Musik/album.jpg", "musik.txt", "Musik2",
                             "Zebra/ä.txt", "Zebra/Ä.txt", "zeta.doc", "Äpfel.txt"})
        tree.write(file, "x");
    // These three folders stay empty. MUSIK and Musik differ only in case and must remain two
    // folders, each with its own line.
    for (const char* folder : {"abc/Y", "MUSIK", "_intern"})
        makeFolder(tree, folder);
    // The target exists already with other content, so a complete walk is also shown to replace it
    // entirely.
    const std::string target = catalogues.write("Urlaub.sorvx", "alter Inhalt\r\n");

    Recorder observer;
    const WalkOutcome out = walk(tree, target, observer, "Sommer, unsortiert");

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    // Files and folders are sorted together without regard to ASCII case, and each folder's
    // content follows its line at once. A blank sorts before letters, so "a b.txt" precedes "Ab";
    // the dot puts "musik.txt" before "Musik2"; the underscore comes after Z. Names equal but for
    // case put the capital first, as MUSIK before Musik, and "Äpfel.txt" comes last because its
    // first byte lies above ASCII.
    EXPECT_EQ(catalogues.read("Urlaub.sorvx"),
              header(tree, "Sommer, unsortiert") + lines({
                                                       "[D] .hidden",
                                                       "[D] a b.txt",
                                                       "[D] Ab",
                                                       "[V] abc",
                                                       "[D] abc\\x.jpg",
                                                       "[V] abc\\Y",
                                                       "[V] MUSIK",
                                                       "[V] Musik",
                                                       "[V] Musik\\Album 1",
                                                       "[D] Musik\\Album 1\\01 Intro.mp3",
                                                       "[D] Musik\\Album 1\\02_Song.flac",
                                                       "[D] Musik\\album.jpg",
                                                       "[D] musik.txt",
                                                       "[D] Musik2",
                                                       "[V] Zebra",
                                                       "[D] Zebra\\Ä.txt",
                                                       "[D] Zebra\\ä.txt",
                                                       "[D] zeta.doc",
                                                       "[V] _intern",
                                                       "[D] Äpfel.txt",
                                                   }));
    // Folders are reported in the order of their lines, the empty ones too. The root is not
    // reported, which is why seven folders are counted and seven names noted.
    EXPECT_EQ(observer.entered, (std::vector<std::string>{"abc", "abc\\Y", "MUSIK", "Musik",
                                                          "Musik\\Album 1", "Zebra", "_intern"}));
    EXPECT_EQ(out.folders, 7u);
    EXPECT_EQ(out.files, 13u);
    EXPECT_EQ(observer.stopsBeforeFolder, 0);
    EXPECT_EQ(namesIn(catalogues), std::set<std::string>{"Urlaub.sorvx"});
}

TEST(FolderWalk, LineBreaksAndBackslashesInNamesAddNoLinesOrLevels) {
    TempDir tree, catalogues;
    // CR, LF and backslash each turn into one replacement character, so "c\r\nd" gets two. A raw
    // line break would split an entry, and a raw backslash would look like one more level. The
    // slash in the last name is a real separator, and in.txt appears below the replaced name, so
    // the folder was still opened by its true name.
    for (const char* file : {"a\nb", "c\r\nd", "e\\f", "x\ny/in.txt"})
        tree.write(file, "x");
    Recorder observer;
    ASSERT_EQ(walk(tree, catalogues.file("k.sorvx"), observer).result, WalkResult::Complete);
    EXPECT_EQ(catalogues.read("k.sorvx"), header(tree, std::nullopt) + lines({
                                                                           "[D] a\uFFFDb",
                                                                           "[D] c\uFFFD\uFFFDd",
                                                                           "[D] e\uFFFDf",
                                                                           "[V] x\uFFFDy",
                                                                           "[D] x\uFFFDy\\in.txt",
                                                                       }));
}
#endif  // !_WIN32

// Tree: A/B/C/x, A/B/D/, A/E/, F/, g.txt
class FolderWalkStop : public testing::Test {
protected:
    void SetUp() override {
        tree_.write("A/B/C/x", "x");
        makeFolder(tree_, "A/B/D");
        makeFolder(tree_, "A/E");
        makeFolder(tree_, "F");
        tree_.write("g.txt", "x");
    }
    TempDir tree_;
};

// A stop has to unwind each open level without writing the catalogue. What the observer hears on
// the way depends on what each level would have read next.
TEST_F(FolderWalkStop, EndsEveryOpenLevelAndLeavesNoFile) {
    struct Case {
        std::string stopAt;
        bool existingTarget;
        // Stopped in A\B\C, the level of C has just a file left, while B has D next, A has E and
        // the root has F: three reports. Stopped in F, the root has g.txt next, so there is no
        // report, yet the result is still Stopped.
        int stopsBeforeFolder;  // open levels whose next entry is a folder
        std::vector<std::string> entered;
    };
    const Case cases[] = {
        {"A\\B\\C", true, 3, {"A", "A\\B", "A\\B\\C"}},
        {"A\\B\\C", false, 3, {"A", "A\\B", "A\\B\\C"}},
        // Set while the last folder is read: only a file follows, yet the walk is stopped.
        {"F", true, 0, {"A", "A\\B", "A\\B\\C", "A\\B\\D", "A\\E", "F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        TempDir catalogues;
        const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n[D] alt.txt\r\n";
        if (c.existingTarget)
            catalogues.write("A.sorvx", old);
        Recorder observer;
        // The flag is combined with "or", so once set it stays set even if further folders were
        // entered.
        observer.onEnter = [&](const std::string& p) { observer.stop |= p == c.stopAt; };

        const WalkOutcome out = walk(tree_, catalogues.file("A.sorvx"), observer);

        EXPECT_EQ(out.result, WalkResult::Stopped);
        EXPECT_EQ(observer.stopsBeforeFolder, c.stopsBeforeFolder);
        EXPECT_EQ(observer.entered, c.entered);
        // With an old catalogue its bytes must be unchanged; without one the folder must be empty,
        // since a partial catalogue under the target name would pass for a complete one.
        if (c.existingTarget) {
            EXPECT_EQ(catalogues.read("A.sorvx"), old);
            EXPECT_EQ(namesIn(catalogues), std::set<std::string>{"A.sorvx"});
        } else {
            EXPECT_TRUE(namesIn(catalogues).empty());
        }
    }
}

TEST(FolderWalk, FolderThatCannotBeListedKeepsItsLineAndTheWalkGoesOn) {
    TempDir tree, catalogues;
    for (const char* file : {"A/a.txt", "B/b.txt", "B/Tief/t.txt", "C/c.txt"})
        tree.write(file, "x");
    Recorder observer;
    // Gone between the listing of its parent and its own.
    observer.onEnter = [&](const std::string& p) {
        // By now the root's listing already holds B, and B itself has not been listed. Its line
        // therefore stays, while b.txt and Tief do not appear and the walk goes on with C.
        if (p == "B")
            fs::remove_all(tree.path() / "B");
    };
    const WalkOutcome out = walk(tree, catalogues.file("k.sorvx"), observer);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("k.sorvx"),
              header(tree, std::nullopt) +
                  lines({"[V] A", "[D] A\\a.txt", "[V] B", "[V] C", "[D] C\\c.txt"}));
    EXPECT_EQ(observer.notEntered,
              (std::vector<std::pair<std::string, NotEntered>>{{"B", NotEntered::Unreadable}}));
    // The count and the observer's list describe the same event, and the sentence for the user is
    // made from the counts alone.
    EXPECT_EQ(out.unreadableFolders, 1u);
    EXPECT_EQ(notEnteredSentence(out), "Nicht durchsucht wurden: 1 nicht lesbarer Ordner.");
}

// The folder itself cannot be opened: the message names it, not the catalogue file.
TEST(FolderWalk, FolderThatCannotBeOpenedIsNamedAndNothingIsWritten) {
    TempDir catalogues;
    const std::string old = "[Drive] E: ALT\r\n";
    catalogues.write("k.sorvx", old);
    // The missing folder would lie inside the catalogue folder, so the final look at that folder
    // also shows that the walk did not create it.
    const std::string missing = catalogues.file("fehlt") + kSeparator;
    Recorder observer;
    const WalkOutcome out =
        writeCatalogue(WalkRequest{missing, catalogues.file("k.sorvx"), std::nullopt}, observer);
    // An unreadable root ends the walk with its own result, unlike an unreadable folder further
    // down, which is counted and passed over. There would be no listing to write, so the old
    // catalogue stays.
    EXPECT_EQ(out.result, WalkResult::Unreadable);
    EXPECT_EQ(out.error, "Das Verzeichnis \r\n" + missing +
                             "\r\nkann nicht gelesen werden. Vorgang abgebrochen.");
    EXPECT_EQ(catalogues.read("k.sorvx"), old);
    EXPECT_EQ(namesIn(catalogues), std::set<std::string>{"k.sorvx"});
}

// Reasons with a count of 0 are left out, the others are joined by commas in a fixed order, and 1
// takes the singular. All zeros give an empty string, not a sentence without content.
TEST(NotEnteredSentence, CountsEachReasonInTheUsersWords) {
    struct Case {
        std::uint64_t links, pseudo, unreadable, loops;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, ""},
        {1, 0, 0, 0, "Nicht durchsucht wurden: 1 Verknüpfung auf einen Ordner."},
        {93, 3, 1, 0,
         "Nicht durchsucht wurden: 93 Verknüpfungen auf Ordner, 3 Ordner virtueller "
         "Dateisysteme, 1 nicht lesbarer Ordner."},
        {0, 1, 2, 1,
         "Nicht durchsucht wurden: 1 Ordner eines virtuellen Dateisystems, 2 nicht lesbare "
         "Ordner, 1 in sich selbst eingehängter Ordner."},
    };
    for (const Case& c : cases) {
        WalkOutcome out;
        out.linksNotEntered = c.links;
        out.pseudoFolders = c.pseudo;
        out.unreadableFolders = c.unreadable;
        out.ownAncestors = c.loops;
        EXPECT_EQ(notEnteredSentence(out), c.expected);
    }
}

// Trees with links to folders and second mounts. Real folders are always entered, so their
// entries stand under their real paths; a link is entered only when it leads out of the
// tree, not to a folder holding it, and first to its target.
using NotEnteredList = std::vector<std::pair<std::string, NotEntered>>;

struct LinkCase {
    std::string name;
    // Builds the links in `tree` (with `elsewhere` outside it); false: not possible here.
    std::function<bool(const TempDir& tree, const TempDir& elsewhere,
                       std::vector<std::string>& mounts)>
        build;
    std::vector<std::string> expected;
    NotEnteredList notEntered;
};

// The error code form reports failure as false instead of throwing, because some systems or
// accounts may not create links; the callers then skip the case or expect the real folders alone.
bool folderLink(const fs::path& target, const fs::path& at) {
    std::error_code ec;
    fs::create_directory_symlink(target, at, ec);
    return !ec;
}

// `target` mounted a second time at `at`; false where the test may not mount.
bool bindMount(const fs::path& target, const fs::path& at, std::vector<std::string>& mounts) {
#ifdef __linux__
    // A mount needs an existing folder to sit on. If the mount is refused, that folder is removed
    // again, so no empty extra folder is left in the tree.
    fs::create_directory(at);
    if (::mount(target.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        mounts.push_back(at.string());
        return true;
    }
    fs::remove(at);
#else
    (void)target;
    (void)at;
    (void)mounts;
#endif
    return false;
}

class FolderWalkLinks : public testing::TestWithParam<LinkCase> {
protected:
    // Runs before the TempDir members are destroyed. Mounts must be gone by then, or removing the
    // tree would reach through them into the folders they show. Later mounts are undone first,
    // since they may lie inside earlier ones.
    void TearDown() override {
#ifdef __linux__
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
#endif
    }
    TempDir tree_, elsewhere_, catalogues_;
    std::vector<std::string> mounts_;
};

TEST_P(FolderWalkLinks, RealFoldersKeepTheirEntriesAndLinksLeadOutOnce) {
    const LinkCase& c = GetParam();
    // Each case starts from the same two real folders, and elsewhere_ holds a single file. A build
    // step adds links or mounts to them, and when it returns false the case is skipped.
    tree_.write("A/a.txt", "x");
    tree_.write("Z/z.txt", "x");
    elsewhere_.write("x.txt", "x");
    if (!c.build(tree_, elsewhere_, mounts_))
        GTEST_SKIP() << "no links to folders or mounts here";

    Recorder observer;
    const WalkOutcome out = walk(tree_, catalogues_.file("k.sorvx"), observer);

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues_.read("k.sorvx"), header(tree_, std::nullopt) + lines(c.expected));
    EXPECT_EQ(observer.notEntered, c.notEntered);
    // The expected counts are derived from the case's own list: OwnAncestor counts as a loop, the
    // other reasons used in these cases as links. The list and the totals can therefore not drift
    // apart when a case is added.
    std::uint64_t links = 0, loops = 0;
    for (const auto& [path, why] : c.notEntered)
        (why == NotEntered::OwnAncestor ? loops : links) += 1;
    EXPECT_EQ(out.linksNotEntered, links);
    EXPECT_EQ(out.ownAncestors, loops);
    EXPECT_EQ(out.pseudoFolders + out.unreadableFolders, 0u);
}

const LinkCase kLinkCases[] = {
    // A merged /usr: the link sorts before the folder it names.
    {"LinkSortingBeforeItsRealFolder",
     [](const TempDir& t, const TempDir&, auto&) {
         // The target is relative and is resolved from the link's own folder, here the root. The
         // walk meets "bin" first, but must leave the entries to usr\bin, which it reaches later.
         t.write("usr/bin/ls", "x");
         return folderLink(fs::path("usr") / "bin", t.path() / "bin");
     },
     {"[V] A", "[D] A\\a.txt", "[V] bin", "[V] usr", "[V] usr\\bin", "[D] usr\\bin\\ls", "[V] Z",
      "[D] Z\\z.txt"},
     {{"bin", NotEntered::LinkIntoTree}}},
    {"LinkIntoTheTreeFromBelow",
     [](const TempDir& t, const TempDir&, auto&) {
         // Seen from Z, "..\A" is the A directly below the root, which was walked already. The
         // link keeps its line but gets no entries.
         return folderLink(fs::path("..") / "A", t.path() / "Z" / "zu A");
     },
     {"[V] A", "[D] A\\a.txt", "[V] Z", "[D] Z\\z.txt", "[V] Z\\zu A"},
     {{"Z\\zu A", NotEntered::LinkIntoTree}}},
    {"LinksToTheRoot",
     [](const TempDir& t, const TempDir&, auto&) {
         // Three ways to lead back: ".." from A and the absolute path both name the root, while
         // "." names Z, the folder holding the link. Following any of them would repeat folders
         // without end.
         return folderLink("..", t.path() / "A" / "hoch") &&
                folderLink(t.path(), t.path() / "Z" / "Wurzel") &&
                folderLink(".", t.path() / "Z" / "selbst");
     },
     {"[V] A", "[D] A\\a.txt", "[V] A\\hoch", "[V] Z", "[V] Z\\selbst", "[V] Z\\Wurzel",
      "[D] Z\\z.txt"},
     {{"A\\hoch", NotEntered::LinkIntoTree},
      {"Z\\selbst", NotEntered::LinkIntoTree},
      {"Z\\Wurzel", NotEntered::LinkIntoTree}}},
    {"LinkToAParentOfTheRoot",
     [](const TempDir& t, const TempDir&, auto&) {
         // The target lies outside the tree but contains it, so entering it would come back to the
         // root from above. That is why it has a reason of its own and is not treated as a plain
         // link leading out.
         return folderLink(t.path().parent_path(), t.path() / "A" / "Eltern");
     },
     {"[V] A", "[D] A\\a.txt", "[V] A\\Eltern", "[V] Z", "[D] Z\\z.txt"},
     {{"A\\Eltern", NotEntered::LinkAboveTree}}},
    {"TwoLinksToOneFolderOutside",
     [](const TempDir& t, const TempDir& e, auto&) {
         // Both links lead out to the same folder. L1 sorts first and gets the entries; L2 keeps
         // just its line.
         return folderLink(e.path(), t.path() / "L1") && folderLink(e.path(), t.path() / "L2");
     },
     {"[V] A", "[D] A\\a.txt", "[V] L1", "[D] L1\\x.txt", "[V] L2", "[V] Z", "[D] Z\\z.txt"},
     {{"L2", NotEntered::LinkEnteredBefore}}},
    {"ChainOfLinks",
     [](const TempDir& t, const TempDir& e, auto&) {
         // K1 leads to K2, K2 to K3 and K3 out of the tree. The final target decides: K1 is met
         // first and entered although it is farthest from the target, and the two others then
         // count as entered before.
         return folderLink(e.path(), t.path() / "K3") && folderLink("K3", t.path() / "K2") &&
                folderLink(t.path() / "K2", t.path() / "K1");
     },
     {"[V] A", "[D] A\\a.txt", "[V] K1", "[D] K1\\x.txt", "[V] K2", "[V] K3", "[V] Z",
      "[D] Z\\z.txt"},
     {{"K2", NotEntered::LinkEnteredBefore}, {"K3", NotEntered::LinkEnteredBefore}}},
    {"CycleOfLinksOutsideAndALinkBackIn",
     [](const TempDir& t, const TempDir& e, auto&) {
         // Once L is entered the walk stands outside the tree, and the same rules must hold there:
         // Kreis leads back to the folder just entered, zurueck to A inside the tree.
         return folderLink(e.path(), t.path() / "L") && folderLink(e.path(), e.path() / "Kreis") &&
                folderLink(t.path() / "A", e.path() / "zurueck");
     },
     {"[V] A", "[D] A\\a.txt", "[V] L", "[V] L\\Kreis", "[D] L\\x.txt", "[V] L\\zurueck", "[V] Z",
      "[D] Z\\z.txt"},
     {{"L\\Kreis", NotEntered::LinkEnteredBefore}, {"L\\zurueck", NotEntered::LinkIntoTree}}},
    // A second mount is a real folder: listed under both paths.
    {"BindMountOfASibling",
     [](const TempDir& t, const TempDir&, auto& mounts) {
         return bindMount(t.path() / "A", t.path() / "B", mounts);
     },
     {"[V] A", "[D] A\\a.txt", "[V] B", "[D] B\\a.txt", "[V] Z", "[D] Z\\z.txt"},
     {}},
    {"BindMountOfTheRootInsideIt",
     [](const TempDir& t, const TempDir&, auto& mounts) {
         // The mounted folder is no link, but it is the same folder as the root that contains it.
         // Entering it would descend into itself, so it is reported as its own ancestor.
         return bindMount(t.path(), t.path() / "Z" / "Schleife", mounts);
     },
     {"[V] A", "[D] A\\a.txt", "[V] Z", "[V] Z\\Schleife", "[D] Z\\z.txt"},
     {{"Z\\Schleife", NotEntered::OwnAncestor}}},
};

// The case's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Trees, FolderWalkLinks, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return info.param.name; });

// A file system that reports 0 as every folder's index: no folder is taken for another
// (each is entered), and links are told by their resolved paths.
TEST(FolderWalk, IdentityZeroEntersEveryFolderAndTellsLinksByPath) {
    TempDir tree, elsewhere, catalogues;
    for (const char* file : {"A/a.txt", "A/B/b.txt", "Z/z.txt"})
        tree.write(file, "x");
    elsewhere.write("x.txt", "x");
    // Where links cannot be made, the real folders alone.
    const bool links = folderLink(tree.path() / "A", tree.path() / "Z" / "zu A") &&
                       folderLink(elsewhere.path(), tree.path() / "L1") &&
                       folderLink(elsewhere.path(), tree.path() / "L2") &&
                       folderLink(elsewhere.path(), elsewhere.path() / "Kreis");

    WalkProbe probe;
    std::vector<std::string> asked;
    // Keeps the volume the system reported, or uses 7 if there was none, and sets the index to 0.
    // Two folders on one volume then have equal identities, so an identity of this kind must not
    // count as proof that they are the same folder.
    probe.identityOf = [&](std::string_view relative,
                           const std::optional<platform::FolderIdentity>& reported) {
        // The paths asked about are noted so that the test can check that the question starts at
        // the root.
        asked.emplace_back(relative);
        return std::optional<platform::FolderIdentity>{{reported ? reported->volume : 7, 0}};
    };
    Recorder observer;
    const WalkOutcome out = writeCatalogue(
        WalkRequest{root(tree), catalogues.file("k.sorvx"), std::nullopt}, observer, probe);

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    const std::vector<std::string> withLinks{"[V] A",           "[D] A\\a.txt", "[V] A\\B",
                                             "[D] A\\B\\b.txt", "[V] L1",       "[V] L1\\Kreis",
                                             "[D] L1\\x.txt",   "[V] L2",       "[V] Z",
                                             "[D] Z\\z.txt",    "[V] Z\\zu A"};
    const std::vector<std::string> realOnly{"[V] A",           "[D] A\\a.txt", "[V] A\\B",
                                            "[D] A\\B\\b.txt", "[V] Z",        "[D] Z\\z.txt"};
    EXPECT_EQ(catalogues.read("k.sorvx"),
              header(tree, std::nullopt) + lines(links ? withLinks : realOnly));
    // The reasons are the same as with real identities: Kreis and L2 resolve to the folder L1
    // already led to, and "zu A" resolves into the tree. Only the way to find that out differs.
    const NotEnteredList linksNotEntered{{"L1\\Kreis", NotEntered::LinkEnteredBefore},
                                         {"L2", NotEntered::LinkEnteredBefore},
                                         {"Z\\zu A", NotEntered::LinkIntoTree}};
    EXPECT_EQ(observer.notEntered, links ? linksNotEntered : NotEnteredList{});
    EXPECT_EQ(asked.front(), "");  // the root's own identity is asked too
}

// File systems told to the walk by path: the longest matching prefix of a relative path.
FileSystemTypeOf typesByPrefix(std::vector<std::pair<std::string, platform::FileSystemType>> t) {
    // The table is moved into the returned function, which therefore does not depend on the
    // caller's temporary list.
    return [t = std::move(t)](std::string_view relative) {
        std::optional<platform::FileSystemType> best;
        std::size_t bestLength = 0;
        for (const auto& [prefix, type] : t) {
            // A prefix counts only up to the end of a whole name: "dev" matches "dev" and
            // "dev\shm" but not "device". The empty prefix matches each path and serves as the
            // root's type.
            const bool matches = relative.substr(0, prefix.size()) == prefix &&
                                 (prefix.empty() || relative.size() == prefix.size() ||
                                  relative[prefix.size()] == '\\');
            // The longest match wins whatever the order of the table. For "dev\shm" the lengths 0,
            // 3 and 7 match, and the last one decides.
            if (matches && (!best || prefix.size() >= bestLength)) {
                best = type;
                bestLength = prefix.size();
            }
        }
        return best;
    };
}

// A type is a number plus a name, and the name matters where numbers coincide: devtmpfs and tmpfs
// share 0x01021994, yet the tests expect the first to be passed over and the second to be entered.
const platform::FileSystemType kExt4{0xEF53, ""};
const platform::FileSystemType kProc{0x9fa0, ""};
const platform::FileSystemType kSysfs{0x62656572, "sysfs"};
const platform::FileSystemType kDevtmpfs{0x01021994, "devtmpfs"};
const platform::FileSystemType kTmpfs{0x01021994, "tmpfs"};
const platform::FileSystemType kCgroup{0x27e0eb, ""};

TEST(FolderWalk, PseudoFileSystemsBelowTheRootKeepTheirLineAndAreNotEntered) {
    TempDir tree, catalogues;
    for (const char* file :
         {"home/h.txt", "proc/1/status", "sys/kernel/k", "dev/null", "dev/shm/s", "mnt/usb/u.txt"})
        tree.write(file, "x");
    Recorder observer;
    // The folders are ordinary ones holding files; just the probe makes them look like other file
    // systems. A file missing from the catalogue was therefore left out because of the type and
    // not because it could not be read.
    const WalkOutcome out =
        writeCatalogue(WalkRequest{root(tree), catalogues.file("k.sorvx"), std::nullopt}, observer,
                       WalkProbe{typesByPrefix({{"", kExt4},
                                                {"proc", kProc},
                                                {"sys", kSysfs},
                                                {"dev", kDevtmpfs},
                                                {"dev\\shm", kTmpfs},
                                                {"mnt\\usb", kTmpfs}})});

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("k.sorvx"), header(tree, std::nullopt) + lines({
                                                                           "[V] dev",
                                                                           "[V] home",
                                                                           "[D] home\\h.txt",
                                                                           "[V] mnt",
                                                                           "[V] mnt\\usb",
                                                                           "[D] mnt\\usb\\u.txt",
                                                                           "[V] proc",
                                                                           "[V] sys",
                                                                       }));
    EXPECT_EQ(out.pseudoFolders, 3u);
}

// The user asked for the pseudo file system itself: it is walked, each folder once, and
// its links do not lead the walk onto other file systems (a process's root or working
// folder would be the whole machine). File systems mounted inside it are entered.
TEST(FolderWalk, PseudoRootIsWalkedButItsLinksStayInside) {
    TempDir tree, elsewhere, catalogues;
    for (const char* file : {"1/status", "fs/cgroup/cpu/tasks", "fs/cgroup/c.txt"})
        tree.write(file, "x");
    elsewhere.write("x.txt", "x");
    // "self" leads to folder 1, "cwd" from folder 1 back to the root, and "root" out to another
    // tree. The first two stay inside, while the third would take the walk to the ext4 folder set
    // up in the probe.
    if (!folderLink("1", tree.path() / "self") || !folderLink("..", tree.path() / "1" / "cwd") ||
        !folderLink(elsewhere.path(), tree.path() / "1" / "root"))
        GTEST_SKIP() << "no links to folders here";

    Recorder observer;
    // The root is itself a pseudo file system, so its type alone cannot be a reason to stop.
    // fs\cgroup is a tmpfs and is entered, whereas the cpu folder inside it is a pseudo file
    // system other than the root's and is not.
    const WalkOutcome out =
        writeCatalogue(WalkRequest{root(tree), catalogues.file("k.sorvx"), std::nullopt}, observer,
                       WalkProbe{typesByPrefix({{"", kProc},
                                                {"1\\root", kExt4},
                                                {"fs\\cgroup", kTmpfs},
                                                {"fs\\cgroup\\cpu", kCgroup}})});

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("k.sorvx"), header(tree, std::nullopt) + lines({
                                                                           "[V] 1",
                                                                           "[V] 1\\cwd",
                                                                           "[V] 1\\root",
                                                                           "[D] 1\\status",
                                                                           "[V] fs",
                                                                           "[V] fs\\cgroup",
                                                                           "[D] fs\\cgroup\\c.txt",
                                                                           "[V] fs\\cgroup\\cpu",
                                                                           "[V] self",
                                                                       }));
    // 1\root has an ordinary type and is still reported as PseudoFileSystem, because a link may
    // not lead out of a pseudo root. It counts among the pseudo folders with cpu, leaving cwd and
    // self as the two links.
    EXPECT_EQ(observer.notEntered,
              (NotEnteredList{{"1\\cwd", NotEntered::LinkIntoTree},
                              {"1\\root", NotEntered::PseudoFileSystem},
                              {"fs\\cgroup\\cpu", NotEntered::PseudoFileSystem},
                              {"self", NotEntered::LinkIntoTree}}));
    EXPECT_EQ(out.linksNotEntered, 2u);
    EXPECT_EQ(out.pseudoFolders, 2u);
}

// The catalogue folder is listed while a walk writes into it (the list is reloaded by the
// main window meanwhile): the walk's own temporary file is no row and is left alone, and
// a stale one from an earlier walk is gone.
TEST(FolderWalk, TemporaryCatalogueIsNoRowAndOnlyStaleOnesAreRemoved) {
    TempDir tree, catalogues;
    tree.write("A/a.txt", "x");
    tree.write("B/b.txt", "x");
    catalogues.write("Alt.sorvx", "[Drive] E: \r\n");
    // Looks like a temporary of the very catalogue about to be written: the target's name, sixteen
    // hexadecimal digits and ".tmp". No running walk owns it.
    catalogues.write("Neu.sorvx.0123456789abcdef.tmp", std::string(4096, 'x'));
    Recorder observer;
    std::set<std::string> during;
    std::vector<std::string> rows;
    // Folder B comes after A, so the walk is well under way and its own temporary exists. The
    // catalogues are listed first and the raw names read afterwards, so that anything the listing
    // removes is already missing from them.
    observer.onEnter = [&](const std::string& p) {
        if (p != "B")
            return;
        for (const auto& row : findCatalogueFiles(catalogues.str()))
            rows.push_back(row.name);
        during = namesIn(catalogues);
    };
    ASSERT_EQ(walk(tree, catalogues.file("Neu.sorvx"), observer).result, WalkResult::Complete);
    EXPECT_EQ(rows, std::vector<std::string>{"Alt"});
    // A size of 2 shows that the listing did not remove the temporary in use; the next check shows
    // that the stale one is gone. Removing the one in use would make the running walk lose its
    // result.
    ASSERT_EQ(during.size(), 2u);  // Alt.sorvx and the walk's own temporary
    EXPECT_EQ(during.count("Neu.sorvx.0123456789abcdef.tmp"), 0u);
    EXPECT_EQ(namesIn(catalogues), (std::set<std::string>{"Alt.sorvx", "Neu.sorvx"}));
}

#ifdef __linux__
// A walk whose process dies leaves its temporary file; listing the catalogue folder at the
// next start removes it.
TEST(FolderWalk, TemporaryOfAKilledWalkIsRemovedWhenTheFolderIsListed) {
    TempDir tree, catalogues;
    for (const char* file : {"A/a.txt", "B/b.txt", "C/c.txt"})
        tree.write(file, "x");
    // A child process gives a walk that really dies, while this process survives to look at what
    // is left behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Recorder observer;
        // _exit ends the child at once without running destructors, so the walk cannot tidy up and
        // the child's copies of the TempDir objects do not delete the folders the parent still
        // needs.
        observer.onEnter = [](const std::string& p) {
            if (p == "B")
                ::_exit(0);
        };
        // Reached only by walking to the end or failing early. The exit code 1 then tells the
        // parent that the child never got to B.
        walk(tree, catalogues.file("Weg.sorvx"), observer);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The walk died before its end, so the one file there must be the temporary and not a finished
    // Weg.sorvx.
    ASSERT_EQ(namesIn(catalogues).size(), 1u);  // the temporary file

    EXPECT_TRUE(findCatalogueFiles(catalogues.str()).empty());
    EXPECT_TRUE(namesIn(catalogues).empty());
}
#endif

TEST(FolderWalk, TargetThatCannotBeCreatedFailsAndWalksNothing) {
    TempDir tree, catalogues;
    tree.write("A/a.txt", "x");
    // Two ways to fail at creating the file: the first target's folder does not exist, and the
    // second's name has 306 characters, more than the 255 that common file systems allow.
    for (const std::string& target :
         {catalogues.file("fehlt/k.sorvx"), catalogues.file(std::string(300, 'n') + ".sorvx")}) {
        Recorder observer;
        const WalkOutcome out = walk(tree, target, observer);
        EXPECT_EQ(out.result, WalkResult::Failed);
        EXPECT_NE(out.error.find(target), std::string::npos) << out.error;
        // The target is opened before any folder is entered, so a long walk is not wasted on a
        // catalogue that cannot be written.
        EXPECT_TRUE(observer.entered.empty());
        EXPECT_TRUE(namesIn(catalogues).empty());
    }
}

#ifdef __linux__
// Deeper than the walk holds folders open, under a low limit of open files.
TEST(FolderWalk, DeepTreeIsWalkedCompletelyWithFewOpenFiles) {
    // Must be larger than the 100 descriptors left free below; otherwise a walk holding one
    // descriptor per level would pass as well.
    constexpr int kDepth = 150;
    TempDir tree, catalogues;
    // Each folder holds "d" (the next level) and "e/x"; the deepest holds only "e/x".
    std::vector<std::string> expected;
    std::string rel, native;
    std::vector<std::string> tail;
    for (int k = 0; k <= kDepth; ++k) {
        tree.write(native + "e/x", "x");
        // Each level's "e" sorts after its "d", so its two lines come only when everything below
        // "d" is done. They are collected here and added later from the deepest level up.
        tail.push_back("[V] " + rel + "e");
        tail.push_back("[D] " + rel + "e\\x");
        if (k == kDepth)
            break;
        rel += "d";
        native += "d/";
        expected.push_back("[V] " + rel);
        rel += "\\";
    }
    // Takes the pairs from the end but keeps each folder line before its file line. With a depth
    // of 1 the result is d, d\e, d\e\x, e, e\x.
    for (std::size_t i = tail.size(); i > 0; i -= 2) {
        expected.push_back(tail[i - 2]);
        expected.push_back(tail[i - 1]);
    }

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    // Counts the descriptors already in use, the one for this listing included, so that the limit
    // leaves a known amount of room whatever the test program has open.
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++open;
    rlimit low = saved;
    // Only the soft limit is lowered, and not above its present value. The hard limit stays, so an
    // ordinary user can raise the soft one again afterwards.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, open + 100);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    Recorder observer;
    const WalkOutcome out = walk(tree, catalogues.file("tief.sorvx"), observer);
    // Restored before the first check, because a failing ASSERT leaves the test at once and the
    // low limit would then apply to the tests after it.
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("tief.sorvx"), header(tree, std::nullopt) + lines(expected));
}

// A full disk: a small file system that is mounted for the test (needs the right to mount).
TEST(FolderWalk, FullDiskFailsEarlyAndLeavesTheOldCatalogue) {
    TempDir tree, mountPoint;
    if (::mount("tmpfs", mountPoint.str().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Declared after mountPoint and so destroyed before it: the file system is detached first,
    // then its folder can be removed. This also holds when the test ends early.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.str()};

    // Over a megabyte of lines (more than the writer holds back) from few, long paths.
    std::string deep;
    // Eight names of 200 letters with their slashes make a path of 1608 bytes. 700 such lines come
    // to about 1.1 MB, far beyond the 64 KB of the mounted file system.
    for (int k = 0; k < 8; ++k)
        deep += std::string(200, static_cast<char>('a' + k)) + "/";
    for (int i = 0; i < 700; ++i)
        tree.write(deep + "Datei " + std::to_string(i) + ".jpg", "");
    // Sorts after the long branch, so it would be the ninth folder entered. It shows whether the
    // walk goes on reading after the write has failed.
    makeFolder(tree, "zzz danach");
    const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n";
    const std::string target = mountPoint.write("Voll.sorvx", old);

    Recorder observer;
    const WalkOutcome out = walk(tree, target, observer);

    // The new catalogue is written beside the old one, which is why the old bytes survive a full
    // disk. The failed temporary must be gone too, as it would keep the space occupied.
    EXPECT_EQ(out.result, WalkResult::Failed);
    EXPECT_NE(out.error.find("No space left on device"), std::string::npos) << out.error;
    EXPECT_EQ(observer.entered.size(), 8u);  // "zzz danach" is not read any more
    EXPECT_EQ(mountPoint.read("Voll.sorvx"), old);
    EXPECT_EQ(namesIn(mountPoint), std::set<std::string>{"Voll.sorvx"});
}
#endif  // __linux__

#ifdef __linux__
// The kernel's own trees, full of links into themselves, read in as a user would: the walk
// ends, every folder with entries was reached on its real path (no link was entered: none
// leads out of a pseudo root) and no folder on another pseudo file system is entered.
class FolderWalkKernelTree : public testing::TestWithParam<const char*> {};

TEST_P(FolderWalkKernelTree, EndsAndListsEntriesOnlyUnderRealPaths) {
    const std::string top = GetParam();
    // Machines without this tree, or with an ordinary folder in its place, are skipped. The mask
    // keeps the lower 32 bits, because f_type may be a signed type and a high magic number would
    // otherwise be widened with ones.
    struct statfs topFs;
    if (!fs::is_directory(top) || ::statfs(top.c_str(), &topFs) != 0 ||
        !platform::isPseudoFileSystem({static_cast<std::uint64_t>(topFs.f_type) & 0xffffffffu, ""}))
        GTEST_SKIP() << top << " is not mounted here";
    TempDir catalogues;
    Recorder observer;
    // A safety net for a walk that would not end; far above what these trees hold.
    constexpr std::size_t kBound = 2'000'000;
    observer.onEnter = [&](const std::string&) {
        // If the bound is passed, the result becomes Stopped and the test fails at the check for
        // Complete instead of running on.
        observer.stop |= observer.entered.size() > kBound;
    };
    const WalkOutcome out =
        writeCatalogue(WalkRequest{top + "/", catalogues.file("k.sorvx"), std::nullopt}, observer);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;

    std::ifstream in(catalogues.path() / "k.sorvx", std::ios::binary);
    std::vector<std::string> all;
    // Reading stops at LF, so the CR still ends each line and is cut off. The file is opened in
    // binary mode to keep it there on any platform.
    for (std::string line; std::getline(in, line);)
        all.push_back(line.substr(0, line.size() - 1));  // without the CR
    // Three header lines (drive, root and the empty one) plus one line per entry. A name that
    // broke into two lines would upset this count.
    ASSERT_EQ(all.size(), 3 + out.folders + out.files);

    std::size_t checked = 0;
    // Starts after the header and stops one line early, because each folder is judged by the line
    // that follows it.
    for (std::size_t i = 3; i + 1 < all.size(); ++i) {
        if (all[i].rfind("[V] ", 0) != 0)
            continue;
        const std::string rel = all[i].substr(4);
        // Taking at most the line's own length keeps substr from throwing on a line shorter than
        // the four-character tag.
        const std::string next = all[i + 1].substr(std::min<std::size_t>(4, all[i + 1].size()));
        // The listing is depth first, so a folder that was entered and has entries is followed
        // directly by one whose path starts with its own path and a backslash.
        if (next.rfind(rel + "\\", 0) != 0)
            continue;  // no entries (empty, not entered, or unreadable)
        std::string path = top + "/" + rel;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::error_code ec;
        // The canonical path has its links resolved, so it equals the plain path only if no part
        // of the way is a link.
        const fs::path real = fs::canonical(path, ec);
        struct statfs sfs;
        if (ec || ::statfs(path.c_str(), &sfs) != 0)
            continue;  // gone meanwhile (a process that ended)
        ++checked;
        EXPECT_EQ(real.string(), path) << "entered through a link: " << rel;
        // A folder of the same type as the top belongs to the tree asked for. One of another type
        // may have been entered only if that type is not a pseudo file system.
        if (sfs.f_type != topFs.f_type) {
            EXPECT_FALSE(platform::isPseudoFileSystem(
                {static_cast<std::uint64_t>(sfs.f_type) & 0xffffffffu, ""}))
                << "entered: " << rel;
        }
    }
    // Processes may end during the test and their folders are passed over, so at least one folder
    // must really have been checked.
    EXPECT_GT(checked, 0u);
    RecordProperty("folders", std::to_string(out.folders));
    RecordProperty("files", std::to_string(out.files));
}

// The leading slash is dropped from the test's name, which may not contain one: "/sys" becomes
// "sys".
INSTANTIATE_TEST_SUITE_P(Linux, FolderWalkKernelTree, testing::Values("/sys", "/proc"),
                         [](const auto& info) { return std::string(info.param + 1); });
#endif  // __linux__

TEST(KuerzePfad, KeepsShortPathsAndCutsLongOnesToAtMostMaxLenBytesOnACharacter) {
    const std::string sixty(60, 'p');
    // 7 bytes, an umlaut of 2 bytes and 58 letters make 67 bytes. With 62 allowed, 59 remain after
    // the dots, which would start at the umlaut's second byte, so it is dropped and the result has
    // 61 bytes. With 63 allowed the whole umlaut fits.
    const std::string umlauts = "Ordner\\" + std::string("\xC3\xA4") + std::string(58, 'x');
    struct Case {
        std::string pfad;
        std::size_t maxLen;
        std::string expected;
    };
    // The end of the path is kept, since the file name stands there. 61 bytes cut to 60 leave
    // three dots and the last 57 bytes. A limit of 3 or less leaves nothing but dots, as many as
    // fit.
    const Case cases[] = {
        {"", 60, ""},
        {"Tag1\\Abend", 60, "Tag1\\Abend"},
        {sixty, 60, sixty},
        {sixty + "q", 60, "..." + std::string(56, 'p') + "q"},
        {"abcdef", 5, "...ef"},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
        // Bytes, but never inside a character: the cut moves past the split umlaut.
        {umlauts, 62, "..." + std::string(58, 'x')},
        {umlauts, 63, "...\xC3\xA4" + std::string(58, 'x')},
    };
    for (const Case& c : cases) {
        const std::string r = KuerzePfad(c.pfad, c.maxLen);
        EXPECT_EQ(r, c.expected) << c.pfad << " " << c.maxLen;
        // The limit is an upper bound, not an exact length: a cut that moves past a split
        // character gives a shorter result.
        EXPECT_LE(r.size(), c.maxLen);
    }
}

TEST(WalkVolume, LetterIsTheFirstCharacterUpperCasedWithAColon) {
    // Just the first character counts, whatever it is: "e" becomes "E:", a POSIX path gives "/:",
    // and a network path gives a backslash with a colon although it has no drive letter.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/anna/", "/:"}, {"e:\\Urlaub\\", "E:"}, {"E:\\", "E:"}, {"\\\\srv\\x\\", "\\:"}};
    for (const auto& [folder, letter] : cases)
        EXPECT_EQ(walk::volumeOf(folder).letter, letter) << folder;
}

}  // namespace
}  // namespace sorvinex
