/*
 * Checks how the program's options travel between options.ini, the global option variables, the
 * options window and the debug log, and how the search history travels through history.ini. Each
 * test runs in a sandbox with scripted dialogs and a fake host that stands in for the windows; it
 * writes a file, loads, changes variables or host, saves, and compares files, variables and
 * recorded dialogs. Saving the options needs AllowOptionsSave, while some narrower saves do
 * without it. The second half runs the same checks over the rows of the option table and holds
 * that table against a list written out by hand, so both must change together.
 */
#include "core/config/options_store.h"
#include "core/config/search_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <variant>

#include "core/backup/backup_restore.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/config/option_table.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/user_folders.h"
#include "support/fake_options_host.h"
#include "support/sandbox.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex {
namespace {

using FakeHost = test::FakeOptionsHost;
using test::ScriptedDialogs;
using test::TempDir;

// A string and not a char, so that it can be joined into the expected paths below.
const std::string kSep(1, platform::kPathDelim);
// Catalogue folders as a user of the platform stores them; the drive of one must exist.
#ifdef _WIN32
const std::string kKat = "C:\\srv\\kat";
const std::string kOtherKat = "C:\\kat";
#else
const std::string kKat = "/srv/kat";
const std::string kOtherKat = "/kat";
#endif

// Common ground of the store's tests: it registers the fake host before each test and takes it
// away afterwards. The options themselves are globals, so a test that depends on a particular
// start value sets or resets it.
class OptionsStore : public test::SandboxTest {
protected:
    void SetUp() override {
        setOptionsHost(&host);
        // The false asks for the portable folder. Installed mode has a different one, below the
        // per-user folder.
        setStandardDataPath(standardDataPathFor(false));
    }
    // The store holds a pointer to a member of this fixture, which would dangle once the test
    // object is gone.
    void TearDown() override { setOptionsHost(nullptr); }
    // The file exactly as given.
    void writeOptions(const std::string& text) { dir.write("options.ini", text); }
    size_t startDialogs() const {
        size_t n = 0;
        // Adds one for each recorded call of this kind; questions are recorded in the same list
        // under another kind and are not counted.
        for (auto& c : dlg.calls)
            n += c.kind == "startDialog";
        return n;
    }

    // The names these tests have always used for the sandbox's program folder and dialogs.
    const TempDir& dir = programDir;
    ScriptedDialogs& dlg = dialogs;
    // Its address is handed to the store in SetUp, so what a test sets here before a save or reads
    // after a load is what the store itself has seen.
    FakeHost host;
};

TEST_F(OptionsStore, MissingFileGivesOneMessageAndDefaults) {
    LoadOptions();
    ASSERT_TRUE(test::oneStartDialog(dlg.calls, "Datei nicht gefunden",
                                     "Die options.ini wurde nicht gefunden", diError, dbOK));

    // With no file to read, the catalogue folder is "data" below the program folder, and both
    // backup folders are derived from it.
    EXPECT_EQ(OptPfadDatenbank, dir.str() + kSep + "data");
    // Beside the catalogue folder in use, not at the root of the drive.
    EXPECT_EQ(OptAutoBackupPath, dir.str() + kSep + "data" + kSep + "backups" + kSep + "auto");
    EXPECT_EQ(OptManualBackupPath, dir.str() + kSep + "data" + kSep + "backups");
    EXPECT_TRUE(OptFensterZentriert);
    // Has no key of its own: it is the opposite of OptFensterZentriert, here and in the test that
    // loads a file.
    EXPECT_FALSE(OptFensterpositionSpeichern);
    EXPECT_EQ(OptFensterLinks, 200);
    EXPECT_EQ(OptFensterTop, 200);
    EXPECT_EQ(OptMaxHistoryEntries, 10);
    EXPECT_TRUE(OptStartscreen);
    EXPECT_TRUE(OptShowAdminOptions);
    EXPECT_TRUE(OptSaveFolderSearch);
    EXPECT_EQ(OptMaxBackups, 5);
    EXPECT_EQ(OptUpdateIntervall, 1);
    EXPECT_FALSE(OptSuchhistorySpeichern);
    EXPECT_FALSE(OptInstalled);
    // Loading reports the missing file but does not create it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "options.ini"));
}

// Two spellings of a key set one variable. Each case gives the key lines, the value before the
// load and the value expected after it.
struct FolderSearchCase {
    const char* keys;
    bool before;
    bool after;
};

class FolderSearchKeys : public OptionsStore,
                         public ::testing::WithParamInterface<FolderSearchCase> {};

TEST_P(FolderSearchKeys, LaterKeyWinsAndNoKeyKeepsTheValue) {
    writeOptions(std::string("[Options]\r\n") + GetParam().keys);
    // Set before the load because this option is not put back to a default when its key is
    // missing: the last two cases expect true to stay true and false to stay false.
    OptNachVerzeichnissenSuchen = GetParam().before;
    LoadOptions();
    EXPECT_EQ(OptNachVerzeichnissenSuchen.load(), GetParam().after);
}

// The order of the lines decides, not the spelling: SearchFolder=0 followed by SearchFolders=1
// gives true, and the reverse pair ends with SearchFolder=1 and gives true as well only if that
// later line is on. An empty value counts as on, so "SearchFolders=" turns false into true.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderSearchKeys,
    ::testing::Values(FolderSearchCase{"SearchFolder=0\r\nSearchFolders=1\r\n", false, true},
                      FolderSearchCase{"SearchFolders=0\r\nSearchFolder=1\r\n", true, false},
                      FolderSearchCase{"SearchFolder=1\r\n", false, true},
                      FolderSearchCase{"SearchFolders=\r\n", false, true},
                      FolderSearchCase{"", true, true}, FolderSearchCase{"", false, false}));

