// The backup file: its byte layout, the writer, and a restore that no hostile file can
// misuse.
#include "core/backup/backup_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/backup/backup_io.h"
#include "core/backup/backup_restore.h"
#include "core/catalogue/catalogue_names.h"
#include "core/config/options_store.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "support/catalogue_names.h"
#include "support/sandbox.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Checks the combined backup from both ends: backups written from a sandbox folder are compared
// byte by byte, and hand-made ones are restored and the folder compared afterwards. An entry is a
// 2-byte name length, the name, an 8-byte size and the content, both numbers little-endian, with
// nothing before the first entry or after the last. Tests of the file work call
// writeCombinedBackup and restoreCombinedBackup directly; tests of what the user sees go through
// StartRestore and read the recorded dialogs. The name rules are checked for both systems on
// whichever host runs the tests. The fixture points the global OptPfadDatenbank at its catalogue
// folder before each test, and StartRestore relies on that.
std::string entry(const std::string& name, const std::string& content) {
    return encodeEntryHeader(name, static_cast<std::int64_t>(content.size())) + content;
}

// Binary mode keeps \r\n as it is on Windows. A file that cannot be opened reads as an empty
// string, so a comparison with "" does not prove that the file exists.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names and contents of every entry in a folder (links and folders marked).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keyed by name, since directory_iterator promises no order; two snapshots can then be
    // compared directly.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = fromPath(e.path().filename());
        // Links come first: is_directory and readAll both follow a link, so a link to a file would
        // otherwise show up as a plain file with the content of its target.
        if (e.is_symlink())
            out[name] = "<link>";
        else if (e.is_directory())
            out[name] = "<folder>";
        else
            out[name] = readAll(e.path());
    }
    return out;
}

class BackupFile : public test::SandboxTest {
protected:
    const TempDir& dir = programDir;  // the sandbox's program folder
    std::string kat;

    // The catalogue folder lies inside the program folder. Backups and other test files are
    // written next to it, so a snapshot of kat holds nothing but what a test or a restore put
    // there.
    void SetUp() override {
        kat = dir.file("kat");
        fs::create_directories(toPath(kat));
        OptPfadDatenbank = kat;
    }

    // Repeated calls overwrite the same b.svbak, so a test can change the folder and compare
    // again. The check is an EXPECT because the ASSERT macros return void and do not compile in a
    // function that returns a string.
    std::string backupOf(const std::string& folder) {
        const std::string file = dir.file("b.svbak");
        const BackupReport r = writeCombinedBackup(folder, file);
        EXPECT_TRUE(r.ok) << r.problem;
        return dir.read("b.svbak");
    }
};

TEST_F(BackupFile, LayoutOfTheExamples) {
    // No catalogues: a file of length 0.
    EXPECT_EQ(backupOf(kat), "");
    // The comparison above sees content only; this proves that a backup of no catalogues still
    // makes a file.
    EXPECT_TRUE(fs::exists(dir.path() / "b.svbak"));

    // A catalogue of 0 bytes: 10 + name length bytes.
    dir.write("kat/leer.sorvx", "");
    // 2 + 10 + 8 = 20 bytes: 0x0a is the length of "leer.sorvx", and eight zero bytes are the
    // size. The explicit counts in the string constructors are needed because a literal would
    // otherwise end at its first zero byte.
    EXPECT_EQ(backupOf(kat), std::string("\x0a\x00", 2) + "leer.sorvx" + std::string(8, '\0'));

    // The Ü takes two bytes: name length 16.
    fs::remove(dir.path() / "kat" / "leer.sorvx");
    dir.write("kat/Übersicht.sorvx", "abc");
    // "bersicht.sorvx" is 14 bytes and the Ü two, which makes 16 or 0x10. With the 3 content bytes
    // the file is 2 + 16 + 8 + 3 = 29 bytes long.
    EXPECT_EQ(backupOf(kat), std::string("\x10\x00", 2) + "Übersicht.sorvx" +
                                 std::string("\x03\0\0\0\0\0\0\0", 8) + "abc");
}

