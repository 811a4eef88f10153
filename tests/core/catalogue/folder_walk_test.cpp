#include "core/catalogue/folder_walk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/util/fs_path.h"
#include "platform/drives.h"
#include "support/temp_dir.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class Recorder final : public WalkObserver {
public:
    bool stopRequested() override { return stop; }
    void enteringFolder(const std::string& relativePath) override {
        entered.push_back(relativePath);
        if (onEnter)
            onEnter(relativePath);
    }
    void stoppedBeforeFolder() override { ++stopsBeforeFolder; }

    bool stop = false;
    std::function<void(const std::string&)> onEnter;
    std::vector<std::string> entered;
    int stopsBeforeFolder = 0;
};

void makeFolder(const TempDir& dir, const std::string& relative) {
    fs::create_directories(dir.path() / toPath(relative));
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string root(const TempDir& tree) {
    return tree.str() + kSeparator;
}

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

std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l)
        s += x + "\r\n";
    return s;
}

std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.insert(fromPath(e.path().filename()));
    return names;
}

WalkOutcome walk(const TempDir& tree, const std::string& target, Recorder& observer,
                 std::optional<std::string> comment = std::nullopt) {
    return writeCatalogue(WalkRequest{root(tree), target, std::move(comment)}, observer);
}

TEST(FolderWalk, EmptyFolderGivesTheHeaderOnly) {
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

// Names equal but for case, and line breaks in names, need a POSIX file system.
#ifndef _WIN32

// Mixed case, blanks, underscores, umlauts, prefixes, names equal but for case.
TEST(FolderWalk, WritesHeaderAndEveryLevelSortedDepthFirst) {
    TempDir tree, catalogues;
    for (const char* file : {".hidden", "a b.txt", "Ab", "abc/x.jpg", "Musik/Album 1/01 Intro.mp3",
                             "Musik/Album 1/02_Song.flac", "Musik/album.jpg", "musik.txt", "Musik2",
                             "Zebra/ä.txt", "Zebra/Ä.txt", "zeta.doc", "Äpfel.txt"})
        tree.write(file, "x");
    for (const char* folder : {"abc/Y", "MUSIK", "_intern"})
        makeFolder(tree, folder);
    const std::string target = catalogues.write("Urlaub.sorvx", "alter Inhalt\r\n");

    Recorder observer;
    const WalkOutcome out = walk(tree, target, observer, "Sommer, unsortiert");

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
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
    EXPECT_EQ(observer.entered, (std::vector<std::string>{"abc", "abc\\Y", "MUSIK", "Musik",
                                                          "Musik\\Album 1", "Zebra", "_intern"}));
    EXPECT_EQ(out.folders, 7u);
    EXPECT_EQ(out.files, 13u);
    EXPECT_EQ(observer.stopsBeforeFolder, 0);
    EXPECT_EQ(namesIn(catalogues), std::set<std::string>{"Urlaub.sorvx"});
}

TEST(FolderWalk, LineBreaksAndBackslashesInNamesAddNoLinesOrLevels) {
    TempDir tree, catalogues;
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

TEST_F(FolderWalkStop, EndsEveryOpenLevelAndLeavesNoFile) {
    struct Case {
        std::string stopAt;
        bool existingTarget;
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
        observer.onEnter = [&](const std::string& p) { observer.stop |= p == c.stopAt; };

        const WalkOutcome out = walk(tree_, catalogues.file("A.sorvx"), observer);

        EXPECT_EQ(out.result, WalkResult::Stopped);
        EXPECT_EQ(observer.stopsBeforeFolder, c.stopsBeforeFolder);
        EXPECT_EQ(observer.entered, c.entered);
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
        if (p == "B")
            fs::remove_all(tree.path() / "B");
    };
    const WalkOutcome out = walk(tree, catalogues.file("k.sorvx"), observer);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("k.sorvx"),
              header(tree, std::nullopt) +
                  lines({"[V] A", "[D] A\\a.txt", "[V] B", "[V] C", "[D] C\\c.txt"}));
}

TEST(FolderWalk, LinksToFoldersAreEnteredButNeverBackIntoTheOpenPath) {
    TempDir tree, elsewhere, catalogues;
    tree.write("A/f.txt", "x");
    elsewhere.write("x.txt", "x");
    std::error_code noLinks;
    fs::create_directory_symlink("..", tree.path() / "A" / "zurueck", noLinks);
    if (noLinks)
        GTEST_SKIP() << "no links to folders here";
    fs::create_directory_symlink(".", tree.path() / "A" / "selbst");
    fs::create_directory_symlink("A", tree.path() / "B");
    fs::create_directory_symlink(elsewhere.path(), tree.path() / "C");
    fs::create_directory_symlink(tree.path() / "C", elsewhere.path() / "hin");

    Recorder observer;
    const WalkOutcome out = walk(tree, catalogues.file("k.sorvx"), observer);

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("k.sorvx"), header(tree, std::nullopt) + lines({
                                                                           "[V] A",
                                                                           "[D] A\\f.txt",
                                                                           "[V] A\\selbst",
                                                                           "[V] A\\zurueck",
                                                                           "[V] B",
                                                                           "[D] B\\f.txt",
                                                                           "[V] B\\selbst",
                                                                           "[V] B\\zurueck",
                                                                           "[V] C",
                                                                           "[V] C\\hin",
                                                                           "[D] C\\x.txt",
                                                                       }));
}

