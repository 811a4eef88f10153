// The daily automatic backup, its rotation, and the copies of options.ini.
#include "core/backup/auto_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/backup/options_rotation.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "support/file_rights.h"
#include "support/sandbox.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/util/atomic_file.h"
#include "support/file_size_limit.h"
#include "support/loop_medium.h"
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The clock that the fixture installs, so file names and recorded days can be compared as fixed
// text. It lies after the 2020 dates of `stamped`, which makes a backup written under it the
// newest in the rotation.
platform::LocalTime fixedNow() {
    return {2026, 12, 13, 12, 0, 0};
}
// The name an automatic backup gets at `fixedNow`: 2026-12-13, 12:00 becomes `2026-12-13_12-00`.
// The seconds do not appear in it. Change the two together.
const char* const kNewName = "Sorvinex-AutoBackup - 2026-12-13_12-00.svbak";

// Name of an older automatic backup, where `i` is the day of January 2020: `stamped(3)` ends in
// `2020-01-03_10-00.svbak`. The day is padded to two digits, so the order of the names is also the
// order of age. Keep `i` within 1 to 31.
std::string stamped(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Sorvinex-AutoBackup - 2020-01-%02d_10-00.svbak", i);
    return buf;
}

// The day as the backup clock tells it.
std::string today() {
    // Under the fixture's clock this is "2026-12-13", whatever the date of the machine.
    return formatDateTime(backupClockNow(), "yyyy-mm-dd");
}

