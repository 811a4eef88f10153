// A restore of a stranger's backup writes only catalogues, and what a restore or a backup
// writes is never executable and never more readable than the catalogues it comes from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "core/backup/auto_backup.h"
#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "support/hostile_backup.h"
#include "support/sandbox.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Checks which files a restore may touch and which rights restored catalogues and new backups end
// up with. Folders are recorded as name, bytes and mode before and after an operation, so an
// unexpected change to a neighbouring file shows up as well. The parameterised tests set modes by
// hand, run one restore or one backup and compare the resulting mode with a table. The last test
// joins both directions: manual and automatic backup, then a restore of each.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The defaulted comparison lets whole maps of files be compared, so a changed mode fails a test
// just as changed bytes do.
struct Held {
    std::string bytes;
    fs::perms mode;
    bool operator==(const Held&) const = default;
};

// Every file of a folder with its bytes and rights.
std::map<std::string, Held> files(const fs::path& folder) {
    std::map<std::string, Held> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[fromPath(e.path().filename())] = {readAll(e.path()), e.status().permissions()};
    return out;
}

#ifndef _WIN32
constexpr fs::perms kAnyExecute =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// The umask most systems give their users, for as long as a test runs.
class Umask022 {
public:
    // umask returns the previous mask, which the destructor puts back. The mask belongs to the
    // whole process and would otherwise carry over into later tests. With 022 a file created with
    // 0666 gets 0644.
    Umask022() : old_(::umask(022)) {}
    ~Umask022() { ::umask(old_); }
    // No copies: the end of a copy would restore the old mask while the original still needs 022.
    Umask022(const Umask022&) = delete;
    Umask022& operator=(const Umask022&) = delete;

private:
    mode_t old_;
};
#endif

class HostileRestore : public test::SandboxTest {
protected:
    // The hostile backup lies outside the program folder, so it does not appear in the comparison
    // of that folder.
    TempDir downloads;
};

// Portable mode with the program folder as the catalogue folder: the program, its options
// and the user's own files lie beside the catalogues.
TEST_F(HostileRestore, WritesOnlyCatalogueNamesAndNamesEverythingElse) {
    writeOptions();
    const std::string folder = programDir.str();
    OptPfadDatenbank = folder;
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one.
    programDir.write("sorvinex",
                     "\x7f"
                     "ELF the program");
    programDir.write(".profile", "export PATH=$HOME/bin:$PATH\n");
    programDir.write("history.ini", "[History]\r\n0=Urlaub\r\n");
    programDir.write("Urlaub.sorvx", "[Drive] E: \r\n[Root] E:\\\r\n");
#ifndef _WIN32
    // The program keeps its execute bits, as it must come through unchanged. The catalogue gets
    // them too, so that replacing it could pass them on.
    fs::permissions(toPath(programDir.file("sorvinex")), fs::perms(0755));
    fs::permissions(toPath(programDir.file("Urlaub.sorvx")), fs::perms(0755));
#endif
    // Taken before the restore. Whatever the loop below does not overwrite must match afterwards
    // in bytes and rights.
    std::map<std::string, Held> expected = files(programDir.path());
    const std::string backup = downloads.write("Urlaub.svbak", test::hostileBackupBytes());

    ASSERT_TRUE(StartRestore(backup));

    for (const test::HostileEntry& e : test::hostileEntries()) {
        if (!test::restoredHere(e))
            continue;
        const fs::path written = toPath(programDir.file(e.name));
        // The mode is read from the written file, so the comparison of the maps proves only its
        // content here; the check below covers the execute bits.
        expected[e.name] = {test::hostileContent(e), fs::status(written).permissions()};
#ifndef _WIN32
        EXPECT_EQ(expected[e.name].mode & kAnyExecute, fs::perms::none) << e.name;
#endif
    }
    // Comparing the whole folder also catches a file the restore added under a name nobody
    // expected.
    EXPECT_EQ(files(programDir.path()), expected);

    ASSERT_EQ(dialogs.calls.size(), 1u);
    const test::DialogCall& shown = dialogs.calls[0];
    EXPECT_EQ(shown.headline, "Wiederherstellung abgeschlossen");
    EXPECT_EQ(shown.icon, static_cast<int>(diWarning));
    // rfind with position 0 looks at the start only, so this means "begins with": first the
    // success sentence, then the list of what was left out.
    EXPECT_EQ(shown.text.rfind("Die Dateien wurden erfolgreich wiederhergestellt.\r\n\r\n"
                               "Nicht wiederhergestellt",
                               0),
              0u)
        << shown.text;
    for (const test::HostileEntry& e : test::hostileEntries()) {
        const bool named = shown.text.find("„" + e.shownAs + "“") != std::string::npos;
        // Works in both directions: a skipped entry must be named in the message, and a restored
        // one must not be.
        EXPECT_EQ(named, !test::restoredHere(e)) << e.shownAs << " in\n" << shown.text;
    }
}