TEST_F(OptionsStore, ReadsEveryKeyWithItsRules) {
    // Some values are bad on purpose. "true" does not start with 1 and reads as false, "x" is no
    // number and leaves Top at 200, and the oversized SearchLimit leaves the limit at 10. No
    // backup folders are given, so they have to follow DataPath.
    writeOptions(
        "[WindowPosition]\r\nStartCentered=true\r\nLeft=10\r\nTop=x\r\n"
        "[options]\r\nMinimizeToTray=1\r\nSaveHistory=0\r\nSearchLimit=100000000000000000000\r\n"
        "DataPath=" +
        kKat +
        "\r\nStartscreen=0\r\nShowAdminOptions=0\r\nSaveFolderSearch=0\r\n"
        "RegistryEntry=1\r\n"
        "[Backup]\r\nAutoBackup=1\r\nAnzahlBackup=7\r\nLastBackup=2026-01-02\r\n"
        "LastManualBackup=02.01.2026 10:00 Uhr\r\n"
        "[Update]\r\nAutoUpdate=1\r\nUpdateIntervall=4\r\nLastUpdate=20260101\r\n");
    LoadOptions();
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_FALSE(OptFensterZentriert);
    EXPECT_TRUE(OptFensterpositionSpeichern);
    EXPECT_EQ(OptFensterLinks, 10);
    EXPECT_EQ(OptFensterTop, 200);
    EXPECT_TRUE(OptMinimierenInSystray);
    EXPECT_EQ(OptMaxHistoryEntries, 10);
    EXPECT_EQ(OptPfadDatenbank, kKat);
    EXPECT_FALSE(OptStartscreen);
    EXPECT_FALSE(OptShowAdminOptions);
    EXPECT_FALSE(OptSaveFolderSearch);
    EXPECT_FALSE(OptRegistryEntry);  // portable mode never reads it
    EXPECT_TRUE(OptAutoBackup);
    EXPECT_EQ(OptMaxBackups, 7);
    EXPECT_EQ(OptManualBackupPath, kKat + kSep + "backups");
    EXPECT_EQ(OptAutoBackupPath, kKat + kSep + "backups" + kSep + "auto");
    EXPECT_EQ(OptDateAutobackup, "2026-01-02");
    EXPECT_EQ(OptDateManualBackup, "02.01.2026 10:00 Uhr");
    EXPECT_TRUE(OptAutoUpdate);
    EXPECT_EQ(OptUpdateIntervall, 4);
    EXPECT_EQ(OptLastUpdate, "20260101");
}

TEST_F(OptionsStore, EmptyDataPathFallsBackToStandardFolder) {
    // Keys that are present but empty are treated like missing ones. The catalogue folder has to
    // be settled first, as the two backup folders are built from it.
    writeOptions("[Options]\r\nDataPath=\r\n[Backup]\r\nManualBackupPath=\r\nAutoBackupPath=\r\n");
    LoadOptions();
    EXPECT_EQ(OptPfadDatenbank, standardDataPath());
    // An empty stored backup folder follows the catalogue folder that was settled.
    EXPECT_EQ(OptManualBackupPath, standardDataPath() + kSep + "backups");
    EXPECT_EQ(OptAutoBackupPath, standardDataPath() + kSep + "backups" + kSep + "auto");
    // The folder handed to the window is the settled one, not the empty string from the file.
    EXPECT_EQ(host.shownBackupPath, OptManualBackupPath);
}

// One way of writing the same file by hand: what precedes the first header and what stands between
// key and value.
struct HandWrittenCase {
    const char* name;
    const char* head;  // before "[Options]"
    const char* eq;    // between key and value
};

class HandWrittenFile : public OptionsStore,
                        public ::testing::WithParamInterface<HandWrittenCase> {};

// options.ini as an editor or another tool leaves it: a byte-order mark, blanks around "=".
// Every key counts, a save keeps the user's folder, and the history's terms keep their
// blanks.
TEST_P(HandWrittenFile, EveryKeyCountsAndASaveKeepsTheFolder) {
    const std::string eq = GetParam().eq;
    writeOptions(std::string(GetParam().head) + "[Options]\r\nDataPath" + eq + kKat +
                 "\r\nSearchLimit" + eq + "4\r\nSaveHistory" + eq + "1\r\nStartscreen" + eq +
                 "0\r\n[Backup]\r\nManualBackupPath" + eq + kOtherKat + "\r\n");
    // Written with a plain equals sign in each case, because blanks behind it belong to the search
    // term: " foo " has to arrive with both of its blanks.
    dir.write("history.ini", "[SearchHistory]\r\nSearch0= foo \r\nSearch1=bar\r\n");
    LoadOptions();
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_EQ(OptPfadDatenbank, kKat);
    EXPECT_EQ(OptMaxHistoryEntries, 4);
    EXPECT_TRUE(OptSuchhistorySpeichern);
    EXPECT_FALSE(OptStartscreen);
    EXPECT_EQ(OptManualBackupPath, kOtherKat);
    EXPECT_EQ(host.history, (std::vector<std::string>{" foo ", "bar"}));

    // The permission comes after the load, so the save below is one the user could trigger. It
    // must write back the folders that were read and not standard ones.
    AllowOptionsSave = true;
    ASSERT_TRUE(SaveOptions());
    const IniFile saved(dir.file("options.ini"));
    EXPECT_EQ(saved.readString("Options", "DataPath", "-"), kKat);
    EXPECT_EQ(saved.readString("Backup", "ManualBackupPath", "-"), kOtherKat);
}

