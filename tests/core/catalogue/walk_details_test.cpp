// The "[I] " and "[Medium] " lines a real walk writes, checked against what the system says
// of every entry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/folder_walk.h"
#include "core/catalogue/medium_line.h"
#include "core/util/fs_path.h"
#include "support/quiet_walk.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "support/loop_medium.h"
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Quiet = test::QuietWalk;

struct WrittenEntry {
    bool folder = false;
    std::string relativePath;
    EntryDetails details;
};

struct Written {
    std::vector<WrittenEntry> entries;
    std::optional<MediumInfo> medium;
    std::string withoutDetails;  // the bytes with every "[I] " and "[Medium] " line taken out
};

// Reads a catalogue the walk wrote and checks its shape on the way: an "[I] " line after
// every entry line and nowhere else, one "[Medium] " line as the last line.
Written readWritten(const std::string& bytes) {
    Written w;
    LineReader lines(bytes);
    std::string_view line;
    bool expectInfo = false;
    std::size_t afterMedium = 0;
    while (lines.next(line)) {
        if (w.medium)
            ++afterMedium;
        if (expectInfo) {
            const auto info = parseInfoLine(line);
            EXPECT_TRUE(info) << "no [I] line after " << w.entries.back().relativePath;
            if (info)
                w.entries.back().details = *info;
            expectInfo = false;
            continue;
        }
        EXPECT_FALSE(parseInfoLine(line)) << "[I] line without its entry: " << line;
        if (const auto medium = parseMediumLine(line)) {
            EXPECT_FALSE(w.medium) << "two [Medium] lines";
            w.medium = medium;
            continue;
        }
        w.withoutDetails.append(line).append("\r\n");
        const bool folder = line.starts_with("[V] ");
        if (folder || line.starts_with("[D] ")) {
            w.entries.push_back({folder, std::string(line.substr(4)), {}});
            expectInfo = true;
        }
    }
    EXPECT_FALSE(expectInfo);
    EXPECT_EQ(afterMedium, 0u) << "lines after the [Medium] line";
    return w;
}

WalkOutcome walkTree(const std::string& root, const std::string& target, bool details,
                     const WalkProbe& probe = {}) {
    Quiet quiet;
    WalkRequest request{root, target, std::nullopt};
    request.details = details;
    return writeCatalogue(request, quiet, probe);
}

#ifndef _WIN32
std::string nativePath(const std::string& root, const std::string& relative) {
    std::string p = root;
    for (const char c : relative)
        p += c == '\\' ? static_cast<char>(fs::path::preferred_separator) : c;
    return p;
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void setTimes(const std::string& path, std::int64_t seconds, bool followLink = false) {
    const timespec t[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, followLink ? 0 : AT_SYMLINK_NOFOLLOW), 0)
        << path;
}

// What `stat` tells of an entry: its own size and time, a link not followed, except a link
// to a folder that the walk entered (then the folder's time).
EntryDetails statOf(const std::string& path, bool folder, bool followLink) {
    struct stat st;
    EXPECT_EQ((followLink ? ::stat : ::lstat)(path.c_str(), &st), 0) << path;
    EntryDetails d;
    d.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    if (!folder)
        d.bytes = static_cast<std::uint64_t>(st.st_size);
    return d;
}