#ifndef _WIN32

// The modes are octal, written as chmod takes them.
struct RestoreRightsCase {
    const char* label;
    std::optional<unsigned> existing;  // the catalogue replaced, if any
    unsigned backup;                   // the backup file's rights
    unsigned restored;
};

class RestoreRights : public test::SandboxTest,
                      public ::testing::WithParamInterface<RestoreRightsCase> {};

// A replaced catalogue passes on its own mode; without one the mode of the backup file counts.
// Execute and set-id bits are dropped in either case.
TEST_P(RestoreRights, TakeTheReplacedOrTheBackupsRightsWithoutExecuteBits) {
    // With a fixed mask the results do not depend on the account running the tests. The expected
    // 0664 also shows that the mode is set explicitly, since creation under 022 alone would give
    // 0644.
    const Umask022 umask;
    const RestoreRightsCase& c = GetParam();
    TempDir kat, downloads;
    OptPfadDatenbank = kat.str();
    // Without a value the folder stays empty and the restore creates the catalogue.
    if (c.existing) {
        kat.write("Urlaub.sorvx", "alt");
        fs::permissions(kat.path() / "Urlaub.sorvx", fs::perms(*c.existing));
    }
    const std::string content = "[Drive] E: \r\n";
    const std::string backup = downloads.write(
        "b.svbak", encodeEntryHeader("Urlaub.sorvx", std::int64_t(content.size())) + content);
    fs::permissions(toPath(backup), fs::perms(c.backup));

    const RestoreReport r = restoreCombinedBackup(backup, kat.str());
    ASSERT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
    EXPECT_EQ(kat.read("Urlaub.sorvx"), content);
    EXPECT_EQ(fs::status(kat.path() / "Urlaub.sorvx").permissions(), fs::perms(c.restored));
}

// Examples: a new catalogue from a 04750 backup gets 0640, as set-id and execute bits go.
// Replacing a 0755 catalogue from a 0600 backup gives 0644, so the replaced file decides and not
// the backup.
INSTANTIATE_TEST_SUITE_P(Cases, RestoreRights,
                         ::testing::ValuesIn(std::vector<RestoreRightsCase>{
                             {"NewFromPrivateBackup", std::nullopt, 0600, 0600},
                             {"NewFromReadableBackup", std::nullopt, 0644, 0644},
                             {"NewFromGroupWritableBackup", std::nullopt, 0664, 0664},
                             {"NewFromExecutableBackup", std::nullopt, 0755, 0644},
                             {"NewFromSetuidBackup", std::nullopt, 04750, 0640},
                             {"ReplacesPrivate", 0600, 0644, 0600},
                             {"ReplacesGroupWritable", 0660, 0644, 0660},
                             {"ReplacesExecutable", 0755, 0600, 0644},
                             {"ReplacesOwnerExecutable", 0700, 0644, 0600},
                         }),
                         [](const auto& info) { return std::string(info.param.label); });

// earlier is the mode of a backup already lying under the target name; without a value the name is
// free.
struct BackupRightsCase {
    const char* label;
    std::vector<unsigned> catalogues;
    std::optional<unsigned> earlier;  // a backup of that name replaced, if any
    unsigned backup;
};