// Sorted, because a directory iterator promises no order and the callers compare whole lists. The
// callers are built on non-Windows systems alone, hence `maybe_unused`.
[[maybe_unused]] std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(fromPath(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

// Takes a full path, for files on a mounted disk outside the sandbox's program folder. A file that
// cannot be opened reads as an empty string.
[[maybe_unused]] std::string readBytes(const std::string& path) {
    std::ifstream in(toPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture with a catalogue folder `kat` that holds one small catalogue, an existing backup folder
// `auto`, the options pointing at both, and a fixed clock. Tests derive their situation by
// changing the global options or the folders afterwards.
class AutoBackup : public test::SandboxTest {
protected:
    const TempDir& dir = programDir;  // the sandbox's program folder
    std::string backups;

    void SetUp() override {
        // What the daily trigger remembers about its last attempt outlives a test. Left over from
        // an earlier one in the same process, it could make a due backup count as already tried.
        resetDailyAutoBackupState();
        setBackupClock(&fixedNow);
        fs::create_directories(dir.path() / "kat");
        backups = dir.file("auto");
        fs::create_directories(toPath(backups));
        OptPfadDatenbank = dir.file("kat");
        OptAutoBackupPath = backups;
        OptAutoBackup = true;
        // The content is 9 bytes long; the length in the entry header that `Rotation` expects
        // depends on it.
        dir.write("kat/a.sorvx", "catalogue");
    }
    // Takes the test's clock and the trigger's memory away again, so that tests of other fixtures
    // in this process do not inherit them.
    void TearDown() override {
        setBackupClock(nullptr);
        resetDailyAutoBackupState();
    }
    // Files that are not the rotation's and must survive it.
    void writeBystanders() {
        // Three files that each miss the pattern in one way: free text in place of the date, the
        // prefix of a manual backup, and a further extension after a name that is otherwise
        // complete.
        dir.write("auto/Sorvinex-AutoBackup wichtig.svbak", "user");
        dir.write("auto/Sorvinex-Backup - 2020-01-01_10-00.svbak", "manual");
        dir.write("auto/Sorvinex-AutoBackup - 2020-01-01_10-00.svbak.bak", "other");
        // A folder whose name fits the pattern completely and is older than the other dates. Were
        // it counted by name alone, it would be the first to be deleted.
        fs::create_directories(dir.path() / "auto" /
                               "Sorvinex-AutoBackup - 2000-01-01_00-00.svbak");
    }
    // Counts in the fixture's own folder `backups`, even when a test has pointed
    // `OptAutoBackupPath` elsewhere.
    std::size_t rotationCount() const { return listAutoBackups(backups).size(); }
};

struct NameCase {
    std::string name;
    // Whether the name belongs to the rotation, which also means that the rotation may delete the
    // file.
    bool rotated;
};
class AutoBackupName : public ::testing::TestWithParam<NameCase> {};
// Letter case does not matter, but the pattern must cover the whole name. The refused names differ
// from a valid one by little, such as a letter or a third digit in the minutes, a blank for the
// underscore, or an ending after `.svbak`. A looser match would put a user's own files up for
// deletion.
TEST_P(AutoBackupName, OnlyTheWholePatternWithDigits) {
    EXPECT_EQ(isAutoBackupName(GetParam().name), GetParam().rotated);
}
INSTANTIATE_TEST_SUITE_P(Names, AutoBackupName,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"Sorvinex-AutoBackup - 2024-03-05_08-15.svbak", true},
                             {"sorvinex-autobackup - 2024-03-05_08-15.SVBAK", true},
                             {"Sorvinex-AutoBackup wichtig.svbak", false},
                             {"Sorvinex-AutoBackup - 2024-03-05_08-1x.svbak", false},
                             {"Sorvinex-AutoBackup - 2024-03-05 08-15.svbak", false},
                             {"Sorvinex-AutoBackup - 2024-03-05_08-15.svbak.tmp", false},
                             {"Sorvinex-AutoBackup - 2024-03-05_08-15.svbak.0123456789abcdef.tmp",
                              false},
                             {"Sorvinex-Backup - 2024-03-05_08-15.svbak", false},
                             {"Sorvinex-AutoBackup - 2024-03-05_08-155.svbak", false},
                         }));

// Hours run to 24 and each part is padded, so 14:07 becomes `14-07` and 8:15 becomes `08-15`.
// Without seconds, two backups of one kind in the same minute get the same name.
TEST_F(AutoBackup, FileNamesOfBothKinds) {
    EXPECT_EQ(autoBackupFileName("b", {2024, 3, 5, 8, 15, 0}),
              joinPath("b", "Sorvinex-AutoBackup - 2024-03-05_08-15.svbak"));
    EXPECT_EQ(manualBackupFileName("b", {2024, 3, 5, 14, 7, 0}),
              joinPath("b", "Sorvinex-Backup - 2024-03-05_14-07.svbak"));
}

// With a maximum above 0, `remaining` is the smaller of `max` and `present + 1`: 14 present and 3
// allowed leave 3, while 2 present and 5 allowed leave 3 as well. A maximum of 0 sets no limit, so
// 7 present become 8.
struct RotationCase {
    const char* label;
    int max;
    int present;
    std::size_t remaining;  // automatic backups after the new one
};
class Rotation : public AutoBackup, public ::testing::WithParamInterface<RotationCase> {};

// Fills the folder with `present` old backups and the bystanders, makes one real backup, and then
// checks which files the rotation left and what the new one contains.
TEST_P(Rotation, KeepsTheNewestAndNothingOutsideThePattern) {
    const RotationCase& c = GetParam();
    OptMaxBackups = c.max;
    writeBystanders();
    for (int i = 1; i <= c.present; ++i)
        dir.write("auto/" + stamped(i), "old " + std::to_string(i));

    EXPECT_EQ(PerformAutoBackup(), AutoBackupOutcome::Written);

    // The list runs from oldest to newest. Without the new backup it holds `kept.size() - 1` old
    // ones, which must be the last days written. With 14 present and 3 kept, `k` = 0 gives 14 - 2
    // + 0 + 1 = 13 and `k` = 1 gives 14, so days 13 and 14 survive.
    const std::vector<std::string> kept = listAutoBackups(backups);
    // Has to stop the test on a mismatch, since `kept.back()` on an empty list would be undefined.
    ASSERT_EQ(kept.size(), c.remaining);
    EXPECT_EQ(kept.back(), joinPath(backups, kNewName));
    // The survivors are the newest of the old ones.
    for (std::size_t k = 0; k + 1 < kept.size(); ++k)
        EXPECT_EQ(
            kept[k],
            joinPath(backups, stamped(static_cast<int>(c.present - (kept.size() - 1) + k + 1))));
    EXPECT_EQ(dir.read("auto/Sorvinex-AutoBackup wichtig.svbak"), "user");
    EXPECT_EQ(dir.read("auto/Sorvinex-Backup - 2020-01-01_10-00.svbak"), "manual");
    EXPECT_EQ(dir.read("auto/Sorvinex-AutoBackup - 2020-01-01_10-00.svbak.bak"), "other");
    EXPECT_TRUE(
        fs::is_directory(dir.path() / "auto" / "Sorvinex-AutoBackup - 2000-01-01_00-00.svbak"));
    // A backup is a plain sequence of entries, each a header with the name and byte count followed
    // by the raw bytes. With a single catalogue of 9 bytes there is nothing before or after that
    // one entry.
    EXPECT_EQ(dir.read(std::string("auto/") + kNewName),
              encodeEntryHeader("a.sorvx", 9) + "catalogue");
    EXPECT_TRUE(dialogs.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Rotation,
                         ::testing::ValuesIn(std::vector<RotationCase>{
                             {"FiveWithFivePresent", 5, 5, 5},
                             {"One", 1, 3, 1},
                             {"LoweredFrom14To3", 3, 14, 3},
                             {"ZeroDeletesNothing", 0, 7, 8},
                             {"FewerThanTheMaximum", 5, 2, 3},
                         }),
                         [](const auto& info) { return std::string(info.param.label); });

// An empty catalogue folder is a success, not a failure. As the container has no header of its
// own, the result is a file of 0 bytes.
TEST_F(AutoBackup, EmptyCatalogueFolderGivesAnEmptyBackup) {
    fs::remove(dir.path() / "kat" / "a.sorvx");
    EXPECT_EQ(PerformAutoBackup(), AutoBackupOutcome::Written);
    EXPECT_EQ(fs::file_size(toPath(joinPath(backups, kNewName))), 0u);
}

// ---- a catalogue folder that cannot be backed up ------------------------------------

struct FolderCase {
    // Names the test case, and the test also compares it to recognise the case that depends on
    // file rights.
    const char* label;
    // A plain function pointer, so the lambdas in the list cannot capture anything; what they need
    // comes through `kat`.
    void (*spoil)(const fs::path& kat);  // what happens to the catalogue folder
    bool fails;                          // else an empty backup is written
    const char* messagePart;             // after the folder's path in the message
};

// Built in a function because the list contains an `#ifndef`, and a preprocessor directive among
// the arguments of a macro such as `INSTANTIATE_TEST_SUITE_P` is undefined behaviour.
std::vector<FolderCase> folderCases() {
    return {
        {"Missing", [](const fs::path& kat) { fs::remove_all(kat); }, true,
         "\r\nwurde nicht gefunden. Ist das Laufwerk angeschlossen?\r\n\r\nEs wurde keine "
         "Sicherung erstellt."},
        {"Renamed", [](const fs::path& kat) { fs::rename(kat, kat.string() + " alt"); }, true,
         "\r\nwurde nicht gefunden."},
        {"AFileInItsPlace",
         [](const fs::path& kat) {
             fs::remove_all(kat);
             std::ofstream(kat) << "x";
         },
         true, "\r\nwurde nicht gefunden."},
#ifndef _WIN32
        {"Mode000", [](const fs::path& kat) { fs::permissions(kat, fs::perms::none); }, true,
         "\r\nkonnte nicht gelesen werden:\r\nPermission denied\r\n\r\nEs wurde keine "
         "Sicherung erstellt."},
        {"CatalogueLinkIntoNothing",
         [](const fs::path& kat) { fs::create_symlink(kat / "weg", kat / "b.sorvx"); }, true,
         "/b.sorvx\r\nkonnte nicht gelesen werden:"},
        {"UnreadableCatalogue",
         [](const fs::path& kat) { fs::permissions(kat / "a.sorvx", fs::perms::none); }, true,
         "/a.sorvx\r\nkonnte nicht gelesen werden:"},
#endif
        // Readable and empty, like an empty mount point: an empty backup that pushes out
        // none of the three.
        {"Empty", [](const fs::path& kat) { fs::remove(kat / "a.sorvx"); }, false, ""},
    };
}

class UnreadableCatalogueFolder : public AutoBackup,
                                  public ::testing::WithParamInterface<FolderCase> {};

// Spoils the catalogue folder, runs an automatic and a manual backup, and compares the backup
// folder with its earlier state. A failure must be noticed before the rotation deletes anything,
// otherwise a disconnected drive would cost one old backup a day.
TEST_P(UnreadableCatalogueFolder, KeepsThreeEarlierBackupsByteForByte) {
    const FolderCase& c = GetParam();
    // Three allowed and three present: the rotation is full, so an ordinary new backup would push
    // out the oldest.
    OptMaxBackups = 3;
    // Maps each file name to its content. Comparing whole maps also reveals a missing file, a
    // changed one or a leftover temporary.
    std::map<std::string, std::string> before;
    for (int i = 1; i <= 3; ++i) {
        before[stamped(i)] = "old " + std::to_string(i);
        dir.write("auto/" + stamped(i), before[stamped(i)]);
    }
    // The manual backup gets a folder of its own, so it cannot blur the comparison of the
    // automatic one's folder.
    const std::string manual = dir.file("manuell");
    fs::create_directories(toPath(manual));
    OptManualBackupPath = manual;
    const fs::path kat = dir.path() / "kat";
    c.spoil(kat);

    // Declared outside the block because the results are checked after `rights` has ended; the
    // guard spans just the probe and the two backups.
    AutoBackupOutcome automatic;
    bool manualWritten;
    {
        const test::FileRightsApply rights;
        std::error_code ec;
        // If a folder without any permissions can still be opened, the `Mode000` case cannot
        // produce its failure and is skipped. In the other cases the outcome of the probe is
        // ignored.
        fs::directory_iterator probe(kat, ec);
        if (std::string(c.label) == "Mode000" && !ec)
            GTEST_SKIP() << "file rights do not apply to this process";
        automatic = PerformAutoBackup();
        manualWritten = StartBackup();
    }

    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(toPath(backups)))
        after[fromPath(e.path().filename())] = dir.read("auto/" + fromPath(e.path().filename()));
    if (c.fails) {
        EXPECT_EQ(automatic, AutoBackupOutcome::Failed);
        EXPECT_EQ(after, before);
        EXPECT_FALSE(manualWritten);
        // Not even a temporary or a partly written target may stay behind.
        EXPECT_TRUE(fs::is_empty(toPath(manual)));
        // A failed manual backup must not be recorded as the last one made.
        EXPECT_TRUE(OptDateManualBackup.empty());
        // The automatic and the manual backup each say which folder and why.
        ASSERT_EQ(dialogs.calls.size(), 2u);
        // The path is the configured one, which for a renamed folder no longer exists; it tells
        // the user what was looked for.
        for (const auto& call : dialogs.calls) {
            EXPECT_EQ(call.kind, "messageBox");
            EXPECT_NE(call.text.find(c.messagePart), std::string::npos) << call.text;
            EXPECT_NE(call.text.find(OptPfadDatenbank), std::string::npos) << call.text;
        }
    } else {
        EXPECT_EQ(automatic, AutoBackupOutcome::Written);
        // The new empty backup joins the three old ones, so four files remain although the maximum
        // is 3. Backups with content do not give way to an empty one.
        before[kNewName] = "";
        EXPECT_EQ(after, before);
        EXPECT_TRUE(manualWritten);
    }
    // Some cases have removed or renamed the folder. The error code takes up that failure, where
    // the overload without it would throw and fail the test.
    std::error_code ec;
    fs::permissions(kat, fs::perms::owner_all, ec);  // so that the sandbox can go
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableCatalogueFolder, ::testing::ValuesIn(folderCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// With the new one there are four backups for two places. The empty days 1 and 3 go, while day 2
// stays although it is older than day 3, because it has content. Going by age alone would have
// kept two empty files.
TEST_F(AutoBackup, EmptyBackupsMakeRoomOnlyAmongEmptyOnes) {
    OptMaxBackups = 2;
    dir.write("auto/" + stamped(1), "");
    dir.write("auto/" + stamped(2), "voll 2");
    dir.write("auto/" + stamped(3), "");
    fs::remove(dir.path() / "kat" / "a.sorvx");
    EXPECT_EQ(PerformAutoBackup(), AutoBackupOutcome::Written);
    EXPECT_EQ(listAutoBackups(backups), (std::vector<std::string>{joinPath(backups, stamped(2)),
                                                                  joinPath(backups, kNewName)}));
}

struct DayCase {
    const char* label;
    std::string stored;  // "today" stands for the current date
    bool runs;
};
class DailyTrigger : public AutoBackup, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DailyTrigger, RunsOncePerCalendarDay) {
    // The parameters are made before `SetUp` installs the clock, so the list cannot contain the
    // date itself and the word is replaced here.
    OptDateAutobackup = GetParam().stored == "today" ? today() : GetParam().stored;
    const DailyAutoBackup first = DailyAutoBackupIfDue();
    // The stored day counts as done if it is today, not if it is merely no earlier: 2999-12-31
    // runs as well, so a clock that was once wrong does not block backups for years. "13.12.2026"
    // is the clock's own day in another format and still runs.
    EXPECT_EQ(first, GetParam().runs ? DailyAutoBackup::Done : DailyAutoBackup::NotDue);
    // Later activations of the same day do nothing.
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    EXPECT_EQ(rotationCount(), GetParam().runs ? 1u : 0u);
    // Holds for both outcomes: a run replaces whatever was stored, including a future date, and
    // without a run today's date was there already.
    EXPECT_EQ(OptDateAutobackup, today());
    if (GetParam().runs) {
        EXPECT_EQ(IniFile(dir.file("options.ini")).readString("Backup", "LastBackup", ""), today());
    }
}

INSTANTIATE_TEST_SUITE_P(Days, DailyTrigger,
                         ::testing::ValuesIn(std::vector<DayCase>{
                             {"NeverBefore", "", true},
                             {"Yesterday", "2000-01-01", true},
                             {"InTheFuture", "2999-12-31", true},
                             {"OtherFormat", "13.12.2026", true},
                             {"Today", "today", false},
                         }),
                         [](const auto& info) { return std::string(info.param.label); });

// `Done` means that the day is settled, not that a backup exists. Both situations return it, but
// just the missing folder is reported.
TEST_F(AutoBackup, SwitchedOffOrMissingFolderStillRecordsTheDay) {
    OptAutoBackup = false;
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(OptDateAutobackup, today());
    EXPECT_TRUE(dialogs.calls.empty());

    // Opens the day again, which the first half of the test has just recorded.
    OptDateAutobackup.clear();
    OptAutoBackup = true;
    OptAutoBackupPath = dir.file("fehlt");
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
    EXPECT_EQ(dialogs.calls[0].text, "Backup-Ordner fehlt!");
    EXPECT_EQ(dialogs.calls[0].icon, static_cast<int>(MessageIcon::Error));
    // The missing backup folder is reported and not created.
    EXPECT_FALSE(fs::exists(dir.path() / "fehlt"));
}

// The day of the last automatic backup really made is recorded only when one was written:
// not when backups are off, the backup folder is missing or the backup failed, although
// the trigger's own day is recorded for the first two.
TEST_F(AutoBackup, OnlyAWrittenBackupRecordsItsDay) {
    // Differs from the clock's 2026-12-13, so an untouched value can be told from a newly recorded
    // one.
    const std::string earlier = "2026-12-01";
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool written;
    } cases[] = {
        {"switched off", [] { OptAutoBackup = false; }, false},
        {"backup folder missing", [&] { OptAutoBackupPath = dir.file("fehlt"); }, false},
        {"catalogue folder missing", [&] { OptPfadDatenbank = dir.file("fehlt"); }, false},
        {"written", [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the global options and the trigger's memory. Everything is put back
        // before `arrange` runs, otherwise one case would carry its missing folder into the next.
        resetDailyAutoBackupState();
        OptAutoBackup = true;
        OptAutoBackupPath = backups;
        OptPfadDatenbank = dir.file("kat");
        OptDateAutobackup.clear();
        OptDateAutobackupWritten = earlier;
        // The file starts with the same day as the variable, so the check below shows whether the
        // entry was left alone or rewritten.
        writeOptions("[Backup]\r\nLastAutoBackupWritten=" + earlier + "\r\n");
        c.arrange();
        // The return value would not separate the cases: it is `Done` for a written backup and
        // also when backups are off or the backup folder is missing. Hence the recorded day is
        // checked.
        DailyAutoBackupIfDue();
        const std::string day = c.written ? today() : earlier;
        EXPECT_EQ(OptDateAutobackupWritten, day);
        EXPECT_EQ(
            IniFile(dir.file("options.ini")).readString("Backup", "LastAutoBackupWritten", ""),
            day);
    }
}

// The clock of a program that stays open for days: 8:00 on day `day` of December 2026.
int clockDay = 1;
// Takes its day from `clockDay`, which tests advance to let days pass. The variable keeps its
// value after a test, so set it before installing this clock.
platform::LocalTime dayClock() {
    return {2026, 12, clockDay, 8, 0, 0};
}

// Walks through four days of one running program. After a failure the trigger rests for that day,
// unless the folders in the options change, which makes it due at once. The stored day and the
// messages shown follow rules of their own, so both are checked along the way.
TEST_F(AutoBackup, AfterAFailureTriesAgainOnALaterDayOrAtOnceWhenTheFoldersChange) {
    clockDay = 1;
    setBackupClock(&dayClock);
    const std::string kat = OptPfadDatenbank;
    // Counts the messages since the start of the test, so an unchanged number means that the last
    // step was silent.
    const auto messages = [&] { return dialogs.callsOf("messageBox").size(); };
    const auto missing = [&] { OptPfadDatenbank = dir.file("fehlt"); };

    missing();
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Failed);
    EXPECT_EQ(messages(), 1u);
    // Later activations of that day do nothing while the options stay as they are.
    EXPECT_FALSE(dailyAutoBackupDue());
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);

    // Another backup folder: tried at once; the same failure is not shown again that day.
    OptAutoBackupPath = dir.file("auto2");
    fs::create_directories(toPath(OptAutoBackupPath));
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Failed);
    EXPECT_EQ(messages(), 1u);
    // Another catalogue folder: tried at once, and it works.
    OptPfadDatenbank = kat;
    // The failure had left the day open, so this success is what records it, in the variable and
    // in options.ini.
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(listAutoBackups(OptAutoBackupPath).size(), 1u);
    EXPECT_EQ(OptDateAutobackup, "2026-12-01");
    EXPECT_EQ(IniFile(dir.file("options.ini")).readString("Backup", "LastBackup", ""),
              "2026-12-01");
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);

    // A new day fails again: its message is shown; the day after succeeds without any.
    clockDay = 2;
    // The catalogue folder is missing again. It is the same failure as on day 1, but the new day
    // allows one new message.
    missing();
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Failed);
    EXPECT_EQ(messages(), 2u);
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    clockDay = 3;
    OptPfadDatenbank = kat;
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(messages(), 2u);

    // A missing backup folder records the day; choosing one makes the backup at once.
    clockDay = 4;
    OptAutoBackupPath = dir.file("noch-nicht-da");
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(dialogs.calls.back().text, "Backup-Ordner fehlt!");
    EXPECT_EQ(OptDateAutobackup, "2026-12-04");
    EXPECT_FALSE(dailyAutoBackupDue());
    OptAutoBackupPath = backups;
    // Due again although `OptDateAutobackup` already holds this day: the changed backup folder
    // outweighs the recorded date.
    EXPECT_TRUE(dailyAutoBackupDue());
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    // One file, because the backups of days 1 and 3 went to `auto2`.
    EXPECT_EQ(listAutoBackups(backups).size(), 1u);
    // One message each for days 1 and 2, and one for the missing backup folder on day 4.
    EXPECT_EQ(messages(), 3u);
}