// Files of known sizes and times (before 1970, after 2038, a leap day), links of every
// kind with times of their own, an empty folder, a folder entered through a link.
TEST(WalkDetails, EveryLineEqualsWhatTheSystemSays) {
    TempDir tree, outside, catalogues;
    const std::string root = tree.str() + "/";
    struct File {
        const char* name;
        std::size_t size;
        std::int64_t modified;
    };
    const std::vector<File> files = {
        {"leer.txt", 0, 1'000'000'000},
        {"ein Byte", 1, -86'401},
        {"Bilder/Italien/Rom.jpg", 1'048'577, 1'709'251'199},
        {"Bilder/Italien/Venedig 100%.jpg", 4096, 4'102'444'800},
        {"Bilder/alt.png", 12'345, 0},
    };
    for (const File& f : files) {
        tree.write(f.name, std::string(f.size, 'x'));
        setTimes(tree.file(f.name), f.modified);
    }
    outside.write("draussen.txt", std::string(77, 'o'));
    fs::create_directories(tree.path() / "leerer Ordner");
    fs::create_symlink("leer.txt", tree.path() / "link auf Datei");
    fs::create_symlink("nirgendwo", tree.path() / "kaputter Link");
    fs::create_symlink(tree.path() / "Bilder", tree.path() / "link auf Bilder");
    fs::create_symlink(outside.path(), tree.path() / "link nach draussen");
    setTimes(tree.file("link auf Datei"), 1'500'000'000);
    setTimes(tree.file("kaputter Link"), 1'500'000'001);
    setTimes(tree.file("link auf Bilder"), 1'500'000'002);
    setTimes(tree.file("link nach draussen"), 1'500'000'003);
    setTimes(outside.str(), 1'600'000'000, true);
    for (const char* folder : {"Bilder/Italien", "Bilder", "leerer Ordner"})
        setTimes(tree.file(folder), 1'234'567'890);
    setTimes(tree.str(), 1'111'111'111);

    WalkProbe probe;
    probe.mediumOf = [](const std::string&) {
        MediumInfo m;
        m.id = "uuid-1";
        m.fs = "ext4";
        m.size = 1000;
        m.free = 10;
        m.path = "a b";
        return m;
    };
    const std::int64_t before = secondsNow();
    const WalkOutcome out = walkTree(root, catalogues.file("t.sorvx"), true, probe);
    const std::int64_t after = secondsNow();
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    const Written w = readWritten(catalogues.read("t.sorvx"));

    std::map<std::string, EntryDetails> seen;
    std::uint64_t bytes = 0, fileCount = 0;
    for (const WrittenEntry& e : w.entries) {
        const bool entered = e.relativePath == "link nach draussen";
        const std::string path = nativePath(root, e.relativePath);
        EXPECT_EQ(e.details, statOf(path, e.folder, entered)) << e.relativePath;
        seen[e.relativePath] = e.details;
        if (!e.folder) {
            ++fileCount;
            bytes += *e.details.bytes;
        }
    }
    // The table's own values, so a fault shared by the walk and the check above shows too.
    for (const File& f : files) {
        std::string rel = f.name;
        std::replace(rel.begin(), rel.end(), '/', '\\');
        EXPECT_EQ(seen[rel], (EntryDetails{f.size, f.modified})) << f.name;
    }
    EXPECT_EQ(seen["link nach draussen"], (EntryDetails{std::nullopt, 1'600'000'000}));
    EXPECT_EQ(seen["link auf Bilder"], (EntryDetails{std::nullopt, 1'500'000'002}));
    EXPECT_EQ(seen["link auf Datei"], (EntryDetails{8, 1'500'000'000}));
    EXPECT_EQ(seen["kaputter Link"], (EntryDetails{9, 1'500'000'001}));
    EXPECT_EQ(seen["leerer Ordner"], (EntryDetails{std::nullopt, 1'234'567'890}));
    EXPECT_TRUE(seen.count("link nach draussen\\draussen.txt"));

    ASSERT_TRUE(w.medium);
    EXPECT_EQ(w.medium->id, "uuid-1");
    EXPECT_EQ(w.medium->fs, "ext4");
    EXPECT_EQ(w.medium->size, 1000u);
    EXPECT_EQ(w.medium->free, 10u);
    EXPECT_EQ(w.medium->path, "a b");
    EXPECT_EQ(w.medium->files, fileCount);
    EXPECT_EQ(w.medium->bytes, bytes);
    EXPECT_EQ(out.files, fileCount);
    const auto read = parseUtcTime(w.medium->read);
    ASSERT_TRUE(read) << w.medium->read;
    EXPECT_GE(*read, before);
    EXPECT_LE(*read, after);
}

// A real system tree: every entry's line agrees with lstat, and the counts with the lines.
TEST(WalkDetails, UsrShareAgreesWithTheSystem) {
    const std::string root = "/usr/share/";
    if (!fs::is_directory(root))
        GTEST_SKIP() << "no /usr/share";
    TempDir catalogues;
    const WalkOutcome out = walkTree(root, catalogues.file("usr.sorvx"), true);
    ASSERT_EQ(out.result, WalkResult::Complete) << out.error;
    const Written w = readWritten(catalogues.read("usr.sorvx"));
    ASSERT_GT(w.entries.size(), 100u);
    std::size_t differing = 0;
    for (const WrittenEntry& e : w.entries) {
        // A link to a folder outside the tree is entered and shows the folder's time.
        const std::string path = nativePath(root, e.relativePath);
        const bool link = fs::is_symlink(toPath(path));
        if (link && e.folder)
            continue;
        if (e.details != statOf(path, e.folder, false) && ++differing < 5)
            ADD_FAILURE() << e.relativePath;
    }
    EXPECT_EQ(differing, 0u);
    ASSERT_TRUE(w.medium);
    EXPECT_EQ(w.medium->files, out.files);
}

// A real medium, read in at its root, in a folder, and through a link to that folder: the
// medium line names the file system's identity and type, its size and free space as the
// system reports them, and the folder below the mount point.
TEST(WalkDetails, LoopMountedMediumGivesItsIdentityAndPlace) {
    int mounted = 0;
    for (const auto fsKind :
         {test::LoopMedium::Fs::Ext4, test::LoopMedium::Fs::Vfat, test::LoopMedium::Fs::Btrfs}) {
        TempDir work, catalogues;
        test::LoopMedium medium(work, "AUD7", fsKind);
        const std::string mount = work.file("mnt/AUD7 Ärger");
        if (!medium.mountAt(mount))
            continue;  // this file system is not in the kernel here
        ++mounted;
        fs::create_directories(toPath(mount + "/Bilder/Italien 100%"));
        { std::ofstream(toPath(mount + "/Bilder/Italien 100%/Rom.jpg")) << "12345"; }
        fs::create_directory_symlink(toPath(mount + "/Bilder/Italien 100%"),
                                     toPath(work.file("zum Ordner")));
        struct Case {
            std::string folder;
            std::string path;
            std::uint64_t files;
        };
        const std::vector<Case> cases = {
            {mount + "/", "", 1},
            {mount + "/Bilder/Italien 100%/", "Bilder/Italien 100%", 1},
            {work.file("zum Ordner") + "/", "Bilder/Italien 100%", 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(medium.fsType() + (" " + c.folder));
            ASSERT_EQ(walkTree(c.folder, catalogues.file("m.sorvx"), true).result,
                      WalkResult::Complete);
            struct statvfs vfs;
            ASSERT_EQ(::statvfs(mount.c_str(), &vfs), 0);
            const std::optional<MediumInfo> m = readMediumInfo(catalogues.file("m.sorvx"));
            ASSERT_TRUE(m);
            EXPECT_EQ(m->id, medium.id());
            EXPECT_EQ(m->fs, medium.fsType());
            EXPECT_EQ(m->size, std::uint64_t{vfs.f_blocks} * vfs.f_frsize);
            EXPECT_EQ(m->free, std::uint64_t{vfs.f_bavail} * vfs.f_frsize);
            EXPECT_EQ(m->path, c.path);
            EXPECT_EQ(m->files, c.files);
            EXPECT_EQ(m->bytes, 5u);
        }
    }
    if (mounted == 0)
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
}

#endif  // !_WIN32

TEST(MediumOfFolder, PathBelowTheMountPoint) {
    struct Case {
        const char* folder;
        const char* mount;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases = {
        {"/media/u/STICK/", "/media/u/STICK", ""},
        {"/media/u/STICK", "/media/u/STICK", ""},
        {"/media/u/STICK/Bilder/Italien/", "/media/u/STICK", "Bilder/Italien"},
        {"/media/u/STICK2/Bilder/", "/media/u/STICK", std::nullopt},
        {"/media/u/", "/media/u/STICK", std::nullopt},
        {"/home/u/Fotos/", "/", "home/u/Fotos"},
        {"/", "/", ""},
        {"E:\\Urlaub\\Tag1\\", "E:\\", "Urlaub/Tag1"},
        {"e:\\Urlaub\\", "E:\\", "Urlaub"},
        {"E:\\", "E:\\", ""},
        {"F:\\Urlaub\\", "E:\\", std::nullopt},
        {"/Media/u/STICK/x", "/media/u/STICK", std::nullopt},  // POSIX names keep their case
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathBelowMountPoint(c.folder, c.mount), c.path) << c.folder << " " << c.mount;
}

// With details off the walk writes the names-only catalogue; with them on, the same bytes
// once the new lines are taken out.
TEST(WalkDetails, OffWritesTheNamesOnlyCatalogue) {
    TempDir tree, catalogues;
    tree.write("b.txt", "bb");
    tree.write("A/c.txt", "ccc");
    tree.write("A/B/d", "");
    fs::create_directories(tree.path() / "E");
    const std::string root = tree.str() + static_cast<char>(fs::path::preferred_separator);
    ASSERT_EQ(walkTree(root, catalogues.file("off.sorvx"), false).result, WalkResult::Complete);
    ASSERT_EQ(walkTree(root, catalogues.file("on.sorvx"), true).result, WalkResult::Complete);
    const std::string off = catalogues.read("off.sorvx");
    EXPECT_EQ(off.find("[I] "), std::string::npos);
    EXPECT_EQ(off.find("[Medium]"), std::string::npos);
    const Written on = readWritten(catalogues.read("on.sorvx"));
    EXPECT_EQ(on.withoutDetails, off);
    ASSERT_TRUE(on.medium);
    EXPECT_EQ(on.medium->files, 3u);
    EXPECT_EQ(on.medium->bytes, 5u);
}

}  // namespace
}  // namespace sorvinex
