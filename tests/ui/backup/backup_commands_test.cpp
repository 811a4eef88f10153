// The backup and restore commands of the main window, from the menu and from a backup
// file on the command line, and the daily automatic backup of the activation.
#include "ui/backup/backup_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/backup/auto_backup.h"
#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "support/file_rights.h"
#include "support/loop_medium.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::DialogCall;

// Runs the backup and restore commands of a real main window on catalogue and backup folders
// inside the sandbox. Dialog answers are queued beforehand, and each test then compares the
// sequence of dialogs, the files on disk and the recorded dates. The backup clock is replaced by
// fixed times, this one being 05.03.2024 14:07, so file names and dates can be written out in
// full. Clock, modal runner and the state of the daily backup are global and are reset around each
// test.
platform::LocalTime fixedNow() {
    return {2024, 3, 5, 14, 7, 0};
}

// The bytes of one file in a backup: a header with name and size in bytes, then the content.
// Entries simply follow one another, so joining two gives a backup of two files, and a backup of
// one catalogue equals a single entry.
std::string entry(const std::string& name, const std::string& content) {
    return encodeEntryHeader(name, static_cast<std::int64_t>(content.size())) + content;
}

class BackupCommands : public test::SandboxTest {
protected:
    // The folders and options must be ready before a test builds its window, which reads them at
    // start. The state of the daily backup is reset, or an earlier test's run could count as
    // today's.
    void SetUp() override {
        resetDailyAutoBackupState();
        setBackupClock(&fixedNow);
        catalogues = kat();
        writeOptions("[Backup]\r\nManualBackupPath=" + manual() + "\r\nAutoBackupPath=" + manual() +
                     "\r\n");
        fs::create_directories(toPath(kat()));
        fs::create_directories(toPath(manual()));
        TfrmMain::modalRunner = [](QDialog&) { return 0; };
    }
    void TearDown() override {
        TfrmMain::modalRunner = nullptr;
        setBackupClock(nullptr);
        resetDailyAutoBackupState();
    }

    std::string kat() const { return programDir.file("kat"); }
    std::string manual() const { return programDir.file("sicher"); }

    // The first column of the list, which holds the names without their extension: "Neu" for
    // Neu.sorvx. Sorted, so the tests do not depend on the order of the rows.
    std::vector<std::string> listed(const TfrmMain& frm) const {
        std::vector<std::string> rows;
        for (int i = 0; i < frm.lvDatabases->topLevelItemCount(); ++i)
            rows.push_back(fromQ(frm.lvDatabases->topLevelItem(i)->text(0)));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> headlines() const {
        std::vector<std::string> h;
        for (const DialogCall& c : dialogs.calls)
            h.push_back(c.kind == "file" ? "<file>" : c.headline);
        return h;
    }
};

TEST_F(BackupCommands, StartUpRestoreUsesThePathAsTypedAndOnlyOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file systems ignore letter case: the two names are one file";
#endif
    // On a file system that tells letter case apart these are two files.
    const std::string typed = programDir.write("Sicherung.SVBAK", entry("Neu.sorvx", "typed"));
    programDir.write("sicherung.svbak", entry("Falsch.sorvx", "lower-cased"));
    // Used up in this order: the offer to restore, the warning about overwriting, the closing
    // message.
    dialogs.startDialogAnswers = {drYes, drYes, drOK};

    // The restore runs inside the constructor, so the answers had to be queued before it.
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{typed});

    EXPECT_EQ(headlines(),
              (std::vector<std::string>{"Wiederherstellung", "Wiederherstellung starten",
                                        "Wiederherstellung abgeschlossen"}));
    EXPECT_EQ(programDir.read("kat/Neu.sorvx"), "typed");
    EXPECT_FALSE(fs::exists(programDir.path() / "kat" / "Falsch.sorvx"));
    EXPECT_EQ(listed(*frm), std::vector<std::string>{"Neu"});
    EXPECT_FALSE(frm->terminateRequested());