// The generator's strings become parts of the test names, so they have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, HandWrittenFile,
                         ::testing::Values(HandWrittenCase{"Blanks", "", " = "},
                                           HandWrittenCase{"Tabs", "", "\t=\t"},
                                           HandWrittenCase{"ByteOrderMark", "\xEF\xBB\xBF", "="},
                                           HandWrittenCase{"Both", "\xEF\xBB\xBF", " =  "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsStore, GarbageAndBinaryFileStartsWithDefaults) {
    // "[Options" has no closing bracket and opens no section, so the SearchLimit line below it
    // belongs to nowhere and the limit stays at 10. The zero bytes make the explicit length
    // necessary.
    const char raw[] = "\x7f\x45LF\x00\x00\xff\xfe[Options\r\nSearchLimit==5\r\n\n\n[[x]]\r\n=\r\n";
    writeOptions(std::string(raw, sizeof raw - 1));
    LoadOptions();
    // The file exists, however broken it is, so the message about a missing file must not appear.
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_EQ(OptMaxHistoryEntries, 10);
    EXPECT_EQ(OptPfadDatenbank, standardDataPath());
}

TEST_F(OptionsStore, HistorySkipsEmptyEntriesAndEnablesClearing) {
    writeOptions("[Options]\r\nSaveHistory=1\r\nSearchLimit=3\r\n");
    // With a limit of 3 the numbers 0 to 2 count. Search0 is empty, Search3 lies past the limit,
    // and Search01 is not the way the number 1 is written, so "abc" is left alone in the list.
    dir.write("history.ini",
              "[SearchHistory]\r\nSearch0=\r\nSearch1=abc\r\nSearch3=beyond\r\nSearch01=zero\r\n");
    LoadOptions();
    EXPECT_EQ(host.history, std::vector<std::string>{"abc"});
    EXPECT_EQ(host.clearEnabled, 1);
    EXPECT_EQ(host.dropDownCount, 3);

    // Entries are ordered by number and not by their place in the file. The gap at 1 is closed,
    // and the lower-case key is accepted.
    dir.write("history.ini", "[SearchHistory]\r\nSearch2=c\r\nsearch0=a\r\n");
    LoadSearchHistory();
    EXPECT_EQ(host.history, (std::vector<std::string>{"a", "c"}));

    // Loading replaces the list in the host, so an empty file clears what the previous load showed
    // and disables the clear command again.
    dir.write("history.ini", "");
    LoadSearchHistory();
    EXPECT_TRUE(host.history.empty());
    EXPECT_EQ(host.clearEnabled, 0);
}

TEST_F(OptionsStore, HugeHistoryLimitStillLoads) {
    // The limit is the largest int and one entry is numbered two thousand million. Looking up each
    // number in turn would take far too long here, so the load has to go by the entries that are
    // present.
    writeOptions("[Options]\r\nSaveHistory=1\r\nSearchLimit=2147483647\r\n");
    dir.write("history.ini", "[SearchHistory]\r\nSearch0=a\r\nSearch2000000000=b\r\n");
    LoadOptions();
    EXPECT_EQ(host.history, (std::vector<std::string>{"a", "b"}));
}

TEST_F(OptionsStore, SaveWithoutPermissionLeavesFileByteIdentical) {
    const std::string original = "[Options]\r\nDataPath=/a\r\nSearchFolders=0\r\nodd line\r\n";
    writeOptions(original);
    LoadOptions();
    // Differs from the 0 in the file, so a save that wrote anything would show in the bytes, and
    // the refreshed variable shows that the host was asked.
    host.searchFolders = true;
    AllowOptionsSave = false;
    SaveOptions();
    EXPECT_EQ(dir.read("options.ini"), original);
    EXPECT_TRUE(OptNachVerzeichnissenSuchen);  // variables are refreshed all the same
}

TEST_F(OptionsStore, SaveBeforeOptionsWindowKeepsLoadedOptions) {
    writeOptions("; mine\r\n[Options]\r\nDataPath=" + kOtherKat +
                 "\r\nSaveHistory=1\r\nSearchLimit=4\r\nExtra=x\r\n"
                 "[Update]\r\nLastUpdate=20250101\r\n");
    LoadOptions();
    // host.window is left unset, as before the options window was first shown. The save therefore
    // has no window values to take and must keep the loaded ones.
    AllowOptionsSave = true;
    SaveOptions();
    IniFile ini(dir.file("options.ini"));
    EXPECT_EQ(ini.readString("Options", "DataPath", ""), kOtherKat);
    EXPECT_EQ(ini.readString("Options", "SaveHistory", ""), "1");
    EXPECT_EQ(ini.readString("Options", "SearchLimit", ""), "4");
    EXPECT_EQ(ini.readString("Options", "Extra", ""), "x");
    EXPECT_EQ(ini.readString("Update", "LastUpdate", ""), "20250101");
    // Neither the file nor the default of 200 holds 31 or 42. The window position is taken from
    // the host at the time of the save.
    EXPECT_EQ(ini.readString("WindowPosition", "Left", ""), "31");
    EXPECT_EQ(ini.readString("WindowPosition", "Top", ""), "42");
    EXPECT_EQ(ini.readString("Options", "SearchFolders", ""), "0");
    // These three stay out for different reasons: RegistryEntry belongs to installed mode,
    // LastBackup is read but not written by this save, and SearchFolder is the other spelling, for
    // which SearchFolders is written.
    EXPECT_FALSE(ini.valueExists("Options", "RegistryEntry"));
    EXPECT_FALSE(ini.valueExists("Backup", "LastBackup"));
    EXPECT_FALSE(ini.valueExists("Options", "SearchFolder"));
    // rfind with position 0 can match at the very start only, so this asks whether the file still
    // begins with these lines.
    EXPECT_EQ(
        dir.read("options.ini").rfind("; mine\r\n[Options]\r\nDataPath=" + kOtherKat + "\r\n", 0),
        0u);
}

TEST_F(OptionsStore, SaveTakesTheOptionsWindowValuesOnceShown) {
    writeOptions("[Options]\r\nDataPath=/old\r\n");
    LoadOptions();
    OptionsWindowValues w;
    w.dataPath = "/new";
    w.historyEntries = 6;
    w.saveFolderSearch = false;
    // From here on the window's values take precedence over the loaded ones, so "/new" replaces
    // "/old" in the file.
    host.window = w;
    host.searchFolders = true;
    AllowOptionsSave = true;
    SaveOptions();
    IniFile ini(dir.file("options.ini"));
    EXPECT_EQ(ini.readString("Options", "DataPath", ""), "/new");
    EXPECT_EQ(ini.readString("Options", "SearchLimit", ""), "6");
    // The host's switch is on, yet the key is left out because saveFolderSearch is off.
    EXPECT_FALSE(ini.valueExists("Options", "SearchFolders"));  // not wanted by the user
}

// Each save says whether its file now holds what was saved; a refused one is shown too.
TEST_F(OptionsStore, SavesReportWhetherTheyHappened) {
    // Both lines are needed for a history to write: without the second, saving the history removes
    // the section instead.
    host.history = {"a", "b"};
    OptSuchhistorySpeichern = true;
    AllowOptionsSave = true;
    EXPECT_TRUE(SaveOptions());
    EXPECT_TRUE(SaveSearchHistory());
    EXPECT_TRUE(SaveFolderSearch());
    EXPECT_EQ(startDialogs(), 0u);

    // Not allowed from the main window: nothing written, nothing to report.
    AllowOptionsSave = false;
    EXPECT_FALSE(SaveOptions());
    EXPECT_EQ(startDialogs(), 0u);

    // Files the program cannot read as its own are never replaced.
    const std::string huge(17u << 20, 'x');
    dir.write("options.ini", huge);
    dir.write("history.ini", huge);
    AllowOptionsSave = true;
    EXPECT_FALSE(SaveOptions());
    EXPECT_FALSE(SaveSearchHistory());
    EXPECT_FALSE(SaveFolderSearch());
    // One dialog for each of the three refused saves, in contrast to the missing permission above,
    // which stays silent.
    EXPECT_EQ(startDialogs(), 3u);
    EXPECT_EQ(dir.read("options.ini").size(), huge.size());
    EXPECT_EQ(dir.read("history.ini").size(), huge.size());
}

TEST_F(OptionsStore, SaveFolderSearchIgnoresSavePermission) {
    writeOptions("[Options]\r\nSearchFolders=0\r\n");
    // Saves this single setting on its own, so AllowOptionsSave does not hold it back. The user's
    // wish in OptSaveFolderSearch does: after it is switched off, the file keeps 1 although the
    // variable is now false.
    OptNachVerzeichnissenSuchen = true;
    AllowOptionsSave = false;
    SaveFolderSearch();
    EXPECT_EQ(dir.read("options.ini"), "[Options]\r\nSearchFolders=1\r\n");
    OptSaveFolderSearch = false;
    OptNachVerzeichnissenSuchen = false;
    SaveFolderSearch();
    EXPECT_EQ(dir.read("options.ini"), "[Options]\r\nSearchFolders=1\r\n");
}

TEST_F(OptionsStore, StoredCatalogueFolderIsWrittenAloneAndShownInTheWindow) {
    writeOptions("[Options]\r\nDataPath=" + kOtherKat + "\r\nSearchLimit=7\r\n");
    LoadOptions();
    // If the whole set of options were saved, SearchLimit would become 3. The file must still say
    // 7, with DataPath as the one changed line, and that without the permission to save.
    OptMaxHistoryEntries = 3;  // changed, not saved
    AllowOptionsSave = false;
    storeCatalogueFolder(kKat);
    EXPECT_EQ(OptPfadDatenbank, kKat);
    EXPECT_EQ(host.shownCatalogueFolder, kKat);
    EXPECT_EQ(dir.read("options.ini"), "[Options]\r\nDataPath=" + kKat + "\r\nSearchLimit=7\r\n");
}

TEST_F(OptionsStore, SaveSearchHistoryWritesOrRemovesTheSection) {
    dir.write("history.ini", "[Other]\r\nk=v\r\n[SearchHistory]\r\nSearch0=old\r\n");
    host.history = {"a", "b", "c"};
    // Cuts the three terms of the host to the first two. The old section is replaced as a whole,
    // so no earlier entry remains behind the new ones.
    OptMaxHistoryEntries = 2;
    OptSuchhistorySpeichern = true;
    SaveSearchHistory();
    EXPECT_EQ(dir.read("history.ini"),
              "[Other]\r\nk=v\r\n\r\n[SearchHistory]\r\nSearch0=a\r\nSearch1=b\r\n");

    // Switching the history off removes the stored terms from the disk and with them the blank
    // line that set the section apart; other sections stay.
    OptSuchhistorySpeichern = false;
    SaveSearchHistory();
    EXPECT_EQ(dir.read("history.ini"), "[Other]\r\nk=v\r\n");
}

TEST_F(OptionsStore, SetAutobackupDateWritesTodayOnly) {
    writeOptions("[Backup]\r\nAutoBackup=1\r\n");
    // A fixed clock makes the date predictable. Month and day are padded to two digits, so 3 and 4
    // give "2026-03-04", and the time of day is not stored.
    setBackupClock([] { return platform::LocalTime{2026, 3, 4, 23, 59, 58}; });
    SetAutobackupDate();
    // Removed before the checks, so that the fixed time does not reach later tests.
    setBackupClock(nullptr);
    EXPECT_EQ(OptDateAutobackup, "2026-03-04");
    EXPECT_EQ(dir.read("options.ini"), "[Backup]\r\nAutoBackup=1\r\nLastBackup=2026-03-04\r\n");
    EXPECT_TRUE(OptDateAutobackupWritten.empty());

    // After a backup that was written: both days, in one save.
    setBackupClock([] { return platform::LocalTime{2026, 3, 5, 8, 0, 0}; });
    // The argument says that a backup was really written. Without it just LastBackup moves on and
    // OptDateAutobackupWritten stays empty, as checked above.
    SetAutobackupDate(true);
    setBackupClock(nullptr);
    EXPECT_EQ(OptDateAutobackupWritten, "2026-03-05");
    EXPECT_EQ(dir.read("options.ini"),
              "[Backup]\r\nAutoBackup=1\r\nLastBackup=2026-03-05\r\n"
              "LastAutoBackupWritten=2026-03-05\r\n");
}

#ifdef _WIN32
// A drive letter the system does not know, or 0.
char missingDriveLetter() {
    // Windows gives one bit per drive, with A at bit 0. For D the shift is 3 and the mask 8; a
    // clear bit means that the letter is free. The search begins at D, so 0 means that D to Z are
    // all taken.
    const DWORD present = GetLogicalDrives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0)
            return letter;
    }
    return 0;
}