#ifndef _WIN32
// The rotation is full and the write is made to fail. The three old backups must survive, the user
// must see one message over three activations, and the day must not be recorded.
TEST_F(AutoBackup, FailureKeepsEveryOlderBackupReportsOnceAndLeavesTheDayOpen) {
    OptMaxBackups = 3;
    for (int i = 1; i <= 3; ++i)
        dir.write("auto/" + stamped(i), "old " + std::to_string(i));
    // 3 MiB, well above the limit of 1 MiB (`1 << 20`) set below for root, so the write breaks off
    // part way.
    dir.write("kat/gross.sorvx", std::string(3 << 20, 'g'));
    const std::vector<std::string> before = names(toPath(backups));
    // A read-only folder; for root, which may write anyway, a file size limit as well.
    fs::permissions(toPath(backups), fs::perms::owner_read | fs::perms::owner_exec);
    // Optional, so that it is set for root alone and can be lifted before the checks.
    std::optional<test::FileSizeLimit> limit;
    if (::geteuid() == 0)
        limit.emplace(1 << 20);

    std::vector<DailyAutoBackup> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(DailyAutoBackupIfDue());

    limit.reset();
    fs::permissions(toPath(backups), fs::perms::owner_all);

    EXPECT_EQ(runs, (std::vector<DailyAutoBackup>{DailyAutoBackup::Failed, DailyAutoBackup::NotDue,
                                                  DailyAutoBackup::NotDue}));
    // The same names as before also means that no temporary of the failed write is left.
    EXPECT_EQ(names(toPath(backups)), before);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(dir.read("auto/" + stamped(i)), "old " + std::to_string(i));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
    EXPECT_TRUE(OptDateAutobackup.empty());
    // The failure does not create an options file, so after a restart the day is still open.
    EXPECT_FALSE(fs::exists(dir.path() / "options.ini"));
}
#endif