// Covers text, an empty catalogue, binary bytes with a zero among them, an upper-case extension
// and non-ASCII names in one backup.
TEST_F(BackupFile, RoundTripOfSeveralCatalogues) {
    std::string big;
    // Goes on until the text is at least three blocks and 17 bytes long, so its copy cannot fit
    // into a single block.
    for (int i = 0; big.size() < 3 * backupio::kBlockSize + 17; ++i)
        big += "[D] Ordner\\Datei " + std::to_string(i) + ".jpg\r\n";
    const std::map<std::string, std::string> catalogues = {
        {"Fotos.sorvx", "[Drive] E: FOTOS\r\n[Root] E:\\\r\n\r\n[D] a.jpg\r\n"},
        {"leer.sorvx", ""},
        {"Übersicht.SORVX", std::string("bin\0\xff\r\n", 7)},
        {"groß.sorvx", big},
    };
    for (const auto& [name, content] : catalogues)
        dir.write("kat/" + name, content);
    // A file that is no catalogue must not enter the backup at all. Had it been packed, the
    // restore would either write it, which breaks the snapshot, or list it in skipped, which has
    // to be empty.
    dir.write("kat/notiz.txt", "not a catalogue");
    const std::string file = dir.file("b.svbak");
    ASSERT_TRUE(writeCombinedBackup(kat, file).ok);

    const std::string target = dir.file("neu");
    fs::create_directories(toPath(target));
    const RestoreReport r = restoreCombinedBackup(file, target);
    EXPECT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(snapshot(toPath(target)), catalogues);
}

// "new" is far shorter than the content it replaces, so a restore that wrote over the old file
// without dropping its tail would leave remains of it. andere.sorvx is not in the backup and has
// to survive.
TEST_F(BackupFile, RestoreReplacesALongerCatalogueCompletelyAndKeepsOthers) {
    dir.write("kat/a.sorvx", "a much longer old content");
    dir.write("kat/andere.sorvx", "other");
    dir.write("x.svbak", entry("a.sorvx", "new"));
    const RestoreReport r = restoreCombinedBackup(dir.file("x.svbak"), kat);
    EXPECT_EQ(r.outcome, RestoreReport::Outcome::Completed);
    // The extra parentheses around the map keep the commas of its template arguments and braces
    // from being taken as separators between macro arguments.
    EXPECT_EQ(snapshot(toPath(kat)),
              (std::map<std::string, std::string>{{"a.sorvx", "new"}, {"andere.sorvx", "other"}}));
}

// The renames of a restore reach the disk with one flush of the folder, after the last one;
// what is no catalogue is not among them.
TEST_F(BackupFile, RestoreFlushesTheFolderOnceWithEveryCatalogueInPlace) {
    const std::string file =
        dir.write("x.svbak", entry("a.sorvx", "1") + entry("b.sorvx", "2") + entry("c.txt", "3"));
    std::vector<std::map<std::string, std::string>> flushed;
    // The observer photographs the folder at the moment of the flush. A flush before the last
    // rename would record a map that lacks a catalogue, and a second flush would add a second map;
    // either breaks the comparison with a vector of one map.
    setFolderSyncObserver(
        [&](const std::string& folder) { flushed.push_back(snapshot(toPath(folder))); });
    const RestoreReport r = restoreCombinedBackup(file, kat);
    // The observer holds a reference to the local vector, so it is taken out before the test can
    // end.
    setFolderSyncObserver(nullptr);
    EXPECT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
    EXPECT_EQ(
        flushed,
        (std::vector<std::map<std::string, std::string>>{{{"a.sorvx", "1"}, {"b.sorvx", "2"}}}));
}

#ifdef __linux__
// The iterator over /proc/self/fd has a descriptor of its own open while it counts. It is part of
// each result, so the numbers are good for comparing two calls, not as an absolute count.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}
#endif

// More catalogues than a restore holds open at once, half of them over older ones: when the
// folder is flushed every one has its name and its new content, and afterwards no file of
// the restore, new or replaced, is still open.
TEST_F(BackupFile, RestoreInBatchesFlushesTheFolderAfterTheLastAndKeepsNothingOpen) {
    constexpr int kCatalogues = 130;
    std::string backup;
    std::map<std::string, std::string> restored;
    for (int i = 0; i < kCatalogues; ++i) {
        const std::string name = "A" + std::to_string(i) + ".sorvx";
        // The 65 even numbers get an older file with longer content, the 65 odd ones are new
        // names, so replacing and creating are mixed throughout the run.
        if (i % 2 == 0)
            dir.write("kat/" + name, "an older and longer catalogue " + std::to_string(i));
        restored[name] = "neu " + std::to_string(i);
        backup += entry(name, restored[name]);
    }
    const std::string file = dir.write("x.svbak", backup);
#ifdef __linux__
    // Counted just before the restore; a file left open by it, new or replaced, makes the later
    // count larger.
    const std::size_t openBefore = openDescriptors();
#endif
    std::vector<std::map<std::string, std::string>> flushed;
    setFolderSyncObserver(
        [&](const std::string& folder) { flushed.push_back(snapshot(toPath(folder))); });
    const RestoreReport r = restoreCombinedBackup(file, kat);
    // Removed before the first ASSERT, which would leave the test and with it the vector the
    // observer refers to.
    setFolderSyncObserver(nullptr);
    ASSERT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
    EXPECT_EQ(r.restored.size(), std::size_t{kCatalogues});
    // One map in the vector stands for one flush, with all 130 catalogues already under their
    // names and holding their new content.
    const std::vector<std::map<std::string, std::string>> once{restored};
    EXPECT_EQ(flushed, once);
#ifdef __linux__
    EXPECT_EQ(openDescriptors(), openBefore);
#endif
}

