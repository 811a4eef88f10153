/*
 * Checks that files are replaced whole or not at all, that temporaries get recognisable names, and
 * that stale ones are cleaned away without touching one still being written. Plain tests cover the
 * single helpers, while kRenamingWriters feeds five ways of writing over a target into three
 * parameterised suites: the folder flush, names of full length, and a cleaner running in another
 * process. Each test works in its own folder. The folder sync observer is set through a free
 * function and outlives a test, so whoever sets it clears it before the first check that can
 * return early.
 */
#include "core/util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_ops.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace sorvinex {
namespace {

using test::TempDir;

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    // The old text is longer than the new one: an overwrite in place without truncation would
    // leave its tail behind "new".
    dir.write("f.ini", "old contents that are longer");
    ASSERT_TRUE(writeFileAtomically(dir.file("f.ini"), "new"));
    EXPECT_EQ(dir.read("f.ini"), "new");
    // One entry means the target alone; a forgotten temporary would be the second.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    TempDir dir;
    dir.write("f.ini", "old");
    // The folder gets its own name, so that f.ini beside it can show that a failed write disturbs
    // no neighbour.
    std::filesystem::create_directory(dir.path() / "f.ini.d");
    std::string why;
    // A folder cannot be replaced by a file: the rename fails after the write.
    EXPECT_FALSE(writeFileAtomically(dir.file("f.ini.d"), "new", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("f.ini"), "old");
    // Two entries are f.ini and the folder f.ini.d. A third would be the temporary, which has to
    // go when the rename fails.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    // With the parent folder missing the write fails earlier, since no temporary can be created
    // beside the target. Passing no string for the reason is allowed.
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/f.ini"), "new"));
}

TEST(AtomicFile, TemporaryNamesNeverEndInTheExtensionAndFitOneName) {
    // The 255 bytes are the name alone, 249 + 6 for the extension. A temporary's tail of dot, 16
    // digits and ".tmp" takes 21 bytes, so the front of this name has to be shortened to stay
    // within the limit.
    const std::string longest = "/k/" + std::string(249, 'n') + ".SORVX";  // 255 bytes
    for (const std::string& target : {std::string("/k/Urlaub.sorvx"), std::string("/k/x.SORVX"),
                                      std::string("/k/.sorvx"), longest}) {
        const std::string tmp = temporaryNameBeside(target);
        const std::string name = fromPath(toPath(tmp).filename());
        // The two checks belong together: the cleaner must know the name as a temporary, yet a
        // search by extension must not take a half-written file for a finished one.
        EXPECT_TRUE(isTemporaryNameFor(name, ".sorvx")) << name;
        EXPECT_FALSE(endsWithIgnoreAsciiCase(name, ".sorvx")) << name;
        EXPECT_LE(name.size(), 255u) << name;
        // The temporary has to share the target's folder, because a rename cannot cross file
        // systems.
        EXPECT_EQ(toPath(tmp).parent_path(), toPath("/k")) << tmp;
        // Short names keep the whole target's name in front.
        if (target != longest) {
            // rfind with start 0 can match at the front only, so this is a prefix test.
            EXPECT_EQ(tmp.rfind(target, 0), 0u) << tmp;
        }
    }
}

TEST(AtomicFile, TemporaryNameIsRecognisedOnlyWhole) {
    // The accepted form is the extension in any ASCII case, a dot, exactly 16 lower-case hex
    // digits and a lower-case ".tmp" at the very end. The part before the extension may be empty.
    // The false rows each break one of these points, for example with 15 or 17 digits, or with a
    // dash for the dot.
    const std::pair<const char*, bool> cases[] = {
        {"Urlaub.sorvx.0123456789abcdef.tmp", true},
        {"Urlaub.SorVX.fedcba9876543210.tmp", true},
        {".sorvx.0123456789abcdef.tmp", true},
        {"Urlaub.sorvx", false},
        {"Urlaub.sorvx.0123456789ABCDEF.tmp", false},
        {"Urlaub.sorvx.0123456789abcde.tmp", false},
        {"Urlaub.sorvx.0123456789abcdef0.tmp", false},
        {"Urlaub.sorvx-0123456789abcdef.tmp", false},
        {"Urlaub.sorvx.0123456789abcdef.tmp.sorvx", false},
        {"Urlaub.sorvx.0123456789abcdef.TMP", false},
        {"Urlaubsorvx.0123456789abcdef.tmp", false},
        {"options.ini.0123456789abcdef.tmp", false},
        {"0123456789abcdef.tmp", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(isTemporaryNameFor(name, ".sorvx"), expected) << name;
}

TEST(AtomicFile, StaleTemporariesAreRemovedButNothingElse) {
    TempDir dir;
    // Near misses that must survive: a finished file, a foreign .tmp, a temporary name with
    // something after it, and the temporary of another extension.
    const std::set<std::string> kept = {"A.sorvx", "notes.tmp", "B.sorvx.0123456789abcdef.tmp.bak",
                                        "options.ini.0123456789abcdef.tmp"};
    for (const auto& name : kept)
        dir.write(name, "x");
    // Being written in this process.
    platform::File held;
    // The name fits the pattern in full, so nothing but the lock of the open file keeps it from
    // being removed.
    ASSERT_TRUE(held.createNew(dir.file("Held.sorvx.1111111111111111.tmp"), {.locked = true}).ok());
    // One large and one empty leftover, with the extension in both cases: neither size nor case
    // may save them. These are the two removals counted below.
    dir.write("A.sorvx.0123456789abcdef.tmp", std::string(1000, 'x'));
    dir.write("A.SORVX.fedcba9876543210.tmp", "");
    // A folder stays even when its name fits the pattern exactly.
    std::filesystem::create_directory(dir.path() / "Ordner.sorvx.2222222222222222.tmp");
    std::set<std::string> expected = kept;
    expected.insert("Ordner.sorvx.2222222222222222.tmp");
    expected.insert("Held.sorvx.1111111111111111.tmp");
#ifndef _WIN32
    // Held by a writer elsewhere: another open file of the same file holds its lock.
    const std::string locked = dir.write("Fremd.sorvx.3333333333333333.tmp", "x");
    const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that is already taken fail at once instead of hanging the test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    expected.insert("Fremd.sorvx.3333333333333333.tmp");
#endif
    const std::size_t removed = removeStaleTemporaries(dir.str(), ".sorvx");
    // Both holds are given up before the checks, and the second clean further down depends on
    // that. The names compared next were settled by the first clean.
    ASSERT_TRUE(held.close().ok());
#ifndef _WIN32
    ::close(fd);
#endif
    EXPECT_EQ(removed, 2u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(fromPath(e.path().filename()));
    EXPECT_EQ(names, expected);
    // Released: the next clean takes them.
#ifndef _WIN32
    EXPECT_EQ(removeStaleTemporaries(dir.str(), ".sorvx"), 2u);
#else
    // Held.sorvx alone was waiting here, as the file locked through flock exists on POSIX only.
    // There the count is 2.
    EXPECT_EQ(removeStaleTemporaries(dir.str(), ".sorvx"), 1u);
#endif
}

TEST(AtomicFile, ReadRespectsTheLimit) {
    TempDir dir;
    dir.write("f", std::string(100, 'x'));
    std::string out;
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are refused with 99.
    EXPECT_TRUE(readWholeFile(dir.file("f"), out, 100));
    EXPECT_EQ(out.size(), 100u);
    EXPECT_FALSE(readWholeFile(dir.file("f"), out, 99));
    EXPECT_FALSE(readWholeFile(dir.file("none"), out, 99));
}

// Each writer that renames a finished file into place, writing "new" over `target`.
struct RenamingWriter {
    // Also becomes the last part of the test's name, so it may hold only characters GoogleTest
    // accepts there, such as letters and digits.
    const char* name;
    // True when the write succeeded. It may put helper files beside the target, and
    // CleanerElsewhere calls it repeatedly on the same target, so it has to cope with what its
    // last run left.
    std::function<bool(const std::string& target)> write;
};

// GoogleTest finds this by argument lookup; without it a failing parameter would be printed as raw
// bytes.
void PrintTo(const RenamingWriter& w, std::ostream* os) {
    *os << w.name;
}

// Shared by all three suites, so a writer added here is checked for the flush, for the longest
// name and against a foreign cleaner at once.
const std::vector<RenamingWriter> kRenamingWriters = {
    {"WholeFile", [](const std::string& t) { return writeFileAtomically(t, "new"); }},
    {"Catalogue",
     [](const std::string& t) {
         CatalogueWriter w;
         if (!w.openFile(t))
             return false;
         w.copyLine("new");
         return w.commit();
     }},
    {"Comment", [](const std::string& t) { return writeDialogComment(t, "new"); }},
    {"Backup",
     [](const std::string& t) {
         // The source catalogue sits in a folder of its own, apart from the target being written.
         // create_directories accepts a folder that already exists, which repeated runs need.
         const auto folder = toPath(t).parent_path() / "kataloge";
         std::filesystem::create_directories(folder);
         // The stream is a temporary object: it is closed at the end of the statement, so the text
         // is in the file before the backup reads it.
         std::ofstream(folder / "new.sorvx") << "new";
         return writeCombinedBackup(fromPath(folder), t).ok;
     }},
    {"Restore",
     [](const std::string& t) {
         // Builds a backup with one entry that carries the target's own file name, so restoring
         // into the target's folder writes over the target. The 3 is the length of "new", which
         // follows the header.
         const auto backup = toPath(t).parent_path() / "r.svbak";
         std::ofstream(backup, std::ios::binary)
             << encodeEntryHeader(fromPath(toPath(t).filename()), 3) << "new";
         return restoreCombinedBackup(fromPath(backup), fromPath(toPath(t).parent_path()))
                    .restored.size() == 1;
     }},
};

class FolderFlush : public ::testing::TestWithParam<RenamingWriter> {};

// The folder is flushed once the new file holds the name, so the rename itself is durable.
TEST_P(FolderFlush, FollowsTheRenameIntoPlace) {
    TempDir dir;
    // The old text does not contain "new", so finding that word later proves the content was
    // exchanged.
    const std::string target = dir.write("k.sorvx", "old\r\n");
    std::vector<std::string> flushed;
    bool renamedBeforeFlush = false;
    setFolderSyncObserver([&](const std::string& folder) {
        flushed.push_back(folder);
        std::string now;
        // Runs inside the flush call and reads through the final name. If the flush came before
        // the rename, it would still find "old" here.
        renamedBeforeFlush = readWholeFile(target, now, 1000) && now.find("new") != now.npos;
    });
    const bool ok = GetParam().write(target);
    // The observer captures locals by reference. It has to be gone before an ASSERT can leave the
    // test and end their lifetime.
    setFolderSyncObserver(nullptr);
    ASSERT_TRUE(ok);
    // Exactly one flush also makes the flag below meaningful, since each call overwrites it.
    ASSERT_EQ(flushed.size(), 1u);
    // Compares the folders themselves, not their spelling, so a trailing separator or a link in
    // the path does no harm.
    EXPECT_TRUE(std::filesystem::equivalent(toPath(flushed[0]), dir.path()));
    EXPECT_TRUE(renamedBeforeFlush);
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, FolderFlush, ::testing::ValuesIn(kRenamingWriters),
                         [](const auto& info) { return std::string(info.param.name); });

class LongestName : public ::testing::TestWithParam<RenamingWriter> {};

// A rename accepts names up to the file system's limit: every writer must still find room
// for its temporary file beside them.
TEST_P(LongestName, IsRewrittenAndLeavesNoTemporary) {
    TempDir dir;
    const std::string name = std::string(249, 'n') + ".sorvx";  // 255 bytes
    const std::string target = dir.write(name, "old\r\n");
    ASSERT_TRUE(GetParam().write(target));
    std::string now;
    ASSERT_TRUE(readWholeFile(target, now, 1000));
    EXPECT_NE(now.find("new"), std::string::npos) << now;
    // Looks at the ending only, because the Backup and Restore writers leave their input files
    // beside the target.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(fromPath(e.path().filename()).ends_with(".tmp")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, LongestName, ::testing::ValuesIn(kRenamingWriters),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
class CleanerElsewhere : public ::testing::TestWithParam<RenamingWriter> {};

// A cleaner in another process, as every listing of a second program or sorvinex-cli runs
// one, cleaning the folder without pause: it may take only what no writer holds, so every
// write completes, and what is left afterwards is the finished file alone.
TEST_P(CleanerElsewhere, NeverTakesAWritersTemporary) {
    TempDir dir;
    const std::string target = dir.write("k.sorvx", "old\r\n");
    // The child works on the same folder through its own copy of dir. Its loop has no exit, so it
    // never returns into GoogleTest or runs the destructor that would delete the folder; SIGKILL
    // ends it.
    const pid_t cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        for (;;)
            removeStaleTemporaries(dir.str(), ".sorvx");
    }
    int failed = 0;
    constexpr int kWrites = 300;
    // Failures are counted, not asserted: leaving the test here would leave the child running. The
    // checks come after it has been killed and reaped.
    for (int i = 0; i < kWrites; ++i)
        failed += GetParam().write(target) ? 0 : 1;
    ::kill(cleaner, SIGKILL);
    ::waitpid(cleaner, nullptr, 0);
    EXPECT_EQ(failed, 0) << "of " << kWrites;
    std::string now;
    ASSERT_TRUE(readWholeFile(target, now, 1000));
    EXPECT_NE(now.find("new"), std::string::npos) << now;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(isTemporaryNameFor(fromPath(e.path().filename()), ".sorvx")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, CleanerElsewhere, ::testing::ValuesIn(kRenamingWriters),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(AtomicFile, RenamedCatalogueFlushesItsFolder) {
    TempDir dir;
    const std::string old = dir.write("alt.sorvx", "x");
    std::vector<std::string> flushed;
    setFolderSyncObserver([&](const std::string& folder) { flushed.push_back(folder); });
    // The new name is given without folder or extension. Old and new name share one folder, so one
    // flush is enough.
    const CatalogueOpResult r = renameCatalogue(old, "neu");
    setFolderSyncObserver(nullptr);
    ASSERT_EQ(r.status, CatalogueOpStatus::Done);
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(toPath(flushed[0]), dir.path()));
}

TEST(AtomicFile, FailedWriteFlushesNoFolder) {
    TempDir dir;
    int flushes = 0;
    setFolderSyncObserver([&](const std::string&) { ++flushes; });
    // Nothing was renamed, so there is no change in a folder to make durable.
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/f.ini"), "new"));
    setFolderSyncObserver(nullptr);
    EXPECT_EQ(flushes, 0);
}

}  // namespace
}  // namespace sorvinex
