/*
 * Checks the listing of folders and the handles it works on, against real folders built in a
 * temporary directory. An OpenFolder is opened by path or as the child of another one; a
 * FolderLister then hands its entries to a ListingSink, while listFolder does the same for a path
 * in one call. Other tests ask the handle for its identity, location and file system type. Links,
 * /proc and unusual names depend on the system, so those parts are left out or skipped where it
 * refuses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dir_listing.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What is expected of an entry besides its name; the defaulted comparison lets whole maps be
// compared.
struct Bits {
    bool isDirectory;
    bool isLink;
    bool operator==(const Bits&) const = default;
};

// Keys the entries by name, as the order of a listing is not fixed. The second value of emplace is
// false for a name already present, so a double entry fails the test instead of vanishing in the
// map.
std::map<std::string, Bits> byName(const std::vector<FolderEntry>& entries) {
    std::map<std::string, Bits> m;
    for (const auto& e : entries)
        EXPECT_TRUE(m.emplace(e.name, Bits{e.isDirectory, e.isLink}).second) << e.name;
    return m;
}

// Creating links needs a privilege on Windows; what the system refuses is left out.
bool link(const TempDir& dir, const std::string& target, const std::string& name, bool folder) {
    // With an error code the calls report a refusal instead of throwing, and the caller then drops
    // the expectation for that link.
    std::error_code ec;
    // Windows keeps links to folders and links to files apart, so the caller has to say which kind
    // it wants.
    if (folder) {
        fs::create_directory_symlink(test::utf8Path(target), dir.path() / test::utf8Path(name), ec);
    } else {
        fs::create_symlink(test::utf8Path(target), dir.path() / test::utf8Path(name), ec);
    }
    return !ec;
}

TEST(FolderListing, ReportsEveryEntryWithItsDirectoryAndLinkBits) {
    TempDir dir;
    std::map<std::string, Bits> expected;
    for (const std::string file : {"datei.txt", ".versteckt", " mit Blanks .txt", "Ärger.pdf"}) {
        dir.write(file, "x");
        expected[file] = {false, false};
    }
    for (const std::string folder : {"Ordner", "Übersicht ä", ".config"}) {
        fs::create_directory(dir.path() / test::utf8Path(folder));
        expected[folder] = {true, false};
    }
#ifndef _WIN32
    // POSIX allows line breaks and backslashes in a name; on Windows the first are refused and the
    // second separates folders.
    dir.write("zeile\numbruch\r", "x");
    expected["zeile\numbruch\r"] = {false, false};
    dir.write("back\\slash", "x");
    expected["back\\slash"] = {false, false};
#endif
    // The directory bit follows the target of a link: a link to a folder has both bits, one to a
    // file only the link bit. The targets are relative, so they resolve from the folder that holds
    // the link.
    if (link(dir, "Ordner", "zum Ordner", true))
        expected["zum Ordner"] = {true, true};
    if (link(dir, "datei.txt", "zur Datei", false))
        expected["zur Datei"] = {false, true};
    // A link whose target is missing is still listed, as a link and not as a directory.
    if (link(dir, "fehlt", "kaputt", false))
        expected["kaputt"] = {false, true};

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(listFolder(dir.str(), entries));
    EXPECT_EQ(byName(entries), expected);
}

TEST(FolderListing, AFolderThatCannotBeOpenedGivesFalseAndNoEntries) {
    TempDir dir;
    const std::string file = dir.write("datei.txt", "x");
    fs::create_directory(dir.path() / "leer");
    struct Case {
        std::string path;
        bool listed;
    };
    // A missing folder, a plain file and an empty path fail alike; an empty folder succeeds, so
    // the result and not the empty list tells the two apart.
    for (const Case& c : {Case{dir.file("fehlt"), false}, Case{file, false}, Case{"", false},
                          Case{dir.file("leer"), true}}) {
        // Starts with an old entry to show that the list is emptied on failure too.
        std::vector<FolderEntry> entries{{"alt", false, false}};
        EXPECT_EQ(listFolder(c.path, entries), c.listed) << c.path;
        EXPECT_TRUE(entries.empty()) << c.path;
    }
}

// More entries than one read of the system's listing takes, listed twice through one handle.
TEST(FolderListing, BigFolderIsListedCompletelyAndAgain) {
    TempDir dir;
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) {
        char name[64];
        // Each name has 46 bytes, so 3000 of them make about 138000 bytes of names alone. The
        // number at the end keeps them distinct.
        std::snprintf(name, sizeof name, "eine recht lange Dateibezeichnung Nr %05d.jpg", i);
        dir.write(name, "");
    }
    struct Collect final : ListingSink {
        std::vector<std::string> names;
        // The view is copied into a string because the names are used after the listing has ended.
        void entry(std::string_view name, bool, bool) override { names.emplace_back(name); }
    };
    OpenFolder folder;
    ASSERT_TRUE(folder.open(dir.str()));
    FolderLister lister;
    Collect first, second;
    ASSERT_TRUE(lister.list(folder, first));
    // The second pass uses the same handle and must start at the beginning again, not where the
    // first one stopped.
    ASSERT_TRUE(lister.list(folder, second));
    std::sort(first.names.begin(), first.names.end());
    std::sort(second.names.begin(), second.names.end());
    ASSERT_EQ(first.names.size(), static_cast<std::size_t>(kCount));
    // On sorted names unique returns the end only if no two are equal; with the count checked
    // above, no entry is missing or doubled.
    EXPECT_EQ(std::unique(first.names.begin(), first.names.end()), first.names.end());
    EXPECT_EQ(first.names, second.names);
}

TEST(FolderListing, IdentityIsTheFoldersWhateverPathOrLinkLedThere) {
    TempDir dir;
    fs::create_directories(dir.path() / "Ordner" / "innen");
    // direct and byPath reach the same folder in two ways, through the open parent and by the full
    // path; root and inner are its neighbours above and below.
    OpenFolder root, direct, byPath, inner;
    ASSERT_TRUE(root.open(dir.str()));
    ASSERT_TRUE(direct.openChild(root, "Ordner"));
    ASSERT_TRUE(byPath.open(dir.file("Ordner")));
    ASSERT_TRUE(inner.openChild(direct, "innen"));
    const auto id = direct.identity();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(byPath.identity(), id);
    EXPECT_NE(root.identity(), id);
    EXPECT_NE(inner.identity(), id);
    // A handle that was never opened has no identity.
    EXPECT_FALSE(OpenFolder().identity().has_value());

    // The link comes last, so the checks above still count where links cannot be made.
    if (!link(dir, "Ordner", "zum Ordner", true))
        GTEST_SKIP() << "no links to folders here";
    OpenFolder viaLink;
    ASSERT_TRUE(viaLink.openChild(root, "zum Ordner"));
    EXPECT_EQ(viaLink.identity(), id);
}

TEST(FolderListing, LocationIsWhereTheFolderReallyLiesWhateverLinkLedThere) {
    TempDir dir;
    fs::create_directories(dir.path() / "Ordner" / "innen");
    OpenFolder top, inner;
    ASSERT_TRUE(top.open(dir.str()));
    ASSERT_TRUE(inner.open((dir.path() / "Ordner" / "innen").string()));
    const FolderLocation where = inner.location();
    // The chain starts at the folder itself and goes upwards: innen, Ordner, then the temporary
    // directory at index 2. At least three links are needed before that index may be read.
    ASSERT_GE(where.chain.size(), 3u);
    EXPECT_EQ(where.chain[0], inner.identity());
    EXPECT_EQ(where.chain[2], top.identity());
    const std::string tail = (fs::path("Ordner") / "innen").make_preferred().string();
    // Keeps the subtraction in the next check from wrapping around, as sizes are unsigned.
    ASSERT_GT(where.path.size(), tail.size());
    EXPECT_EQ(where.path.substr(where.path.size() - tail.size()), tail) << where.path;
#ifndef _WIN32
    // The canonical path is needed for the comparison because the temporary directory may itself
    // be reached through a link.
    EXPECT_EQ(where.path, fs::canonical(dir.path() / "Ordner" / "innen").string());
#endif
    // The walk stops at its root.
    EXPECT_EQ(inner.location(top.identity()).chain,
              std::vector<FolderIdentity>(where.chain.begin(), where.chain.begin() + 3));
    EXPECT_TRUE(OpenFolder().location().chain.empty());
    EXPECT_TRUE(OpenFolder().location().path.empty());

    // The link lies directly in the top folder but leads two levels down, so a chain built from
    // the link's own place would lack Ordner.
    if (!link(dir, (fs::path("Ordner") / "innen").string(), "zu innen", true))
        GTEST_SKIP() << "no links to folders here";
    OpenFolder viaLink;
    ASSERT_TRUE(viaLink.openChild(top, "zu innen"));
    EXPECT_EQ(viaLink.location().chain, where.chain);
    EXPECT_EQ(viaLink.location().path, where.path);
}

TEST(PseudoFileSystem, KernelFileSystemsByNameOrMagic) {
    // A type is a magic number and a name. A name decides when there is one, otherwise the number
    // does: 0x01021994 is shared, so it counts as pseudo with the name devtmpfs but not with tmpfs
    // or without a name.
    const struct {
        FileSystemType type;
        bool pseudo;
    } cases[] = {
        {{0x9fa0, ""}, true},              // proc
        {{0x62656572, ""}, true},          // sysfs
        {{0x63677270, ""}, true},          // cgroup2
        {{0x1cd1, ""}, true},              // devpts
        {{0x74726163, ""}, true},          // tracefs
        {{0x01021994, "devtmpfs"}, true},  // tmpfs magic, told by name
        {{0x01021994, "tmpfs"}, false},
        {{0x01021994, ""}, false},
        {{0xEF53, ""}, false},  // ext4
        {{0x794c7630, "overlay"}, false},
        {{0, "binfmt_misc"}, true},
        {{0, "fuse.sshfs"}, false},
        {{0, ""}, false},
        {{0x9fa0, "ext4"}, false},  // the name wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPseudoFileSystem(c.type), c.pseudo)
            << std::hex << c.type.magic << " " << c.type.name;
}

TEST(FolderListing, FileSystemTypeOfAnOpenFolder) {
    TempDir dir;
    OpenFolder folder;
    ASSERT_TRUE(folder.open(dir.str()));
    EXPECT_FALSE(OpenFolder().fileSystemType().has_value());
#ifdef __linux__
    // Only Linux is expected to give a type, and the temporary directory must not count as a
    // pseudo file system.
    const auto own = folder.fileSystemType();
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(isPseudoFileSystem(*own));
    OpenFolder proc;
    // /proc may not be mounted, for example in a restricted environment.
    if (!proc.open("/proc/self"))
        GTEST_SKIP() << "no /proc here";
    const auto type = proc.fileSystemType();
    ASSERT_TRUE(type.has_value());
    EXPECT_TRUE(isPseudoFileSystem(*type));
#else
    // Elsewhere even an open folder has no type, so users of this call must handle the empty
    // result.
    EXPECT_FALSE(folder.fileSystemType().has_value());
#endif
}

#ifndef _WIN32
// The child is found through the open parent, not by its path again.
TEST(FolderListing, ChildIsOpenedRelativeToTheOpenParent) {
    TempDir dir;
    fs::create_directories(dir.path() / "alt" / "kind");
    dir.write("alt/kind/datei.txt", "x");
    OpenFolder parent, child;
    ASSERT_TRUE(parent.open(dir.file("alt")));
    // After this rename the path alt/kind no longer exists, so the next open can succeed only
    // through the parent's handle.
    fs::rename(dir.path() / "alt", dir.path() / "neu");
    ASSERT_TRUE(child.openChild(parent, "kind"));
    struct Names final : ListingSink {
        std::vector<std::string> names;
        void entry(std::string_view name, bool, bool) override { names.emplace_back(name); }
    } sink;
    FolderLister lister;
    ASSERT_TRUE(lister.list(child, sink));
    EXPECT_EQ(sink.names, std::vector<std::string>{"datei.txt"});
    // child still holds kind from the open above. The failed open must leave it closed, not
    // pointing at the former folder.
    EXPECT_FALSE(child.openChild(parent, "fehlt"));
    EXPECT_FALSE(child.isOpen());
}
#endif

#ifdef _WIN32
// NTFS takes names with an unpaired surrogate; the listing gives such a name as WTF-8, which
// opens the same folder again.
TEST(FolderListing, NameWithAnUnpairedSurrogateOpensItsFolderAgain) {
    TempDir dir;
    // 0xD800 is the first half of a surrogate pair and has no second half here, so the name is not
    // valid UTF-16.
    const std::wstring folder = dir.path().wstring() + L"\\" + std::wstring{L'a', 0xD800, L'b'};
    if (!CreateDirectoryW(folder.c_str(), nullptr))
        GTEST_SKIP() << "this file system takes no such name";
    // The file inside lets the last listing prove that the right folder was opened.
    const HANDLE file = CreateFileW((folder + L"\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file was opened without sharing, so an open handle would block its deletion during
    // clean-up.
    CloseHandle(file);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(listFolder(dir.str(), entries));
    // 0xD800 becomes the three bytes ed a0 80. The literal is split because b is a hex digit and
    // would otherwise be read as part of the escape before it.
    EXPECT_EQ(byName(entries), (std::map<std::string, Bits>{{"a\xed\xa0\x80"
                                                             "b",
                                                             {true, false}}}));
    OpenFolder parent, child;
    ASSERT_TRUE(parent.open(dir.str()));
    ASSERT_TRUE(child.openChild(parent,
                                "a\xed\xa0\x80"
                                "b"));
    ASSERT_TRUE(listFolder(dir.str() + "\\a\xed\xa0\x80"
                                       "b",
                           entries));
    EXPECT_EQ(byName(entries), (std::map<std::string, Bits>{{"x.txt", {false, false}}}));
    EXPECT_FALSE(child.openChild(parent,
                                 "a\xef\xbf\xbd"
                                 "b"));  // U+FFFD names another folder
}
#endif

}  // namespace
}  // namespace sorvinex::platform