// The size goes into the entry header ahead of the content, so a source that turns out shorter
// would shift everything behind it. The copy therefore has to fail instead of ending early.
TEST_F(BackupFile, CopyFailsWhenTheSourceShrankAfterItsSizeWasTaken) {
    const std::string src = dir.write("kat/a.sorvx", std::string(100000, 'x'));
    backupio::InFile in;
    std::string why;
    ASSERT_TRUE(in.open(src, why));
    // The file is cut behind the back of the open reader. in.size() must still give the 100000
    // bytes found at opening; the copy then meets the end of the source after 10 bytes and reports
    // that through shortRead.
    fs::resize_file(toPath(src), 10);
    backupio::OutFile out;
    ASSERT_TRUE(out.create(dir.file("out"), why));
    bool shortRead = false;
    EXPECT_FALSE(out.copyFrom(in, in.size(), shortRead, why));
    EXPECT_TRUE(shortRead);
}

// Two failures at different moments: one before anything can be written, one in the middle of the
// content.
TEST_F(BackupFile, FailedBackupKeepsTheEarlierFileOfThatNameAndLeavesNoTemporaryFile) {
    dir.write("kat/a.sorvx", "x");
    const std::string file = dir.write("out/b.svbak", "earlier backup");
    // The backup folder vanishes as a folder: the temporary file cannot be made.
    const BackupReport r = writeCombinedBackup(kat, dir.file("gone/b.svbak"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.problem.find("konnte nicht angelegt werden"), std::string::npos);
#ifndef _WIN32
    // A write that fails half-way (file size limit, effective for root too).
    dir.write("kat/gross.sorvx", std::string(3 << 20, 'g'));
    // The limit lives only inside this lambda, so the 3 MiB catalogue is written before it applies
    // and the checks run after it is gone. The backup breaks off at 1 MiB.
    const BackupReport cut = [&] {
        const test::FileSizeLimit limit(1 << 20);
        return writeCombinedBackup(kat, file);
    }();
    EXPECT_FALSE(cut.ok);
    // The folder must hold the earlier backup and nothing else: a half-written target would change
    // its content, and a temporary file left behind would appear as a second name.
    EXPECT_EQ(snapshot(dir.path() / "out"),
              (std::map<std::string, std::string>{{"b.svbak", "earlier backup"}}));
#endif
}

// ---- hostile containers -------------------------------------------------------------

struct HostileCase {
    const char* label;
    std::string bytes;        // placed between a good first and a good last entry
    bool damaged;             // the restore stops here (else the entry is skipped)
    std::string messagePart;  // in the message shown when the entry is not restored
    // The file the entry becomes where it is a catalogue name: on POSIX more than on
    // Windows.
    std::string restoredAs = {};
    // Matters only where restoredAs is set. Both such cases, the colon and the device name, keep
    // the default: they are restored under POSIX rules and skipped under Windows rules.
    bool windowsRefuses = true;
};

std::vector<HostileCase> hostileCases() {
    const std::string content = "EVIL";
    return {
        {"dotdot", entry("..", content), false, "Nicht wiederhergestellt"},
        {"dotdotpath", entry("../aus.sorvx", content), false, "Nicht wiederhergestellt"},
        {"slash", entry("a/b.sorvx", content), false, "a/b.sorvx"},
        {"backslash", entry("a\\b.sorvx", content), false, "„a\\b.sorvx“"},
        {"colon", entry("C:x.sorvx", content), false, "C:x.sorvx", "C:x.sorvx"},
        {"empty", entry("", content), false, "Nicht wiederhergestellt"},
        {"nul", entry(std::string("a\0b.sorvx", 9), content), false, "a?b.sorvx"},
        {"control", entry("a\x1b.sorvx", content), false, "„a?.sorvx“"},
        {"delete", entry("a\x7f.sorvx", content), false, "„a?.sorvx“"},
        {"badutf8", entry("\xff\xfe.sorvx", content), false, "„??.sorvx“"},
        {"overlong", entry("\xc0\xaf.sorvx", content), false, "„??.sorvx“"},
        {"onlyextension", entry(".sorvx", content), false, "„.sorvx“"},
        {"toolong", entry(std::string(250, 'n') + ".sorvx", content), false,
         "Nicht wiederhergestellt"},
        {"notsorvx", entry("autostart.sh", content), false, "„autostart.sh“"},
        {"blankafterextension", entry("a.sorvx ", content), false, "„a.sorvx “"},
        {"device", entry("lpt1.sorvx", content), false, "„lpt1.sorvx“", "lpt1.sorvx"},
        {"negative", encodeEntryHeader("neg.sorvx", -1), true, "Eintrag 2 („neg.sorvx“)"},
        {"pastend", encodeEntryHeader("weit.sorvx", 1000) + "kurz", true, "Eintrag 2"},
        {"namepastend", std::string("\xff\x7f", 2) + "abc", true, "Namenslänge"},
        {"huge", encodeEntryHeader("riesig.sorvx", std::int64_t{1} << 62), true, "Eintrag 2"},
        {"trailingbyte", "X", true,
         "Eintrag 2: nach dem letzten vollständigen Eintrag folgt nur noch 1 Byte."},
        {"sizecut", std::string("\x05\x00", 2) + "x.sor" + std::string("\x01\x00", 2), true,
         "Größenangabe"},
    };
}

class HostileContainer : public BackupFile, public ::testing::WithParamInterface<HostileCase> {};

// Runs the whole path the user takes, dialogs included. One good catalogue lies in the folder
// beforehand, and aus.sorvx lies one level above it, exactly where the name "../aus.sorvx" would
// lead.
TEST_P(HostileContainer, GivesItsMessageAndTouchesNothingElse) {
    const HostileCase& c = GetParam();
    dir.write("kat/bleibt.sorvx", "untouched");
    dir.write("aus.sorvx", "outside");
    // Nothing follows a damaged entry, because further bytes would change the damage: behind a
    // lone "X" they would complete the name length and no longer be a trailing byte.
    const std::string bytes = entry("erst.sorvx", "first") + c.bytes +
                              (c.damaged ? std::string() : entry("danach.sorvx", "last"));
    const std::string file = dir.write("h.svbak", bytes);

    EXPECT_TRUE(StartRestore(file));

    // The entry before the faulty one is expected in either case: damage stops the restore but
    // does not undo what is already in place.
    std::map<std::string, std::string> expected = {{"bleibt.sorvx", "untouched"},
                                                   {"erst.sorvx", "first"}};
    if (!c.damaged)
        expected["danach.sorvx"] = "last";
    // True only if the case names a file and the rules of the running system let it through; this
    // decides both the expected folder and the expected message.
    const bool restored = !c.restoredAs.empty() && !(kWindowsNameRules && c.windowsRefuses);
    if (restored)
        expected[c.restoredAs] = "EVIL";
    EXPECT_EQ(snapshot(toPath(kat)), expected);
    EXPECT_EQ(dir.read("aus.sorvx"), "outside");
    // One dialog for the whole restore, not one per entry.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const auto& shown = dialogs.calls[0];
    if (c.damaged) {
        EXPECT_EQ(shown.kind, "messageBox");
        EXPECT_EQ(shown.icon, static_cast<int>(MessageIcon::Error));
    } else {
        EXPECT_EQ(shown.headline, "Wiederherstellung abgeschlossen");
    }
    // A restored entry leaves nothing to report, so the text must be the success sentence alone.
    // Otherwise the text only has to contain the part that belongs to the case.
    if (restored)
        EXPECT_EQ(shown.text, "Die Dateien wurden erfolgreich wiederhergestellt.");
    else
        EXPECT_NE(shown.text.find(c.messagePart), std::string::npos) << shown.text;
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostileContainer, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
// Two links stand where catalogues would go: one to an existing file, whose content must stay, and
// one to a missing file, which a write through the link would create. Both must remain links, so
// the entries are refused rather than renamed over them, while ok.sorvx behind them is still
// restored.
TEST_F(BackupFile, NeverWritesThroughALinkAtTheTarget) {
    dir.write("geheim.txt", "secret");
    fs::create_symlink(dir.path() / "geheim.txt", dir.path() / "kat" / "ziel.sorvx");
    fs::create_symlink(dir.path() / "fehlt.txt", dir.path() / "kat" / "lose.sorvx");
    const std::string file =
        dir.write("h.svbak", entry("ziel.sorvx", "EVIL") + entry("lose.sorvx", "EVIL") +
                                 entry("ok.sorvx", "ok"));
    EXPECT_TRUE(StartRestore(file));
    EXPECT_EQ(dir.read("geheim.txt"), "secret");
    EXPECT_FALSE(fs::exists(dir.path() / "fehlt.txt"));
    EXPECT_EQ(snapshot(toPath(kat)),
              (std::map<std::string, std::string>{
                  {"lose.sorvx", "<link>"}, {"ok.sorvx", "ok"}, {"ziel.sorvx", "<link>"}}));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].text.find("ziel.sorvx"), std::string::npos);
}
#endif