class BackupRights : public test::SandboxTest,
                     public ::testing::WithParamInterface<BackupRightsCase> {};

// The backup holds the content of all its catalogues, so whoever may read it reads each of them. A
// right therefore survives only if every catalogue grants it, and an earlier backup of that name
// can narrow the result further.
TEST_P(BackupRights, AreNoWiderThanTheMostPrivateCatalogue) {
    const Umask022 umask;
    const BackupRightsCase& c = GetParam();
    TempDir kat, out;
    for (std::size_t i = 0; i < c.catalogues.size(); ++i) {
        const std::string name = "k" + std::to_string(i) + ".sorvx";
        kat.write(name, "[D] geheim.txt\r\n");
        fs::permissions(kat.path() / name, fs::perms(c.catalogues[i]));
    }
    const std::string file = out.file("b.svbak");
    if (c.earlier) {
        out.write("b.svbak", "earlier");
        fs::permissions(toPath(file), fs::perms(*c.earlier));
    }
    const BackupReport r = writeCombinedBackup(kat.str(), file);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(fs::status(toPath(file)).permissions(), fs::perms(c.backup));
}

// The modes are combined bit by bit: 0640 and 0604 share only 0600, although neither catalogue is
// that private. 0644 over an earlier 0600 stays 0600, and 0640 over 0660 gives 0640. Without
// catalogues nothing narrows the 0644.
INSTANTIATE_TEST_SUITE_P(Cases, BackupRights,
                         ::testing::ValuesIn(std::vector<BackupRightsCase>{
                             {"NoCatalogues", {}, std::nullopt, 0644},
                             {"AllReadable", {0644, 0644}, std::nullopt, 0644},
                             {"OnePrivate", {0644, 0600}, std::nullopt, 0600},
                             {"GroupOnlyAndOthersOnly", {0640, 0604}, std::nullopt, 0600},
                             {"AllGroupReadable", {0640, 0660}, std::nullopt, 0640},
                             {"ReplacesReadableWithPrivate", {0600}, 0644, 0600},
                             {"ReplacesGroupWritableWithGroupReadable", {0640}, 0660, 0640},
                             {"ReplacesPrivateWithReadable", {0644}, 0600, 0600},
                         }),
                         [](const auto& info) { return std::string(info.param.label); });

// The manual and the automatic backup, and a restore of either, keep a private catalogue
// private.
TEST_F(HostileRestore, PrivateCataloguesStayPrivateThroughBothBackupsAndTheirRestore) {
    // Under a stricter mask such as 077 new files would be private anyway and the test would prove
    // nothing.
    const Umask022 umask;
    TempDir backups;
    writeOptions();
    fs::create_directories(toPath(catalogues));
    OptPfadDatenbank = catalogues;
    OptManualBackupPath = backups.str();
    OptAutoBackupPath = backups.str();
    OptAutoBackup = true;
    programDir.write("catalogues/Tagebuch.sorvx", "[D] geheim.txt\r\n");
    fs::permissions(toPath(programDir.file("catalogues/Tagebuch.sorvx")), fs::perms(0600));

    // Both backups go to the same folder and must get different names, or the count of two below
    // fails.
    ASSERT_TRUE(StartBackup());
    ASSERT_EQ(PerformAutoBackup(false), AutoBackupOutcome::Written);
    const std::map<std::string, Held> made = files(backups.path());
    ASSERT_EQ(made.size(), 2u);
    for (const auto& [name, held] : made) {
        SCOPED_TRACE(name);
        EXPECT_EQ(held.mode, fs::perms(0600));
        // Removed so that the restore creates the file and must take its mode from the backup.
        // Replacing the 0600 catalogue would keep it private whatever the backup's mode was.
        fs::remove(toPath(programDir.file("catalogues/Tagebuch.sorvx")));
        const RestoreReport r = restoreCombinedBackup(backups.file(name), catalogues);
        ASSERT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
        EXPECT_EQ(fs::status(toPath(programDir.file("catalogues/Tagebuch.sorvx"))).permissions(),
                  fs::perms(0600));
    }
}

#endif

}  // namespace
}  // namespace sorvinex