// The index of the chosen button and whether the program should end because of it.
struct DriveAnswer {
    int answer;
    bool terminates;
};

class DriveWarning : public OptionsStore, public ::testing::WithParamInterface<DriveAnswer> {};

// Only drive letters can be missing, so the question is asked on Windows alone.
TEST_P(DriveWarning, AsksAndActsOnTheAnswer) {
    const char letter = missingDriveLetter();
    // The warning cannot be provoked without a free letter, so the test is skipped rather than
    // failed.
    if (letter == 0)
        GTEST_SKIP() << "every drive letter is in use";
    const std::string path = std::string(1, letter) + ":\\Kataloge";
    writeOptions("[Options]\r\nDataPath=" + path + "\r\n");
    // The answer is queued before the load, as the question is asked in the middle of LoadOptions.
    dlg.questionAnswers = {GetParam().answer};
    AllowOptionsSave = true;
    LoadOptions();
    ASSERT_TRUE(test::oneCall(
        dlg.calls,
        test::questionCall(
            "Warnung",
            "Die Datenbanken sind auf einem nicht erreichbaren Laufwerk gespeichert!\r\n\r\n"
            "Bitte aktivieren Sie das Laufwerk " +
                std::string(1, letter) +
                " und starten das Programm neu.\r\n\r\n"
                "Soll das Programm jetzt beendet werden, damit Sie das Laufwerk aktivieren "
                "können?\r\n\r\nFalls Sie \"Nein\" auswählen, wird das Programm mit dem "
                "Standardpfad fortgesetzt!",
            MessageIcon::Warning, {"Ja", "Nein"})));
    // "Ja" ends the program once, withdraws the permission to save and leaves the stored folder in
    // the variable. Any other answer goes on with the standard folder and leaves saving allowed.
    EXPECT_EQ(host.terminations, GetParam().terminates ? 1 : 0);
    EXPECT_EQ(AllowOptionsSave, !GetParam().terminates);
    EXPECT_EQ(OptPfadDatenbank, GetParam().terminates ? path : standardDataPath());
    // Backup folders without a value of their own follow the catalogue folder in use.
    EXPECT_EQ(OptManualBackupPath, backupFolderBeside(OptPfadDatenbank));
    EXPECT_EQ(OptAutoBackupPath, backupFolderBeside(OptPfadDatenbank) + kSep + "auto");
}