    // A later restore from the menu asks for a file in the manual backup folder.
    dialogs.calls.clear();
    // Only the warning gets an answer. No file is queued, so the file dialog ends as if cancelled.
    dialogs.startDialogAnswers = {drYes};
    frm->performMenuItem(frm->mnuSorvXRestore);
    ASSERT_EQ(headlines(), (std::vector<std::string>{"Wiederherstellung starten", "<file>",
                                                     "Wiederherstellung abgebrochen"}));
    // The recorded text joins the start folder and the filter with "|". The folder shows that the
    // path from the command line is not used again.
    EXPECT_EQ(dialogs.calls[1].text, manual() + "|Sorvinex-Backup (*.svbak)|*.svbak");
    EXPECT_EQ(dialogs.calls[2].text, "Die Wiederherstellung wurde vom Benutzer abgebrochen");
}

TEST_F(BackupCommands, AnsweringNoChangesNothing) {
    programDir.write("kat/Alt.sorvx", "old");
    const std::string file = programDir.write("b.svbak", entry("Alt.sorvx", "new"));
    // Yes to the offer, No to the warning: the old catalogue must survive although the backup
    // holds one of the same name.
    dialogs.startDialogAnswers = {drYes, drNo};
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{file});
    EXPECT_EQ(headlines(),
              (std::vector<std::string>{"Wiederherstellung", "Wiederherstellung starten"}));
    const DialogCall& ask = dialogs.calls[1];
    EXPECT_EQ(ask.text,
              "Alle vorhandenen sorvx-Dateien im Zielverzeichnis werden überschrieben!\r\nMöchten "
              "Sie fortfahren?");
    EXPECT_EQ(ask.icon, diWarning);
    EXPECT_EQ(ask.buttons, dbYesNo);
    EXPECT_EQ(programDir.read("kat/Alt.sorvx"), "old");

    dialogs.calls.clear();
    // From the menu the first offer is left out, so the No goes to the warning itself.
    dialogs.startDialogAnswers = {drNo};
    frm->performMenuItem(frm->mnuSorvXRestore);
    EXPECT_EQ(headlines(), std::vector<std::string>{"Wiederherstellung starten"});
    EXPECT_EQ(programDir.read("kat/Alt.sorvx"), "old");
}

// The list is empty at first, so the two names can appear only if the command reads the folder
// again after the restore.
TEST_F(BackupCommands, MenuRestoreOfAChosenFileReloadsTheList) {
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    EXPECT_TRUE(listed(*frm).empty());
    const std::string file =
        programDir.write("sicher/x.svbak", entry("Eins.sorvx", "1") + entry("Zwei.sorvx", "2"));
    dialogs.startDialogAnswers = {drYes};
    dialogs.fileAnswers = {file};
    frm->performMenuItem(frm->mnuSorvXRestore);
    EXPECT_EQ(listed(*frm), (std::vector<std::string>{"Eins", "Zwei"}));
    EXPECT_EQ(headlines().back(), "Wiederherstellung abgeschlossen");
    EXPECT_EQ(dialogs.calls.back().text, "Die Dateien wurden erfolgreich wiederhergestellt.");
}

TEST_F(BackupCommands, BackupNeedsCataloguesThenWritesAndRecordsTheTime) {
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    // The catalogue folder is empty here: the command must refuse and leave no file behind.
    frm->performMenuItem(frm->mnuSorvXBackup);
    ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Keine Archive vorhanden!",
                                     "Im Datenverzeichnis befinden sich keine Archive zum sichern!",
                                     diError, dbOK));
    EXPECT_TRUE(fs::is_empty(toPath(manual())));

    programDir.write("kat/A.sorvx", "abc");
    frm->LoadSORVXFiles(OptPfadDatenbank);
    dialogs.calls.clear();
    frm->performMenuItem(frm->mnuSorvXBackup);
    // The fixed clock gives the name: 2024-03-05 at 14:07 becomes "2024-03-05_14-07".
    const std::string written = manual() + test::kSep + "Sorvinex-Backup - 2024-03-05_14-07.svbak";
    ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Backup erfolgreich erstellt",
                                     "Backup erfolgreich gespeichert unter:\r\n" + written, diInfo,
                                     dbOK));
    EXPECT_EQ(programDir.read("sicher/Sorvinex-Backup - 2024-03-05_14-07.svbak"),
              entry("A.sorvx", "abc"));
    EXPECT_EQ(OptDateManualBackup, "05.03.2024 14:07 Uhr");
}