// A file of length 0 is the valid backup of a folder without catalogues, so it counts as a success
// with nothing to restore. A missing file gives false and no dialog.
TEST_F(BackupFile, MissingBackupFileDoesNothingAndEmptyOneStillReportsSuccess) {
    EXPECT_FALSE(StartRestore(dir.file("fehlt.svbak")));
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(StartRestore(dir.write("leer.svbak", "")));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "Die Dateien wurden erfolgreich wiederhergestellt.");
    EXPECT_TRUE(snapshot(toPath(kat)).empty());
}

// The result is true although nothing was restored: the user has been told by a message box. The
// missing folder must not be created on the way.
TEST_F(BackupFile, MissingCatalogueFolderEndsTheRestoreWithAMessage) {
    OptPfadDatenbank = dir.file("fehlt");
    EXPECT_TRUE(StartRestore(dir.write("x.svbak", entry("a.sorvx", "a"))));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
    EXPECT_FALSE(fs::exists(dir.path() / "fehlt"));
}

// ---- name rules ---------------------------------------------------------------------

struct NameCase {
    std::string name;
    bool posix;
    bool windows;
};

class RestorableName : public ::testing::TestWithParam<NameCase> {};

// The restore writes catalogues only, and only names rename takes on the system, as text a
// terminal shows as it is.
TEST_P(RestorableName, FollowsThePlatformRules) {
    // The second argument picks the rules, so both sets are checked on any host. The test asks
    // only whether there is a problem, not which one.
    EXPECT_EQ(restorableNameProblem(GetParam().name, false) == NameProblem::None, GetParam().posix);
    EXPECT_EQ(restorableNameProblem(GetParam().name, true) == NameProblem::None,
              GetParam().windows);
}