// 0 is "Ja" and 1 is "Nein". -1 matches neither button and must be treated like "Nein".
INSTANTIATE_TEST_SUITE_P(Answers, DriveWarning,
                         ::testing::Values(DriveAnswer{0, true}, DriveAnswer{1, false},
                                           DriveAnswer{-1, false}));
#else
// Without drive letters no drive is missing: a catalogue folder on a medium that is not
// there now is kept as stored, and nothing is asked.
TEST_F(OptionsStore, NoDriveWarningWithoutDriveLetters) {
    // A drive path, a network path and a folder that does not exist. All three are kept as they
    // are on a system where such paths are plain names.
    for (const std::string& path : {std::string("X:\\Kataloge"), std::string("\\\\server\\kat"),
                                    dir.file("nicht/eingesteckt/Kataloge")}) {
        SCOPED_TRACE(path);
        writeOptions("[Options]\r\nDataPath=" + path + "\r\n");
        // The loop shares one fixture, so calls from the previous path must not count for this
        // one.
        dlg.calls.clear();
        dlg.questionAnswers = {1};
        AllowOptionsSave = true;
        LoadOptions();
        EXPECT_TRUE(dlg.calls.empty());
        EXPECT_EQ(OptPfadDatenbank, path);
        EXPECT_TRUE(AllowOptionsSave);
        EXPECT_EQ(host.terminations, 0);
    }
}
#endif

TEST_F(OptionsStore, InstalledModeKeepsFilesInThePerUserFolder) {
    // The mere presence of this file beside the program selects installed mode; it is empty.
    dir.write("setup.flag", "");
    appData.write("Sorvinex/options.ini", "[Options]\r\nRegistryEntry=1\r\n");
    LoadOptions();
    EXPECT_TRUE(OptInstalled);
    EXPECT_EQ(GetConfigPath(), appData.str() + kSep + "Sorvinex" + kSep);
    // GetConfigPath() ends with a separator, so "data" is joined directly.
    EXPECT_EQ(standardDataPathFor(true), GetConfigPath() + "data");
    // The counterpart of the portable test above: the same key in the file is honoured here.
    EXPECT_TRUE(OptRegistryEntry);
    EXPECT_TRUE(dlg.calls.empty());
}

TEST_F(OptionsStore, UnusableConfigFolderStartsWithDefaultsAndReportsFailedSaves) {
    // A plain file stands where a folder would be needed, so "blocker/sub" can be neither opened
    // nor created.
    dir.write("blocker", "a file, not a folder");
    setProgramFolder(dir.file("blocker/sub"));
    LoadOptions();
    EXPECT_EQ(startDialogs(), 1u);  // the missing options.ini
    EXPECT_EQ(OptMaxHistoryEntries, 10);
    AllowOptionsSave = true;
    SaveOptions();
    // The first dialog came from the load, the second from the failed save. The load itself must
    // go on with defaults instead of stopping.
    ASSERT_EQ(startDialogs(), 2u);
    EXPECT_EQ(dlg.calls.back().headline, "Fehler!");
    EXPECT_EQ(dlg.calls.back().icon, diError);
    EXPECT_EQ(dir.read("blocker"), "a file, not a folder");
}

