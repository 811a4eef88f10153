/*
 * Runs the backup, the restore and the daily backup as blocking calls. The core work goes through
 * `busy`, which shows the wait cursor and replaces the global dialog object with a wrapper, so a
 * message raised deep inside the work appears with a normal cursor. The questions and checks
 * before the work use the plain dialogs. Only a restore that reports success is followed by a
 * reload of the catalogue list.
 */
#include "ui/backup/backup_commands.h"

#include <QApplication>
#include <QCursor>
#include <filesystem>

#include "core/app/dialogs.h"
#include "core/backup/auto_backup.h"
#include "core/backup/backup_restore.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "ui/app/main_window_link.h"

namespace sorvinex {

namespace {

// The wait cursor while the window is blocked; it goes when a dialog needs the user.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each push needs exactly one pop; the destructor of
    // a copy would pop a cursor that is not its own.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Dialogs shown while busy get the normal cursor back.
class CursorFreeDialogs final : public Dialogs {
public:
    // Makes itself the global dialog object, and the destructor puts `inner` back. `inner` must
    // therefore outlive it, and nested instances must end in reverse order.
    explicit CursorFreeDialogs(Dialogs& inner) : inner_(inner) { setDialogs(this); }
    ~CursorFreeDialogs() override { setDialogs(&inner_); }
    TDialogResult startDialog(const std::string& h, const std::string& t, TDialogIcon i,
                              TDialogButtons b) override {
        // Lives until the dialog's answer has been obtained, so the arrow holds for the whole
        // dialog and goes even if the call throws.
        Pause p;
        return inner_.startDialog(h, t, i, b);
    }
    int questionDialog(const std::string& c, const std::string& t, MessageIcon i,
                       const std::vector<std::string>& b) override {
        Pause p;
        return inner_.questionDialog(c, t, i, b);
    }
    void messageBox(const std::string& t, const std::string& x, MessageIcon i) override {
        Pause p;
        inner_.messageBox(t, x, i);
    }
    void showMessage(const std::string& t) override {
        Pause p;
        inner_.showMessage(t);
    }
    std::optional<std::string> chooseFolder(const std::string& t, const std::string& s) override {
        Pause p;
        return inner_.chooseFolder(t, s);
    }
    std::optional<std::string> chooseFile(const std::string& t, const std::string& s,
                                          const std::string& f) override {
        Pause p;
        return inner_.chooseFile(t, s, f);
    }

private:
    // Lays an arrow over the wait cursor instead of removing it; the pop uncovers the wait cursor
    // again.
    struct Pause {
        Pause() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
        ~Pause() { QApplication::restoreOverrideCursor(); }
    };
    Dialogs& inner_;
};

// Runs `work` with the wait cursor.
template <class F>
auto busy(F&& work) {
    // The order counts: `dialogs()` is read before the wrapper registers itself, and on leaving,
    // the dialogs are put back first and the cursor after them, also when `work` throws.
    BusyCursor cursor;
    CursorFreeDialogs guard(dialogs());
    return work();
}

// The error code overload does not throw: a path that cannot be examined counts as no folder.
bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(toPath(path), ec);
}

void restoreAndReload(MainWindowLink& link, const std::string& file) {
    // `busy` has ended when the reload starts, so the reload runs with the previous cursor and the
    // plain dialogs.
    if (busy([&] { return StartRestore(file); }))
        link.reloadCatalogueList(OptPfadDatenbank);
}

}  // namespace

void runBackupCommand(MainWindowLink&, int archiveCount) {
    if (archiveCount == 0) {
        dialogs().startDialog("Keine Archive vorhanden!",
                              "Im Datenverzeichnis befinden sich keine Archive zum sichern!",
                              diError, dbOK);
        return;
    }
    busy([] { return StartBackup(); });
}

void runRestoreCommand(MainWindowLink& link, const std::string& commandLineParameter,
                       const std::optional<std::string>& startupBackupFile) {
    const TDialogResult answer = dialogs().startDialog(
        "Wiederherstellung starten",
        "Alle vorhandenen sorvx-Dateien im Zielverzeichnis werden überschrieben!\r\nMöchten "
        "Sie fortfahren?",
        diWarning, dbYesNo);
    // Logged before the answer is looked at, so a declined restore is in the log too.
    DebugLog("Aktiv: MainUnit / mnuSorvXRestoreClick\r\nCommandLineParameter: " +
             commandLineParameter);
    if (answer != drYes)
        return;
    // A file from start-up skips the folder check and the file dialog, but not the warning above.
    if (startupBackupFile) {
        restoreAndReload(link, *startupBackupFile);
        return;
    }
    if (!isFolder(OptManualBackupPath)) {
        dialogs().startDialog("Pfad nicht gefunden",
                              "Das vorgegebene Verzeichnis\r\n\r\n" + OptManualBackupPath + "\r\n" +
                                  "\r\n" + "wurde nicht gefunden",
                              diError, dbOK);
        return;
    }
    const std::optional<std::string> file = dialogs().chooseFile(
        "Sicherung wiederherstellen", OptManualBackupPath, "Sorvinex-Backup (*.svbak)|*.svbak");
    if (!file) {
        dialogs().startDialog("Wiederherstellung abgebrochen",
                              "Die Wiederherstellung wurde vom Benutzer abgebrochen", diInfo, dbOK);
        return;
    }
    restoreAndReload(link, *file);
}

bool runDailyAutoBackupIfDue(MainWindowLink&) {
    if (!dailyAutoBackupDue())
        return false;
    // The check above keeps wait cursor and wrapper out of activations with nothing due. The call
    // reports for itself whether the backup was due, and every result but NotDue counts as fired.
    return busy([] { return DailyAutoBackupIfDue(); }) != DailyAutoBackup::NotDue;
}

}  // namespace sorvinex