// The length limit is 255 bytes on POSIX and 255 UTF-16 units on Windows, extension included. 249
// + 6 = 255 passes and 250 + 6 does not. 125 times "ä" is 250 + 6 = 256 bytes but only 131 units,
// so only Windows takes it. An emoji is 4 bytes or 2 units: 124 of them with "x.sorvx" make 248 +
// 7 = 255 units, 125 with ".sorvx" make 256. Device names count in any case and with a blank
// before the extension, but COM10 and CONSOLE are ordinary names.
INSTANTIATE_TEST_SUITE_P(Names, RestorableName,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"Fotos.sorvx", true, true},
                             {"Übersicht.SORVX", true, true},
                             {"a b (2).Sorvx", true, true},
                             {"notiz.txt", false, false},
                             {".bashrc", false, false},
                             {"x.sorvx.txt", false, false},
                             {"Ende.sorvx ", false, false},
                             {"Ende.sorvx.", false, false},
                             {".sorvx", false, false},
                             {"..sorvx", false, false},
                             {"...sorvx", false, false},
                             {"....sorvx", true, true},
                             {"Ende..sorvx", true, true},
                             {std::string(249, 'x') + ".sorvx", true, true},
                             {std::string(250, 'x') + ".sorvx", false, false},
                             {test::repeated("ä", 125) + ".sorvx", false, true},
                             {test::repeated("😀", 124) + "x.sorvx", false, true},
                             {test::repeated("😀", 125) + ".sorvx", false, false},
                             {"", false, false},
                             {".", false, false},
                             {"..", false, false},
                             {"a/b.sorvx", false, false},
                             {"a\\b.sorvx", false, false},
                             {std::string("a\0b.sorvx", 9), false, false},
                             {"CON.sorvx", true, false},
                             {"con .sorvx", true, false},
                             {"Lpt9.sorvx", true, false},
                             {"COM\xc2\xb9.sorvx", true, false},
                             {"CONOUT$.sorvx", true, false},
                             {"COM10.sorvx", true, true},
                             {"CONSOLE.sorvx", true, true},
                             {"a<b.sorvx", true, false},
                             {"was?.sorvx", true, false},
                             {"a\"b.sorvx", true, false},
                             {"a|b.sorvx", true, false},
                             {"a*.sorvx", true, false},
                             {"C:x.sorvx", true, false},
                             {"tab\t.sorvx", false, false},
                             {"a\n.sorvx", false, false},
                             {"\x1b[31mrot.sorvx", false, false},
                             {"a\x7f.sorvx", false, false},
                             {"a\xc2\x85.sorvx", true, true},
                             {"\xed\xa0\x80.sorvx", false, false},
                             {"\xc0\xaf.sorvx", false, false},
                             {"\xff\xfe.sorvx", false, false},
                         }));