TEST(FolderWalk, TargetThatCannotBeCreatedFailsAndWalksNothing) {
    TempDir tree, catalogues;
    tree.write("A/a.txt", "x");
    for (const std::string& target :
         {catalogues.file("fehlt/k.sorvx"), catalogues.file(std::string(300, 'n') + ".sorvx")}) {
        Recorder observer;
        const WalkOutcome out = walk(tree, target, observer);
        EXPECT_EQ(out.result, WalkResult::Failed);
        EXPECT_NE(out.error.find(target), std::string::npos) << out.error;
        EXPECT_TRUE(observer.entered.empty());
        EXPECT_TRUE(namesIn(catalogues).empty());
    }
}

#ifdef __linux__
// Deeper than the walk holds folders open, under a low limit of open files.
TEST(FolderWalk, DeepTreeIsWalkedCompletelyWithFewOpenFiles) {
    constexpr int kDepth = 150;
    TempDir tree, catalogues;
    // Each folder holds "d" (the next level) and "e/x"; the deepest holds only "e/x".
    std::vector<std::string> expected;
    std::string rel, native;
    std::vector<std::string> tail;
    for (int k = 0; k <= kDepth; ++k) {
        tree.write(native + "e/x", "x");
        tail.push_back("[V] " + rel + "e");
        tail.push_back("[D] " + rel + "e\\x");
        if (k == kDepth)
            break;
        rel += "d";
        native += "d/";
        expected.push_back("[V] " + rel);
        rel += "\\";
    }
    for (std::size_t i = tail.size(); i > 0; i -= 2) {
        expected.push_back(tail[i - 2]);
        expected.push_back(tail[i - 1]);
    }

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++open;
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, open + 100);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    Recorder observer;
    const WalkOutcome out = walk(tree, catalogues.file("tief.sorvx"), observer);
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    EXPECT_EQ(catalogues.read("tief.sorvx"), header(tree, std::nullopt) + lines(expected));
}

// A full disk: a small file system that is mounted for the test (needs the right to mount).
TEST(FolderWalk, FullDiskFailsEarlyAndLeavesTheOldCatalogue) {
    TempDir tree, mountPoint;
    if (::mount("tmpfs", mountPoint.str().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.str()};

    // Over a megabyte of lines (more than the writer holds back) from few, long paths.
    std::string deep;
    for (int k = 0; k < 8; ++k)
        deep += std::string(200, static_cast<char>('a' + k)) + "/";
    for (int i = 0; i < 700; ++i)
        tree.write(deep + "Datei " + std::to_string(i) + ".jpg", "");
    makeFolder(tree, "zzz danach");
    const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n";
    const std::string target = mountPoint.write("Voll.sorvx", old);

    Recorder observer;
    const WalkOutcome out = walk(tree, target, observer);

    EXPECT_EQ(out.result, WalkResult::Failed);
    EXPECT_NE(out.error.find("No space left on device"), std::string::npos) << out.error;
    EXPECT_EQ(observer.entered.size(), 8u);  // "zzz danach" is not read any more
    EXPECT_EQ(mountPoint.read("Voll.sorvx"), old);
    EXPECT_EQ(namesIn(mountPoint), std::set<std::string>{"Voll.sorvx"});
}
#endif  // __linux__

TEST(KuerzePfad, KeepsShortPathsAndCutsLongOnesToAtMostMaxLenBytesOnACharacter) {
    const std::string sixty(60, 'p');
    const std::string umlauts = "Ordner\\" + std::string("\xC3\xA4") + std::string(58, 'x');
    struct Case {
        std::string pfad;
        std::size_t maxLen;
        std::string expected;
    };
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
        EXPECT_LE(r.size(), c.maxLen);
    }
}

TEST(GetDriveInfo, LetterIsTheFirstCharacterUpperCasedWithAColon) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/anna/", "/:"}, {"e:\\Urlaub\\", "E:"}, {"E:\\", "E:"}, {"\\\\srv\\x\\", "\\:"}};
    for (const auto& [folder, letter] : cases)
        EXPECT_EQ(GetDriveInfo(folder).letter, letter) << folder;
}

}  // namespace
}  // namespace sorvinex
