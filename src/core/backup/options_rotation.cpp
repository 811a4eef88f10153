#include "core/backup/options_rotation.h"

#include <filesystem>

#include "core/app/dialogs.h"
#include "core/backup/backup_io.h"
#include "core/config/debug_log.h"
#include "core/config/sl_options.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

OptionsBackupResult lastResult = OptionsBackupResult::NoOptionsFile;

std::string bakName(const std::string& folder, int i) {
    return folder + "options.bak" + std::to_string(i);
}

// The copy appears under `to` complete or not at all.
bool copyWhole(const std::string& from, const std::string& to) {
    std::string why;
    backupio::InFile in;
    if (!in.open(from, why))
        return false;
    const std::string tmp = temporaryNameBeside(to);
    backupio::OutFile out;
    if (!out.create(tmp, why))
        return false;
    bool shortRead = false;
    if (!out.copyFrom(in, in.size(), shortRead, why) || !out.finish(why) ||
        !backupio::replaceFile(tmp, to, why)) {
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
    fs::remove(toPath(bakName(folder, MaxBackups)), ec);
    for (int i = MaxBackups - 1; i >= 1; --i) {
        if (fs::exists(toPath(bakName(folder, i)), ec))
            fs::rename(toPath(bakName(folder, i)), toPath(bakName(folder, i + 1)), ec);
    }
    if (copyWhole(options, bakName(folder, 1))) {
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
            break;
    }
    return {};
}

OptionsBackupResult lastOptionsBackupResult() {
    return lastResult;
}

}  // namespace sorvinex