// The names of the shared table come back from a backup where rename takes them and they
// are text without control characters, on either system; on this one a backup of such
// catalogues gives every one of them back, and skips the others by name.
TEST_F(BackupFile, EveryNameRenameTakesAsPlainTextComesBackFromABackup) {
    for (const test::CatalogueNameCase& c : test::catalogueNameTable()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(restorableNameProblem(c.name + ".sorvx", false) == NameProblem::None,
                  c.renamePosix && c.plainText);
        EXPECT_EQ(restorableNameProblem(c.name + ".sorvx", true) == NameProblem::None,
                  c.renameWindows && c.plainText);
    }

    std::map<std::string, std::string> made, restorable;
    for (const test::CatalogueNameCase& c : test::catalogueNameTable()) {
        // The verdict for the running system; it decides what may come back from the backup.
        const bool renamed = kWindowsNameRules ? c.renameWindows : c.renamePosix;
        // Windows would open a device for some names the read-in takes; Wine keeps names as
        // UTF-8 on a host file system that allows 255 bytes.
        if (!(renamed || (c.readIn && !kWindowsNameRules)) ||
            (kWindowsNameRules && c.name.size() + 6 > 255))
            continue;
        const std::string file = c.name + ".sorvx";
        {
            // The inner block closes the stream, so the label is on disk before the file is looked
            // for and backed up.
            std::ofstream out(toPath(kat) / test::utf8Path(file), std::ios::binary);
            out << c.label;
        }
        std::error_code ec;
        // The file system may refuse a name. That is acceptable only for a name rename does not
        // take either; the error code keeps exists from throwing in such a case.
        if (!fs::exists(toPath(kat) / test::utf8Path(file), ec)) {
            EXPECT_FALSE(renamed) << c.label << ": rename takes a name the system cannot hold";
            continue;
        }
        // made holds what really exists in the folder, restorable the part of it that must return.
        // Names only the read-in takes are in the first map but not in the second.
        made[file] = c.label;
        if (renamed && c.plainText)
            restorable[file] = c.label;
    }
    const std::string backup = dir.file("namen.svbak");
    ASSERT_TRUE(writeCombinedBackup(kat, backup).ok);
    const std::string target = dir.file("neu");
    fs::create_directories(toPath(target));
    const RestoreReport r = restoreCombinedBackup(backup, target);
    EXPECT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
    EXPECT_EQ(snapshot(toPath(target)), restorable);
    // Each catalogue made is either back in the target or counted as skipped; one lost while
    // writing the backup would make this number too small.
    EXPECT_EQ(r.skipped.size(), made.size() - restorable.size());
}

// ---- the reader on its own ----------------------------------------------------------

TEST(ContainerReader, AllocatesNothingAnEntryDoesNotHold) {
    // A name length of 65535 with two bytes behind it: refused before reading the name.
    const std::string bytes = std::string("\xff\xff", 2) + "ab";
    MemorySource src(bytes);
    ContainerReader reader(src);
    EntryHeader h;
    std::string problem;
    EXPECT_EQ(reader.next(h, problem), ReadStatus::Damaged);
    EXPECT_TRUE(h.name.empty());
    // Of the 4 bytes only the 2 of the length are consumed. The reader has to compare the length
    // with what remains before it reserves or reads a name.
    EXPECT_EQ(src.remaining(), 2u);
}

}  // namespace
}  // namespace sorvinex
