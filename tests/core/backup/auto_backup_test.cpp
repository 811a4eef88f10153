// The daily automatic backup, its rotation, and the copies of options.ini.
#include "core/backup/auto_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/backup/options_rotation.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "support/sandbox.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

platform::LocalTime fixedNow() {
    return {2026, 12, 13, 12, 0, 0};
}
const char* const kNewName = "Sorvinex-AutoBackup - 2026-12-13_12-00.svbak";

std::string stamped(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Sorvinex-AutoBackup - 2020-01-%02d_10-00.svbak", i);
    return buf;
}

std::string today() {
    return formatDateTime(platform::localNow(), "yyyy-mm-dd");
}

[[maybe_unused]] std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(fromPath(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

class AutoBackup : public test::SandboxTest {
protected:
    const TempDir& dir = programDir;  // the sandbox's program folder
    std::string backups;

    void SetUp() override {
        resetDailyAutoBackupState();
        setBackupClock(&fixedNow);
        fs::create_directories(dir.path() / "kat");
        backups = dir.file("auto");
        fs::create_directories(toPath(backups));
        OptPfadDatenbank = dir.file("kat");
        OptAutoBackupPath = backups;
        OptAutoBackup = true;
        dir.write("kat/a.sorvx", "catalogue");
    }
    void TearDown() override {
        setBackupClock(nullptr);
        resetDailyAutoBackupState();
    }
    // Files that are not the rotation's and must survive it.
    void writeBystanders() {
        dir.write("auto/Sorvinex-AutoBackup wichtig.svbak", "user");
        dir.write("auto/Sorvinex-Backup - 2020-01-01_10-00.svbak", "manual");
        dir.write("auto/Sorvinex-AutoBackup - 2020-01-01_10-00.svbak.bak", "other");
        fs::create_directories(dir.path() / "auto" /
                               "Sorvinex-AutoBackup - 2000-01-01_00-00.svbak");
    }
    std::size_t rotationCount() const { return listAutoBackups(backups).size(); }
};

struct NameCase {
    std::string name;
    bool rotated;
};
class AutoBackupName : public ::testing::TestWithParam<NameCase> {};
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

TEST_F(AutoBackup, FileNamesOfBothKinds) {
    EXPECT_EQ(autoBackupFileName("b", {2024, 3, 5, 8, 15, 0}),
              joinPath("b", "Sorvinex-AutoBackup - 2024-03-05_08-15.svbak"));
    EXPECT_EQ(manualBackupFileName("b", {2024, 3, 5, 14, 7, 0}),
              joinPath("b", "Sorvinex-Backup - 2024-03-05_14-07.svbak"));
}

struct RotationCase {
    const char* label;
    int max;
    int present;
    std::size_t remaining;  // automatic backups after the new one
};
class Rotation : public AutoBackup, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, KeepsTheNewestAndNothingOutsideThePattern) {
    const RotationCase& c = GetParam();
    OptMaxBackups = c.max;
    writeBystanders();
    for (int i = 1; i <= c.present; ++i)
        dir.write("auto/" + stamped(i), "old " + std::to_string(i));

    EXPECT_EQ(PerformAutoBackup(), AutoBackupOutcome::Written);

    const std::vector<std::string> kept = listAutoBackups(backups);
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

TEST_F(AutoBackup, EmptyCatalogueFolderGivesAnEmptyBackup) {
    fs::remove(dir.path() / "kat" / "a.sorvx");
    EXPECT_EQ(PerformAutoBackup(), AutoBackupOutcome::Written);
    EXPECT_EQ(fs::file_size(toPath(joinPath(backups, kNewName))), 0u);
}

struct DayCase {
    const char* label;
    std::string stored;  // "today" stands for the current date
    bool runs;
};
class DailyTrigger : public AutoBackup, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DailyTrigger, RunsOncePerCalendarDay) {
    OptDateAutobackup = GetParam().stored == "today" ? today() : GetParam().stored;
    const DailyAutoBackup first = DailyAutoBackupIfDue();
    EXPECT_EQ(first, GetParam().runs ? DailyAutoBackup::Done : DailyAutoBackup::NotDue);
    // Later activations of the same day do nothing.
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    EXPECT_EQ(rotationCount(), GetParam().runs ? 1u : 0u);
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

TEST_F(AutoBackup, SwitchedOffOrMissingFolderStillRecordsTheDay) {
    OptAutoBackup = false;
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(OptDateAutobackup, today());
    EXPECT_TRUE(dialogs.calls.empty());

    OptDateAutobackup.clear();
    OptAutoBackup = true;
    OptAutoBackupPath = dir.file("fehlt");
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::Done);
    EXPECT_EQ(DailyAutoBackupIfDue(), DailyAutoBackup::NotDue);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
    EXPECT_EQ(dialogs.calls[0].text, "Backup-Ordner fehlt!");
    EXPECT_EQ(dialogs.calls[0].icon, static_cast<int>(MessageIcon::Error));
    EXPECT_FALSE(fs::exists(dir.path() / "fehlt"));
}

#ifndef _WIN32
TEST_F(AutoBackup, FailureKeepsEveryOlderBackupReportsOnceAndLeavesTheDayOpen) {
    OptMaxBackups = 3;
    for (int i = 1; i <= 3; ++i)
        dir.write("auto/" + stamped(i), "old " + std::to_string(i));
    dir.write("kat/gross.sorvx", std::string(3 << 20, 'g'));
    const std::vector<std::string> before = names(toPath(backups));
    // A read-only folder; for root, which may write anyway, a file size limit as well.
    fs::permissions(toPath(backups), fs::perms::owner_read | fs::perms::owner_exec);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    if (::geteuid() == 0)
        ::setrlimit(RLIMIT_FSIZE, &small);

    std::vector<DailyAutoBackup> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(DailyAutoBackupIfDue());

    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    fs::permissions(toPath(backups), fs::perms::owner_all);

    EXPECT_EQ(runs, (std::vector<DailyAutoBackup>{DailyAutoBackup::Failed, DailyAutoBackup::NotDue,
                                                  DailyAutoBackup::NotDue}));
    EXPECT_EQ(names(toPath(backups)), before);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(dir.read("auto/" + stamped(i)), "old " + std::to_string(i));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
    EXPECT_TRUE(OptDateAutobackup.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "options.ini"));
}
#endif