// A first save lays the file out in the store's writing order; in installed mode the
// file-manager switch comes after the folder-search setting.
TEST_F(OptionsStore, FirstSaveWritesEveryKeyInItsOrder) {
    // Portable has to come first: setup.flag is written in the second pass and stays in the
    // program folder from then on.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        // Hides the fixture's folder of the same name and gives each pass an empty one, so that
        // the save is a first save in both modes.
        TempDir appData;
        test::EnvVar env("APPDATA", appData.str());
        if (installed)
            dir.write("setup.flag", "");
        resetOptionsToProgramStart();
        // No load takes place here, so the mode has to be set by hand, and after the reset, which
        // would clear it again.
        OptInstalled = setupFlagExists();
        OptPfadDatenbank = "/k";
        OptManualBackupPath = "/m";
        OptAutoBackupPath = "/a";
        OptDateManualBackup = "heute";
        // This date and OptLastUpdate below are set but do not appear in the expected text: a full
        // save leaves their keys out even when they have a value.
        OptDateAutobackup = "2026-01-01";
        OptLastUpdate = "20260101";
        host.searchFolders = true;
        AllowOptionsSave = true;
        SaveOptions();
        const std::string expected =
            "[WindowPosition]\r\nStartCentered=1\r\nLeft=31\r\nTop=42\r\n\r\n"
            "[Options]\r\nMinimizeToTray=0\r\nSaveHistory=0\r\nSearchLimit=10\r\nDataPath=/k\r\n"
            "Startscreen=1\r\nShowAdminOptions=1\r\nSaveFolderSearch=1\r\nSearchFolders=1\r\n" +
            std::string(installed ? "RegistryEntry=0\r\n" : "") + "SaveDetails=1\r\n" +
            "\r\n[Backup]\r\nAutoBackup=0\r\nAnzahlBackup=5\r\nManualBackupPath=/m\r\n"
            "LastManualBackup=heute\r\nAutoBackupPath=/a\r\n\r\n"
            "[Update]\r\nAutoUpdate=0\r\nUpdateIntervall=1\r\n";
        const TempDir& folder = installed ? appData : dir;
        EXPECT_EQ(folder.read(installed ? "Sorvinex/options.ini" : "options.ini"), expected);
        // Removing a file that is not there is no error, so the installed pass may run this line
        // too.
        std::filesystem::remove(dir.path() / "options.ini");
    }
}

// The loaded options go to the log as one entry, in the dump's own order.
TEST_F(OptionsStore, DebugDumpListsTheLoadedOptionsInItsOrder) {
    // The log has to be started with debug mode on before the load, because the dump is written
    // during LoadOptions.
    resetLog();
    setDebugMode(true);
    InitLog();
    writeOptions("[WindowPosition]\r\nStartCentered=0\r\nLeft=7\r\n[Options]\r\nDataPath=" + kKat +
                 "\r\nSearchFolders=1\r\nSearchLimit=4\r\nRegistryEntry=1\r\n"
                 "[Backup]\r\nLastBackup=2026-03-04\r\n"
                 "[Update]\r\nUpdateIntervall=3\r\nLastUpdate=20260101\r\n");
    LoadOptions();
    // Binary mode keeps CR LF as it is in the file; the expected text contains both characters.
    std::ifstream in(toPath(logPath()), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    setDebugMode(false);
    resetLog();

    const std::string backups = kKat + kSep + "backups";
    // Begins at " - ", so whatever the log puts before it on that line is not compared. The labels
    // are text of their own and differ from the variable names in places, as in OptStartScreen.
    // OptFensterPositionSpeichern is 1 because StartCentered is 0.
    const std::string expected =
        " - ============ Optionen wurden geladen ============\r\n\r\n"
        "Aktiv: SL_Options / LoadOptions\r\n"
        "OptNachVerzeichnissenSuchen: 1\r\nOptFensterZentriert: 0\r\n"
        "OptFensterPositionSpeichern: 1\r\nOptMinimierenInSystray: 0\r\n"
        "OptSuchHistorySpeichern: 0\r\nOptMaxHistoryEntries: 4\r\nOptPfadDatenbank: " +
        kKat +
        "\r\nOptSaveFolderSearch: 1\r\nOptStartScreen: 1\r\nOptShowAdminOptions: 1\r\n"
        "OptFensterLinks: 7\r\nOptFensterTop: 200\r\nOptAutoBackup: 0\r\nOptMaxBackups: 5\r\n"
        "OptManualBackupPath: " +
        backups + "\r\nOptAutoBackupPath: " + backups + kSep + "auto" +
        "\r\nOptDateAutoBackup: 2026-03-04\r\nOptDateManualBackup: \r\nOptAutoUpdate: 0\r\n"
        "OptUpdateIntervall: 3\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    // Both keys had values in the file above, so their absence shows that the dump leaves them out
    // on purpose and not for want of a value.
    EXPECT_EQ(log.find("LastUpdate"), std::string::npos);
    EXPECT_EQ(log.find("Registry"), std::string::npos);
}

// The option table drives every option the same way; each row is a case.

// A value other than the row's start value, as "options.ini" spells it.
std::string sampleText(const OptionRow& row) {
    // Gives the opposite of the start value, in the spelling of the file.
    if (const bool* b = std::get_if<bool>(&row.value))
        return *b ? "0" : "1";
    // Also differs from each integer start value in the list below: 200, 10, 5 and 1.
    if (std::holds_alternative<int>(row.value))
        return "3";  // inside every range the options window offers
    // The row's name makes each text different, so a mix-up of two options shows. The folder lies
    // on a drive that exists, so loading it as the catalogue folder raises no question on Windows.
    return kKat + kSep + row.name;
}

// Puts `text` into whatever `target` points to: a variable or a field of `window`.
template <class Target>
void setText(const Target& target, const std::string& text, OptionsWindowValues* window) {
    // The target is a variant of pointers. Its type decides at compile time how the text is
    // converted, and if constexpr drops the branches that would not compile for that type.
    std::visit(
        [&](auto p) {
            using P = decltype(p);
            // Stands for a row without such a target; there is nothing to set.
            if constexpr (std::is_same_v<P, std::monostate>) {
                return;
            } else if constexpr (std::is_member_object_pointer_v<P>) {
                // The one branch that touches the window, so callers that set a variable may pass
                // null for it.
                auto& field = window->*p;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, bool>)
                    field = text == "1";
                else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, int>)
                    field = std::stoi(text);
                else
                    field = text;
            } else if constexpr (std::is_same_v<P, std::string*>) {
                *p = text;
            } else if constexpr (std::is_same_v<P, int*>) {
                *p = std::stoi(text);
            } else {
                *p = text == "1";
            }
        },
        target);
}

