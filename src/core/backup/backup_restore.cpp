/*
 * Runs the manual backup and the restore and tells the user how they went, with failures also
 * going to the debug log. StartBackup checks the folder, builds a dated name and passes it to
 * CreateCombinedBackup; the time is stored and the options are saved only after that succeeds.
 * StartRestore hands the file to the container code and words its report. Names and dates take
 * their time from one replaceable clock.
 */
#include "core/backup/backup_restore.h"

#include <filesystem>

#include "core/app/dialogs.h"
#include "core/backup/backup_container.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

// Null means the platform's local time.
platform::LocalTime (*clockNow)() = nullptr;

// Skipped entries are listed after the completion text, at most this many by name (in
// quotes, so that a blank at the end shows).
constexpr std::size_t kSkippedNamesShown = 20;

// Expects a list that is not empty. With 23 entries it gives the count 23, 20 names and "... und 3
// weitere"; with exactly 20 the last line is left out.
std::string skippedNote(const std::vector<std::string>& skipped) {
    std::string names;
    for (std::size_t i = 0; i < skipped.size() && i < kSkippedNamesShown; ++i)
        names += "\r\n„" + skipped[i] + "“";
    if (skipped.size() > kSkippedNamesShown)
        names += "\r\n... und " + std::to_string(skipped.size() - kSkippedNamesShown) + " weitere";
    return "\r\n\r\nNicht wiederhergestellt (kein gültiger Archivname oder am Ziel liegt "
           "keine Datei): " +
           std::to_string(skipped.size()) + names;
}

}  // namespace

void setBackupClock(platform::LocalTime (*now)()) {
    clockNow = now;
}

platform::LocalTime backupClockNow() {
    return clockNow ? clockNow() : platform::localNow();
}

// The pattern has no seconds, so two backups within the same minute get the same name.
std::string manualBackupFileName(const std::string& folder, const platform::LocalTime& t) {
    return withTrailingDelimiter(folder) + "Sorvinex-Backup - " +
           formatDateTime(t, "yyyy-mm-dd_hh-nn") + kBackupExtension;
}

bool CreateCombinedBackup(const std::string& BackupFileName, bool ShowSuccessMessage) {
    const BackupReport report = writeCombinedBackup(OptPfadDatenbank, BackupFileName);
    if (!report.ok) {
        DebugLog("Aktiv: CreateCombinedBackup\r\nSicherung fehlgeschlagen: " + report.problem);
        dialogs().messageBox("Fehler", report.problem, MessageIcon::Error);
        return false;
    }
    if (ShowSuccessMessage)
        dialogs().startDialog("Backup erfolgreich erstellt",
                              "Backup erfolgreich gespeichert unter:\r\n" + BackupFileName, diInfo,
                              dbOK);
    return true;
}

bool StartBackup() {
    std::error_code ec;
    // With the error code, an unreachable path gives false instead of an exception.
    if (!fs::is_directory(toPath(OptManualBackupPath), ec)) {
        dialogs().startDialog("Warnung",
                              "Der Backup-Pfad \r\n\r\n" + OptManualBackupPath + "\r\n" + "\r\n" +
                                  " ist nicht erreichbar!",
                              diError, dbOK);
        return false;
    }
    // CreateCombinedBackup has already shown the error, and the date of the last good backup stays
    // as it was.
    if (!CreateCombinedBackup(manualBackupFileName(OptManualBackupPath, backupClockNow()), true))
        return false;
    // The clock is read again after writing, so this can be later than the time in the name: 10-59
    // there and 11:00 here.
    OptDateManualBackup = formatDateTime(backupClockNow(), "dd.mm.yyyy hh:nn") + " Uhr";
    SaveOptions();
    DebugLog("StartBackup / SaveOptions wurde aufgerufen");
    return true;
}

bool StartRestore(const std::string& BakFile) {
    std::error_code ec;
    // Looks at the link itself, so a link without a target still counts as present and goes on to
    // the restore instead of ending here without a message.
    if (BakFile.empty() || !fs::exists(fs::symlink_status(toPath(BakFile), ec)))
        return false;
    DebugLog("Die Datenwiederherstellung wurde aufgerufen");
    const RestoreReport report = restoreCombinedBackup(BakFile, OptPfadDatenbank);
    if (report.outcome != RestoreReport::Outcome::Completed) {
        DebugLog("Aktiv: StartRestore\r\nWiederherstellung abgebrochen: " + report.problem);
        dialogs().messageBox("Fehler", report.problem, MessageIcon::Error);
        return true;
    }
    std::string text = "Die Dateien wurden erfolgreich wiederhergestellt.";
    if (!report.skipped.empty())
        text += skippedNote(report.skipped);
    dialogs().startDialog("Wiederherstellung abgeschlossen", text,
                          report.skipped.empty() ? diInfo : diWarning, dbOK);
    DebugLog("Restore ausgeführt");
    return true;
}

}  // namespace sorvinex