// ---- options.ini copies -------------------------------------------------------------

class OptionsCopies : public AutoBackup {
protected:
    void save(const std::string& mark) {
        OptDateManualBackup = mark;
        SaveOptions();
    }
    std::string markIn(const std::string& file) const {
        return IniFile(dir.file(file)).readString("Backup", "LastManualBackup", "<none>");
    }
};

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
    save("s1");
    EXPECT_FALSE(fs::exists(dir.path() / "options.bak1"));
    EXPECT_EQ(lastOptionsBackupResult(), OptionsBackupResult::NoOptionsFile);
    EXPECT_EQ(optionsBackupStatusText(lastOptionsBackupResult()), "");

    AllowOptionsSave = false;
    save("s2");
    EXPECT_FALSE(fs::exists(dir.path() / "options.bak1"));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(OptionsCopies, FailedCopyIsReported) {
    fs::create_directories(dir.path() / "options.ini");
    EXPECT_EQ(BackupOptionsINI(), OptionsBackupResult::Failed);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].headline, "Fehler!");
    EXPECT_EQ(dialogs.calls[0].text, "Fehler beim Erstellen des INI-Backups!");
    EXPECT_EQ(optionsBackupStatusText(OptionsBackupResult::Failed),
              "Die Sicherungskopie der options.ini konnte nicht erstellt werden!");
}

class WindowHost : public OptionsHost {
public:
    int maxBackups = 1;
    bool searchFoldersChecked() const override { return false; }
    std::optional<OptionsWindowValues> optionsWindowValues() const override {
        OptionsWindowValues v;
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

TEST_F(OptionsCopies, StoredMaximumOfZeroSurvivesASaveUnlessTheUserChangesIt) {
    WindowHost host;
    setOptionsHost(&host);
    AllowOptionsSave = true;
    OptMaxBackups = 0;
    host.maxBackups = 1;  // what the window's range 1..14 shows for 0
    SaveOptions();
    EXPECT_EQ(OptMaxBackups, 0);
    EXPECT_EQ(IniFile(dir.file("options.ini")).readInteger("Backup", "AnzahlBackup", -1), 0);
    host.maxBackups = 7;
    SaveOptions();
    EXPECT_EQ(OptMaxBackups, 7);
    setOptionsHost(nullptr);
}

}  // namespace
}  // namespace sorvinex