// Every option as the rules name it, written out here and not taken from the program's
// table: where options.ini keeps it and its value at program start.
enum class Kept { Always, InstalledOnly, ReadOnly, NotStored };
// One expected option. The start value is kept as text, with "0" and "1" for booleans, so that it
// can be compared directly with optionText. Section and key are null when the option is not
// stored.
struct ListedOption {
    const char* name;
    const char* section;
    const char* key;
    const char* start;
    Kept kept;
};
// An option added to or removed from the program's table needs the same change here, or
// HoldsExactlyTheListedOptions fails. ReadOnly marks keys that are loaded but left out by a full
// save, InstalledOnly those that count in installed mode alone.
const ListedOption kListedOptions[] = {
    {"OptNachVerzeichnissenSuchen", "Options", "SearchFolders", "0", Kept::Always},
    {"OptFensterZentriert", "WindowPosition", "StartCentered", "1", Kept::Always},
    {"OptFensterLinks", "WindowPosition", "Left", "200", Kept::Always},
    {"OptFensterTop", "WindowPosition", "Top", "200", Kept::Always},
    {"OptMinimierenInSystray", "Options", "MinimizeToTray", "0", Kept::Always},
    {"OptSuchhistorySpeichern", "Options", "SaveHistory", "0", Kept::Always},
    {"OptMaxHistoryEntries", "Options", "SearchLimit", "10", Kept::Always},
    {"OptPfadDatenbank", "Options", "DataPath", "", Kept::Always},
    {"OptStartscreen", "Options", "Startscreen", "1", Kept::Always},
    {"OptShowAdminOptions", "Options", "ShowAdminOptions", "1", Kept::Always},
    {"OptSaveFolderSearch", "Options", "SaveFolderSearch", "1", Kept::Always},
    {"OptRegistryEntry", "Options", "RegistryEntry", "0", Kept::InstalledOnly},
    {"OptAutoBackup", "Backup", "AutoBackup", "0", Kept::Always},
    {"OptMaxBackups", "Backup", "AnzahlBackup", "5", Kept::Always},
    {"OptManualBackupPath", "Backup", "ManualBackupPath", "", Kept::Always},
    {"OptAutoBackupPath", "Backup", "AutoBackupPath", "", Kept::Always},
    {"OptDateAutobackup", "Backup", "LastBackup", "", Kept::ReadOnly},
    {"OptDateAutobackupWritten", "Backup", "LastAutoBackupWritten", "", Kept::ReadOnly},
    {"OptDateManualBackup", "Backup", "LastManualBackup", "", Kept::Always},
    {"OptAutoUpdate", "Update", "AutoUpdate", "0", Kept::Always},
    {"OptUpdateIntervall", "Update", "UpdateIntervall", "1", Kept::Always},
    {"OptLastUpdate", "Update", "LastUpdate", "", Kept::ReadOnly},
    {"OptSaveDetails", "Options", "SaveDetails", "1", Kept::Always},
    {"OptInstalled", nullptr, nullptr, "0", Kept::NotStored},
    {"OptFensterpositionSpeichern", nullptr, nullptr, "0", Kept::NotStored},
    {"AllowOptionsSave", nullptr, nullptr, "0", Kept::NotStored},
    {"OptSearchWholeWords", nullptr, nullptr, "0", Kept::NotStored},
    {"SearchActive", nullptr, nullptr, "0", Kept::NotStored},
};

// The program's row of a listed option, for its variable only.
const OptionRow& rowOf(const ListedOption& option) {
    for (const OptionRow& row : optionTable()) {
        // Converted to a string because comparing two character pointers would compare addresses
        // and not names.
        if (std::string(row.name) == option.name)
            return row;
    }
    // A reference must refer to a real row, so a name that is not found ends the test with an
    // error that says which one.
    throw std::runtime_error(std::string("no such option: ") + option.name);
}

std::string listedName(const ::testing::TestParamInfo<ListedOption>& info) {
    return info.param.name;
}

// Comparing whole sets finds a surplus as well as a gap, on either side. A name that occurs twice
// would collapse into one entry, so this says nothing about repeated rows.
TEST(OptionTable, HoldsExactlyTheListedOptions) {
    std::set<std::string> listed;
    for (const ListedOption& option : kListedOptions)
        listed.insert(option.name);
    std::set<std::string> inTable;
    for (const OptionRow& row : optionTable())
        inTable.insert(row.name);
    EXPECT_EQ(inTable, listed);
}

// Returns copies, but their pointers still lead to the real variables, so a test that writes
// through a copy changes the program's option. The filter is a plain function pointer; a lambda
// given here cannot capture anything.
std::vector<OptionRow> rowsWhere(bool (*wanted)(const OptionRow&)) {
    std::vector<OptionRow> rows;
    for (const OptionRow& row : optionTable()) {
        if (wanted(row))
            rows.push_back(row);
    }
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<OptionRow>& info) {
    return info.param.name;
}

// An instantiation feeds all tests of its suite with the same values. The empty classes below
// exist so that each group of tests can have its own selection of rows while sharing the fixture.
class OptionTableRows : public OptionsStore, public ::testing::WithParamInterface<OptionRow> {};
class WindowOptionRows : public OptionTableRows {};
class DumpedOptionRows : public OptionTableRows {};
class ListedOptions : public OptionsStore, public ::testing::WithParamInterface<ListedOption> {};
class StoredOptions : public ListedOptions {};

TEST_P(ListedOptions, ResetGivesTheStartValue) {
    const OptionRow& row = rowOf(GetParam());
    setText(row.variable, sampleText(row), nullptr);
    // Makes sure that the variable really left its start value; otherwise the check after the
    // reset could pass without the reset doing anything.
    ASSERT_EQ(optionText(row), sampleText(row));
    resetOptionsToProgramStart();
    EXPECT_EQ(optionText(row), GetParam().start);
}