// The backup command decides from the catalogue folder as it is at the command, not from
// the list as it was last shown: a folder emptied since is refused with no file written and
// no date changed; one filled since is backed up.
TEST_F(BackupCommands, BackupDecidesFromTheFolderAsItIsNow) {
    // A date from an earlier backup, which a refused command must leave as it is.
    const std::string lastManual = "04.03.2024 09:00 Uhr";
    writeOptions("[Backup]\r\nManualBackupPath=" + manual() + "\r\nAutoBackupPath=" + manual() +
                 "\r\nLastManualBackup=" + lastManual + "\r\n");
    // Each way removes the only catalogue after the window has listed it, once through the window
    // and once behind its back.
    const struct {
        const char* how;
        std::function<void(TfrmMain&)> empty;
    } ways[] = {
        {"deleted in the window",
         [&](TfrmMain& frm) {
             // The delete command works on the chosen row, so the row is made current and selected
             // first; the queued Yes confirms the deletion.
             QTreeWidgetItem* row = frm.lvDatabases->topLevelItem(0);
             frm.lvDatabases->setCurrentItem(row);
             row->setSelected(true);
             dialogs.startDialogAnswers = {drYes};
             frm.pomnuDeleteFileClick();
         }},
        {"deleted by another program", [&](TfrmMain&) { fs::remove(toPath(kat() + "/A.sorvx")); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Written again in each round, because the round before has deleted it.
        programDir.write("kat/A.sorvx", "abc");
        auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
        // The window must have listed the catalogue, or the command would have no outdated list to
        // be misled by.
        ASSERT_EQ(frm->Archive, 1);
        // Taken after the window is built, so that what the start itself may write does not count
        // as a change.
        const std::string options = programDir.read("options.ini");
        way.empty(*frm);
        ASSERT_FALSE(fs::exists(toPath(kat() + "/A.sorvx")));
        dialogs.calls.clear();
        frm->performMenuItem(frm->mnuSorvXBackup);
        EXPECT_TRUE(test::oneStartDialog(
            dialogs.calls, "Keine Archive vorhanden!",
            "Im Datenverzeichnis befinden sich keine Archive zum sichern!", diError, dbOK));
        EXPECT_TRUE(fs::is_empty(toPath(manual())));
        EXPECT_EQ(OptDateManualBackup, lastManual);
        EXPECT_EQ(programDir.read("options.ini"), options);
        // The status bar has to show the folder as the command found it, not the count from the
        // start.
        EXPECT_EQ(frm->statusText(0), "Archive: 0");
    }

    // Listed empty, then a catalogue is added by another program: it is backed up.
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    // Both ways above left the folder empty, so this window starts with nothing listed.
    ASSERT_EQ(frm->Archive, 0);
    programDir.write("kat/B.sorvx", "neu");
    dialogs.calls.clear();
    frm->performMenuItem(frm->mnuSorvXBackup);
    ASSERT_EQ(headlines(), std::vector<std::string>{"Backup erfolgreich erstellt"});
    EXPECT_EQ(programDir.read("sicher/Sorvinex-Backup - 2024-03-05_14-07.svbak"),
              entry("B.sorvx", "neu"));
    EXPECT_EQ(frm->Archive, 1);
}

// The catalogue folder on a stick that was pulled: its mount point is an empty folder now.
TEST_F(BackupCommands, BackupOfAnUnmountedMediumIsRefused) {
    // Declared before the medium and so destroyed after it.
    test::TempDir media;
    test::LoopMedium stick(media, "SVXBACKUP");
    if (!stick.mountAt(kat()))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    const std::string lastManual = "04.03.2024 09:00 Uhr";
    writeOptions("[Backup]\r\nManualBackupPath=" + manual() + "\r\nAutoBackupPath=" + manual() +
                 "\r\nLastManualBackup=" + lastManual + "\r\n");
    // Written after mounting, so the file lies on the medium and disappears with it.
    programDir.write("kat/A.sorvx", "abc");
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    ASSERT_EQ(frm->Archive, 1);
    const std::string options = programDir.read("options.ini");
    stick.unmount();
    // The folder itself is still there, so a test for its existence alone would let the command go
    // on with nothing to save.
    ASSERT_TRUE(fs::is_directory(toPath(kat())));
    frm->performMenuItem(frm->mnuSorvXBackup);
    EXPECT_TRUE(test::oneStartDialog(dialogs.calls, "Keine Archive vorhanden!",
                                     "Im Datenverzeichnis befinden sich keine Archive zum sichern!",
                                     diError, dbOK));
    EXPECT_TRUE(fs::is_empty(toPath(manual())));
    EXPECT_EQ(OptDateManualBackup, lastManual);
    EXPECT_EQ(programDir.read("options.ini"), options);
}

TEST_F(BackupCommands, MissingManualBackupFolderIsNamed) {
    programDir.write("kat/A.sorvx", "abc");
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    // Removed only after the window is built, so the commands themselves have to notice that it is
    // missing.
    fs::remove_all(toPath(manual()));
    frm->performMenuItem(frm->mnuSorvXBackup);
    dialogs.startDialogAnswers = {drYes};
    frm->performMenuItem(frm->mnuSorvXRestore);
    // One box from the backup and two from the restore: its warning, answered with Yes, and then
    // the missing folder. The warning is calls[1], which is why the checks go from 0 to 2.
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[0].headline, "Warnung");
    EXPECT_EQ(dialogs.calls[0].text,
              "Der Backup-Pfad \r\n\r\n" + manual() + "\r\n\r\n ist nicht erreichbar!");
    EXPECT_EQ(dialogs.calls[2].headline, "Pfad nicht gefunden");
    EXPECT_EQ(dialogs.calls[2].text,
              "Das vorgegebene Verzeichnis\r\n\r\n" + manual() + "\r\n\r\nwurde nicht gefunden");
    // No backup was written, so no date may be recorded.
    EXPECT_TRUE(OptDateManualBackup.empty());
}

TEST_F(BackupCommands, DailyAutoBackupRunsOnceFromTheActivation) {
    programDir.write("kat/A.sorvx", "abc");
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    // Set after the window is built, because the options of this fixture do not switch the
    // automatic backup on.
    OptAutoBackup = true;
    // The result tells whether a backup was due. The second call finds the day done and returns
    // false, so one file remains.
    EXPECT_TRUE(runDailyAutoBackupIfDue(*frm));
    EXPECT_FALSE(runDailyAutoBackupIfDue(*frm));
    EXPECT_EQ(listAutoBackups(manual()).size(), 1u);
    EXPECT_TRUE(dialogs.calls.empty());
}

// At namespace scope because trayClock is a plain function and cannot reach a test's locals.
int trayDay = 1;
platform::LocalTime trayClock() {
    return {2026, 12, trayDay, 9, 30, 0};
}

// The program stays open for ten days and is activated a few times each day; on day 5 the
// catalogue folder is gone (a medium not plugged in), on day 7 the backup folder cannot be
// written. A day without a backup is not recorded in options.ini.
TEST_F(BackupCommands, TenDaysInTheTrayWithOneDayWithoutTheCatalogueFolder) {
    const std::string autoFolder = programDir.file("auto");
    fs::create_directories(toPath(autoFolder));
    writeOptions("[Backup]\r\nAutoBackup=1\r\nAnzahlBackup=3\r\nAutoBackupPath=" + autoFolder +
                 "\r\nManualBackupPath=" + manual() + "\r\n");
    trayDay = 1;
    setBackupClock(&trayClock);
    auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
    // The name expected for a day at 09:30. The day has two digits, so the names sort by date: day
    // 5 gives "2026-12-05_09-30".
    const auto stamp = [](int day) {
        char name[64];
        std::snprintf(name, sizeof name, "Sorvinex-AutoBackup - 2026-12-%02d_09-30.svbak", day);
        return std::string(name);
    };
    std::map<std::string, std::string> made;  // every backup, as it was written
    std::string lastGoodDay;
    for (int day = 1; day <= 10; ++day) {
        SCOPED_TRACE(day);
        trayDay = day;
        // The content differs from day to day, so a backup that was overwritten or mixed up shows
        // in the comparison. It is written before the folder is moved away on day 5 and comes back
        // with it.
        programDir.write("kat/A.sorvx", "Tag " + std::to_string(day));
        if (day == 5)
            fs::rename(toPath(kat()), toPath(kat() + " weg"));
        // Day 7: the backup folder cannot be written to, where a folder's mode can say so.
        const bool blocked = day == 7 && test::kFolderModesApply;
        // Held only while day 7's activations run, and released before the folder's mode is
        // restored.
        std::optional<test::FileRightsApply> rights;
        if (blocked) {
            rights.emplace();
            // Without the write right the old backups can still be listed and read, but nothing
            // can be added or deleted.
            fs::permissions(toPath(autoFolder), fs::perms::owner_read | fs::perms::owner_exec);
        }
        // Three activations a day: a good day must give one backup, and a failed day one message
        // and not three.
        for (int i = 0; i < 3; ++i)
            frm->FormActivate();
        rights.reset();
        fs::permissions(toPath(autoFolder), fs::perms::owner_all);
        if (day == 5) {
            fs::rename(toPath(kat() + " weg"), toPath(kat()));
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].kind, "messageBox");
            EXPECT_NE(dialogs.calls[0].text.find(kat()), std::string::npos);
        } else if (blocked) {
            // The calls are not cleared between the days, so this is day 5's message plus one
            // more.
            ASSERT_EQ(dialogs.calls.size(), 2u);
            EXPECT_EQ(dialogs.calls[1].kind, "messageBox");
        } else {
            // Only days with a backup are entered, so the failed ones use up none of the three
            // places.
            made[stamp(day)] = entry("A.sorvx", "Tag " + std::to_string(day));
            lastGoodDay = "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        }
        // The three newest backups, each byte for byte as it was written.
        std::map<std::string, std::string> expected;
        // Walks from the newest name backwards. Where folder modes apply, the three after day 8
        // are days 8, 6 and 4, because days 5 and 7 made none.
        for (auto it = made.rbegin(); it != made.rend() && expected.size() < 3; ++it)
            expected.insert(*it);
        std::map<std::string, std::string> present;
        // Takes in every file of the folder, so a half-written or left-over file fails the
        // comparison as well.
        for (const auto& e : fs::directory_iterator(toPath(autoFolder)))
            present[fromPath(e.path().filename())] =
                programDir.read("auto/" + fromPath(e.path().filename()));
        EXPECT_EQ(present, expected);
        // After a failed day the date of the last good one must still stand: after day 5 it is
        // 2026-12-04.
        EXPECT_EQ(IniFile(programDir.file("options.ini")).readString("Backup", "LastBackup", ""),
                  lastGoodDay);
    }
    // One message for each failed day; where folder modes do not apply, day 7 is an ordinary day.
    EXPECT_EQ(dialogs.calls.size(), test::kFolderModesApply ? 2u : 1u);
}

}  // namespace
}  // namespace sorvinex
