#include "core/backup/options_rotation.h"

#include <filesystem>
#include <functional>

#include "core/app/dialogs.h"
#include "core/backup/backup_io.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

OptionsBackupResult lastResult = OptionsBackupResult::NoOptionsFile;

std::string bakName(const std::string& folder, int i) {
    return folder + "options.bak" + std::to_string(i);
}

// The copy is made under a temporary name first: a copy that cannot be made (a full or
// read-only disk) leaves the rotation as it was. `rotate` runs only once the copy is
// complete, just before it appears under `to`.
bool copyWhole(const std::string& from, const std::string& to,
               const std::function<void()>& rotate) {
    std::string why;
    backupio::InFile in;
    if (!in.open(from, why))
        return false;
    // What a stopped, killed or crashed copy left here goes first.
    const fs::path target = toPath(to);
    removeStaleTemporaries(fromPath(target.parent_path()), fromPath(target.extension()));
    const std::string tmp = temporaryNameBeside(to);
    backupio::OutFile out;
    if (!out.create(tmp, why))
        return false;
    bool shortRead = false;
    if (!out.copyFrom(in, in.size(), shortRead, why) || !out.finish(why)) {
        out.close();
        backupio::removeQuietly(tmp);
        return false;
    }
    // The copy holds what options.ini holds: a user's chmod 600 applies to it too.
    platform::giveRightsOf(from, tmp);
    rotate();
    if (!out.replace(to, why)) {
        out.close();
        backupio::removeQuietly(tmp);
        return false;
    }
    return true;
}

}  // namespace

OptionsBackupResult BackupOptionsINI() {
    const std::string folder = GetConfigPath();
    const std::string options = folder + OPTIONS_FILE;
    std::error_code ec;
    if (!fs::exists(toPath(options), ec))
        return lastResult = OptionsBackupResult::NoOptionsFile;
    // A file the program cannot read as its options (far too large, unreadable) is no
    // copy worth keeping, and it would push the good copies out of the rotation.
    if (!IniFile(options).readOk()) {
        DebugLog("Aktiv: BackupOptionsINI\r\nDie options.ini ist nicht lesbar, keine Kopie");
        return lastResult = OptionsBackupResult::NotReadable;
    }
    const auto rotate = [&folder] {
        std::error_code rotateError;
        fs::remove(toPath(bakName(folder, MaxBackups)), rotateError);
        for (int i = MaxBackups - 1; i >= 1; --i) {
            if (fs::exists(toPath(bakName(folder, i)), rotateError))
                fs::rename(toPath(bakName(folder, i)), toPath(bakName(folder, i + 1)), rotateError);
        }
    };
    if (copyWhole(options, bakName(folder, 1), rotate)) {
        DebugLog("Backup der options.ini ausgeführt");
        return lastResult = OptionsBackupResult::Copied;
    }
    dialogs().startDialog("Fehler!", "Fehler beim Erstellen des INI-Backups!", diError, dbOK);
    DebugLog("Fehler beim Backup der optionss.ini!");
    return lastResult = OptionsBackupResult::Failed;
}

std::string optionsBackupStatusText(OptionsBackupResult result) {
    switch (result) {
        case OptionsBackupResult::Copied:
            return "Ein Backup der options.ini wurde im User-Verzeichnis erstellt";
        case OptionsBackupResult::Failed:
            return "Die Sicherungskopie der options.ini konnte nicht erstellt werden!";
        case OptionsBackupResult::NoOptionsFile:
        case OptionsBackupResult::NotReadable:
            break;
    }
    return {};
}

OptionsBackupResult lastOptionsBackupResult() {
    return lastResult;
}

}  // namespace sorvinex