// Saved and loaded again in both modes; keys that the save never writes are read all
// the same, and installed-only keys are neither read nor written in portable mode.
TEST_P(StoredOptions, RoundTripThroughSaveAndLoad) {
    const ListedOption& option = GetParam();
    const OptionRow& row = rowOf(option);
    // With a host, the save would first refresh variables such as the window position from it and
    // overwrite the sample.
    setOptionsHost(nullptr);
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed)
            dir.write("setup.flag", "");
        // OptRegistryEntry in portable mode is neither in its mode nor written, and in installed
        // mode it is both. OptDateAutobackup is in its mode in both passes but is not written in
        // either.
        const bool inMode = installed || option.kept != Kept::InstalledOnly;
        const bool written = inMode && option.kept != Kept::ReadOnly;
        resetOptionsToProgramStart();
        OptInstalled = setupFlagExists();
        // The folder depends on OptInstalled, so this must come after that variable is set.
        const std::string file = GetConfigPath() + "options.ini";
        setText(row.variable, sampleText(row), nullptr);
        AllowOptionsSave = true;
        SaveOptions();
        IniFile ini(file);
        // The raw value is optional: nullopt means that the key is missing, which differs from a
        // key with an empty value.
        EXPECT_EQ(ini.value(option.section, option.key),
                  written ? std::optional(sampleText(row)) : std::nullopt);
        if (!written) {
            // Puts the key in by hand, so that the load below has something to read. A read-only
            // key must then arrive, while an installed-only key in portable mode must be ignored
            // although it stands in the file.
            ini.writeString(option.section, option.key, sampleText(row));
            ASSERT_TRUE(ini.save());
        }
        // Without this the sample would still be in the variable and the load would prove nothing.
        resetOptionsToProgramStart();
        LoadOptions();
        EXPECT_EQ(optionText(row), inMode ? sampleText(row) : option.start);
    }
    EXPECT_TRUE(dlg.calls.empty());
}

TEST_P(WindowOptionRows, TakesItsOptionsWindowControl) {
    const OptionRow& row = GetParam();
    OptionsWindowValues window;
    // Sets the one field that belongs to this row; the other fields keep the defaults of the
    // struct.
    setText(row.window, sampleText(row), &window);
    host.window = window;
    // The file does not matter here. The save copies the window's values into the variables
    // whether or not it may write.
    SaveOptions();
    EXPECT_EQ(optionText(row), sampleText(row));
}

TEST_P(DumpedOptionRows, DebugDumpShowsTheLoadedValue) {
    const OptionRow& row = GetParam();
    // Rows without a key, such as one derived from another option, cannot be given a value through
    // the file; for them the dump is compared with whatever the load left in the variable.
    if (isStored(row))
        writeOptions(std::string("[") + row.section + "]\r\n" + row.key + "=" + sampleText(row) +
                     "\r\n");
    resetLog();
    setDebugMode(true);
    InitLog();
    LoadOptions();
    std::ifstream in(toPath(logPath()), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    setDebugMode(false);
    resetLog();
    if (isStored(row)) {
        EXPECT_EQ(optionText(row), sampleText(row));
    }
    // The line breaks on both sides pin the match to a whole line, so a value of 3 is not found
    // inside 31 or behind a longer label.
    EXPECT_NE(log.find("\r\n" + std::string(row.dumpLabel) + optionText(row) + "\r\n"),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Options, ListedOptions, ::testing::ValuesIn(kListedOptions), listedName);
// Leaves out the options that are not stored. Their section and key are null and must not reach
// the IniFile calls of the round trip.
INSTANTIATE_TEST_SUITE_P(Options, StoredOptions, ::testing::ValuesIn([] {
                             std::vector<ListedOption> stored;
                             for (const ListedOption& option : kListedOptions) {
                                 if (option.kept != Kept::NotStored)
                                     stored.push_back(option);
                             }
                             return stored;
                         }()),
                         listedName);
INSTANTIATE_TEST_SUITE_P(Options, WindowOptionRows,
                         ::testing::ValuesIn(rowsWhere([](const OptionRow& row) {
                             // Keeps the rows that name a field of the options window; the others
                             // have nothing for the test to set.
                             return !std::holds_alternative<std::monostate>(row.window);
                         })),
                         rowName);
INSTANTIATE_TEST_SUITE_P(Options, DumpedOptionRows,
                         ::testing::ValuesIn(rowsWhere([](const OptionRow& row) {
                             return row.dumpLabel != nullptr;
                         })),
                         rowName);

// One row per key, every written key with its own place in the save, and the dump's
// places without gaps.
TEST(OptionTable, KeysAndPlacesAreUnique) {
    std::set<std::string> keys;
    std::set<int> savePlaces;
    std::set<int> dumpPlaces;
    for (const OptionRow& row : optionTable()) {
        SCOPED_TRACE(row.name);
        // Compares addresses: looking a row up by its variable must lead back to this very row,
        // which fails if two rows share a variable.
        EXPECT_EQ(&optionRow(row.variable), &row);
        EXPECT_EQ(row.section != nullptr, isStored(row));
        if (isStored(row)) {
            // Lower-cased because the INI file matches names without regard to letter case; two
            // keys that differ in case alone would be one. The second member of the result is
            // false when the entry was already there.
            EXPECT_TRUE(keys.insert(asciiLower(std::string(row.section) + "/" + row.key)).second);
        }
        // A place in the save and being written go together: a stored row has one unless it is
        // flagged as never written, and a row that is not stored has none.
        EXPECT_EQ(row.saveAt > 0, isStored(row) && !(row.flags & ofNeverWritten));
        if (row.saveAt > 0) {
            EXPECT_TRUE(savePlaces.insert(row.saveAt).second);
        }
        EXPECT_EQ(row.dumpLabel != nullptr, row.dumpAt > 0);
        if (row.dumpAt > 0) {
            EXPECT_TRUE(dumpPlaces.insert(row.dumpAt).second);
        }
    }
    // The set is sorted, so rbegin is the largest place. As the places are different and above
    // zero, largest equal to count means 1 to n without a gap: 1, 2, 4 would give 4 against 3 and
    // fail.
    EXPECT_EQ(*savePlaces.rbegin(), static_cast<int>(savePlaces.size()));
    EXPECT_EQ(*dumpPlaces.rbegin(), static_cast<int>(dumpPlaces.size()));
}

}  // namespace
}  // namespace sorvinex