#ifndef _WIN32
// A backup disk with room for exactly the configured number of backups: each day the
// write fails for lack of room, the oldest backup goes and the new one is written.
TEST_F(AutoBackup, AFullBackupDiskKeepsTheConfiguredNumberDayAfterDay) {
    // `media` is declared before `disk` and therefore outlives it; the folder with the mount point
    // must not go first.
    TempDir media;
    // `-m 0` reserves no blocks for root and `^has_journal` leaves out the journal. Both would
    // take room from the 4 MiB that the calculation below divides up.
    test::LoopMedium disk(media, "SVXFULL", test::LoopMedium::Fs::Ext4, {}, "4M",
                          "-m 0 -O ^has_journal");
    const std::string mounted = media.file("disk");
    if (!disk.mountAt(mounted))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    OptAutoBackupPath = mounted;
    OptMaxBackups = 3;
    // mkfs creates `lost+found` on ext4, and it would turn up in the exact list of names compared
    // below.
    fs::remove_all(toPath(mounted + "/lost+found"));
    // Room for three backups and a half.
    const std::uintmax_t room = fs::space(toPath(mounted)).available;
    // Two sevenths of the room per backup: of 3,500,000 bytes one takes 1,000,000, three take
    // 3,000,000 and half a backup's room is left. A fourth fits only after the oldest is gone.
    const std::size_t catalogueBytes = static_cast<std::size_t>(room * 2 / 7);
    clockDay = 1;
    setBackupClock(&dayClock);
    const auto dayName = [](int day) {
        return "Sorvinex-AutoBackup - 2026-12-" + std::string(day < 10 ? "0" : "") +
               std::to_string(day) + "_08-00.svbak";
    };
    // The first line differs from day to day while the size stays the same, so a stale backup
    // under a new name would be noticed.
    const auto content = [&](int day) {
        std::string c = "Tag " + std::to_string(day) + "\r\n";
        c.resize(catalogueBytes, 'x');
        return c;
    };
    for (int day = 1; day <= 6; ++day) {
        SCOPED_TRACE(day);
        clockDay = day;
        dir.write("kat/a.sorvx", content(day));
        EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
        // The streamed text is evaluated only if the check fails, and then there is a first call
        // to show.
        EXPECT_TRUE(dialogs.calls.empty()) << dialogs.calls.front().text;
        std::vector<std::string> expected;
        // The last three days, or fewer at the start: days 1 and 2 on day 2, days 4 to 6 on day 6.
        for (int d = std::max(1, day - 2); d <= day; ++d)
            expected.push_back(dayName(d));
        EXPECT_EQ(names(toPath(mounted)), expected);
        EXPECT_EQ(
            readBytes(mounted + "/" + dayName(day)),
            encodeEntryHeader("a.sorvx", static_cast<std::int64_t>(catalogueBytes)) + content(day));
    }
    // The room was really short: four backups do not fit.
    EXPECT_LT(fs::space(toPath(mounted)).available, catalogueBytes);
}

// The rotation makes room only from a full rotation and never deletes the last backup that
// holds catalogues; with nothing it may delete the failure stands and nothing is deleted.
TEST_F(AutoBackup, AFullBackupDiskNeverLosesTheLastBackupThatHoldsCatalogues) {
    TempDir media;
    test::LoopMedium disk(media, "SVXFULL", test::LoopMedium::Fs::Ext4, {}, "4M",
                          "-m 0 -O ^has_journal");
    const std::string mounted = media.file("disk");
    if (!disk.mountAt(mounted))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    fs::remove_all(toPath(mounted + "/lost+found"));
    OptAutoBackupPath = mounted;
    const std::uintmax_t room = fs::space(toPath(mounted)).available;
    // The new catalogue needs half the room, and in each case only about a third is free. In the
    // first two the rotation is full, but deleting the backup with content would leave none that
    // holds catalogues. In the third, two of three places are taken, so the rotation has no claim
    // to delete anything.
    const struct {
        const char* what;
        int max;
        std::vector<std::uintmax_t> present;  // sizes of the backups there, oldest first
    } cases[] = {
        {"one allowed, one with catalogues there", 1, {room * 2 / 3}},
        {"the only one with catalogues is the oldest", 2, {room * 2 / 3, 0}},
        {"rotation not full", 3, {room / 3, room / 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetDailyAutoBackupState();
        dialogs.calls.clear();
        for (const auto& e : fs::directory_iterator(toPath(mounted)))
            fs::remove(e.path());
        OptMaxBackups = c.max;
        // Counting from `stamped(1)` makes the first size in the list the oldest backup.
        for (std::size_t i = 0; i < c.present.size(); ++i)
            std::ofstream(toPath(joinPath(mounted, stamped(static_cast<int>(i) + 1))),
                          std::ios::binary)
                << std::string(c.present[i], 'o');
        const std::vector<std::string> before = names(toPath(mounted));
        dir.write("kat/a.sorvx", std::string(room / 2, 'n'));
        EXPECT_EQ(PerformAutoBackup(false), AutoBackupOutcome::Failed);
        EXPECT_EQ(names(toPath(mounted)), before);
    }
}
#endif

#ifndef _WIN32
// A backup killed while it writes leaves its temporary file; the next backup into that
// folder, manual or automatic, removes it and touches nothing else.
TEST_F(AutoBackup, TheNextBackupRemovesWhatAKilledBackupLeft) {
    // Both kinds write into one folder, so the manual backup too meets what the killed automatic
    // one left.
    OptManualBackupPath = backups;
    // Dated the day before the clock's. The next backup has another name, so it must recognise the
    // leftover by the pattern of temporaries and not by its own target.
    const std::string target = joinPath(backups, "Sorvinex-AutoBackup - 2026-12-12_12-00.svbak");
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(toPath(backups))) {
            const std::string name = fromPath(e.path().filename());
            if (isTemporaryNameFor(name, kBackupExtension))
                found.push_back(name);
        }
        return found;
    };
    // Kills a backup of `bytes` of catalogue once its temporary has grown; false when the
    // backup was done before that.
    const auto killBackupMidWay = [&](std::size_t bytes) {
        dir.write("kat/gross.sorvx", std::string(bytes, 'g'));
        const pid_t child = fork();
        if (child == 0) {
            (void)writeCombinedBackup(OptPfadDatenbank, target);
            // `_exit` skips the exit handlers and does not flush the output buffers that the child
            // has copied from the test process.
            _exit(0);
        }
        bool killed = false;
        // Looks up to 20000 times with a pause of 100 microseconds, at least 2 seconds in all.
        // After that the child is not killed, and `waitpid` lets it finish.
        for (int i = 0; i < 20000 && !killed; ++i) {
            for (const std::string& t : temporaries()) {
                std::error_code ec;
                // The temporary can disappear between listing and measuring. `file_size` then
                // returns the largest value, which is above 0, so the error code has to be checked
                // as well.
                if (fs::file_size(toPath(joinPath(backups, t)), ec) > 0 && !ec) {
                    killed = ::kill(child, SIGKILL) == 0;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A successful `kill` proves little, since a child that has ended but was not yet waited
        // for accepts the signal too. The status shows that the signal really ended it, and the
        // absent target that the backup was not yet in place.
        return killed && WIFSIGNALED(status) && !fs::exists(toPath(target));
    };
    const struct {
        const char* what;
        std::function<bool()> backup;
    } next[] = {
        {"automatic", [] { return PerformAutoBackup(false) == AutoBackupOutcome::Written; }},
        {"manual", [] { return StartBackup(); }},
    };
    // An older finished backup, and beside it a foreign file that ends in `.svbak.tmp` without
    // being one of the program's temporaries. Both must outlast the cleanup.
    dir.write("auto/Sorvinex-AutoBackup - 2026-12-01_08-00.svbak", "alt");
    dir.write("auto/notiz.svbak.tmp", "keine Sicherung");
    for (const auto& n : next) {
        SCOPED_TRACE(n.what);
        bool left = false;
        for (std::size_t bytes = std::size_t{32} << 20; !left && bytes <= (std::size_t{512} << 20);
             bytes *= 2)
            left = killBackupMidWay(bytes);
        ASSERT_TRUE(left) << "no backup could be stopped while it wrote";
        ASSERT_EQ(temporaries().size(), 1u);
        // Replaces the large catalogue, so the backup that has to clean up is quickly written.
        dir.write("kat/gross.sorvx", "klein");
        ASSERT_TRUE(n.backup());
        EXPECT_TRUE(temporaries().empty());
        EXPECT_EQ(dir.read("auto/Sorvinex-AutoBackup - 2026-12-01_08-00.svbak"), "alt");
        EXPECT_EQ(dir.read("auto/notiz.svbak.tmp"), "keine Sicherung");
        for (const auto& e : fs::directory_iterator(toPath(backups))) {
            const std::string name = fromPath(e.path().filename());
            // Matches the new backup of either kind by the clock's date and removes it, so the
            // second round starts without it. The old backup of 12-01 does not match.
            if (name.starts_with("Sorvinex-") && name.ends_with("12-13_12-00.svbak"))
                fs::remove(e.path());
        }
    }
}
#endif

// ---- options.ini copies -------------------------------------------------------------

class OptionsCopies : public AutoBackup {
protected:
    // Stores the mark as the day of the last manual backup, an ordinary text entry, so a copy
    // later tells which save its content came from.
    void save(const std::string& mark) {
        OptDateManualBackup = mark;
        SaveOptions();
    }
    std::string markIn(const std::string& file) const {
        return IniFile(dir.file(file)).readString("Backup", "LastManualBackup", "<none>");
    }
};

// A save first copies the existing options.ini to `options.bak1` and moves the older copies up by
// one. So a copy holds the state before a save: after `s6`, `bak1` has `s5` and `bak5` has `s1`,
// while `s0` has dropped out.
TEST_F(OptionsCopies, SixSavesKeepFiveCopiesNewestFirst) {
    AllowOptionsSave = true;
    dir.write("options.ini", "[Backup]\r\nLastManualBackup=s0\r\n");
    for (int i = 1; i <= 6; ++i)
        save("s" + std::to_string(i));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(markIn("options.bak" + std::to_string(k)), "s" + std::to_string(6 - k));
    EXPECT_FALSE(fs::exists(dir.path() / "options.bak6"));
    EXPECT_EQ(markIn("options.ini"), "s6");
    EXPECT_EQ(lastOptionsBackupResult(), OptionsBackupResult::Copied);
    EXPECT_EQ(optionsBackupStatusText(lastOptionsBackupResult()),
              "Ein Backup der options.ini wurde im User-Verzeichnis erstellt");
}

TEST_F(OptionsCopies, NoOptionsFileNoCopyAndNoSaveWithoutPermissionNoCopy) {
    AllowOptionsSave = true;
    // With no options.ini yet there is nothing to copy. That is a result of its own with an empty
    // status text, not an error.
    save("s1");
    EXPECT_FALSE(fs::exists(dir.path() / "options.bak1"));
    EXPECT_EQ(lastOptionsBackupResult(), OptionsBackupResult::NoOptionsFile);
    EXPECT_EQ(optionsBackupStatusText(lastOptionsBackupResult()), "");

    // By now options.ini exists and could be copied. That no copy appears shows that a forbidden
    // save does not touch the rotation either.
    AllowOptionsSave = false;
    save("s2");
    EXPECT_FALSE(fs::exists(dir.path() / "options.bak1"));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(OptionsCopies, FailedCopyIsReported) {
    dir.write("options.ini", "[Options]\r\nStartscreen=0\r\n");
    // Every place of the rotation is taken by a folder that cannot be replaced.
    for (int i = 1; i <= 5; ++i)
        fs::create_directories(dir.path() / ("options.bak" + std::to_string(i)) / "x");
    EXPECT_EQ(BackupOptionsINI(), OptionsBackupResult::Failed);
    // One message for the whole attempt, although all five places are blocked.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].headline, "Fehler!");
    EXPECT_EQ(dialogs.calls[0].text, "Fehler beim Erstellen des INI-Backups!");
    EXPECT_EQ(optionsBackupStatusText(OptionsBackupResult::Failed),
              "Die Sicherungskopie der options.ini konnte nicht erstellt werden!");
}

// Plays the open options window for `SaveOptions`, which takes values from it. Apart from these
// values its answers are neutral and its setters do nothing.
class WindowHost : public OptionsHost {
public:
    int maxBackups = 1;
    bool searchFoldersChecked() const override { return false; }
    std::optional<OptionsWindowValues> optionsWindowValues() const override {
        OptionsWindowValues v;
        // Hands back the current path, so a save does not change the catalogue folder.
        v.dataPath = OptPfadDatenbank;
        v.maxBackups = maxBackups;
        return v;
    }
    int mainWindowLeft() const override { return 0; }
    int mainWindowTop() const override { return 0; }
    std::vector<std::string> searchHistoryItems() const override { return {}; }
    void setSearchHistoryItems(const std::vector<std::string>&) override {}
    void setSearchHistoryDropDownCount(int) override {}
    void setClearSearchHistoryEnabled(bool) override {}
    void showManualBackupPath(const std::string&) override {}
    void terminateApplication() override {}
};

// In the rotation 0 means no limit, but the window cannot show it and offers 1 instead. If a save
// took over that 1 unasked, the next backup would delete all but the newest. A real change to 7
// must still be stored.
TEST_F(OptionsCopies, StoredMaximumOfZeroSurvivesASaveUnlessTheUserChangesIt) {
    WindowHost host;
    setOptionsHost(&host);
    AllowOptionsSave = true;
    OptMaxBackups = 0;
    host.maxBackups = 1;  // what the window's range 1..14 shows for 0
    SaveOptions();
    EXPECT_EQ(OptMaxBackups, 0);
    // The default of -1 makes a missing entry fail, which a default of 0 would hide.
    EXPECT_EQ(IniFile(dir.file("options.ini")).readInteger("Backup", "AnzahlBackup", -1), 0);
    host.maxBackups = 7;
    SaveOptions();
    EXPECT_EQ(OptMaxBackups, 7);
    // `host` is a local variable, so its address has to be withdrawn before it goes. The checks
    // above are `EXPECT`s, which do not leave the test early.
    setOptionsHost(nullptr);
}

}  // namespace
}  // namespace sorvinex
