#include "core/backup/auto_backup.h"

#include <algorithm>
#include <filesystem>

#include "core/app/dialogs.h"
#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/catalogue/catalogue_list.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAutoPrefix = "Sorvinex-AutoBackup - ";
// Digits stand where the pattern has a '#'.
constexpr std::string_view kAutoStamp = "####-##-##_##-##";

// Set during a run, because a message box shown inside it can bring the trigger back in.
bool dailyRunning = false;

// A run of the daily trigger that wrote nothing: its day and the folders it had.
struct UnwrittenRun {
    std::string day, catalogueFolder, backupFolder;
};
// An empty day means no such run; it matches no real day.
UnwrittenRun unwritten;
// The day the trigger last showed an error.
std::string messageDay;

std::string backupDayNow() {
    return formatDateTime(backupClockNow(), "yyyy-mm-dd");
}

bool foldersChangedSince(const UnwrittenRun& run) {
    return run.catalogueFolder != OptPfadDatenbank || run.backupFolder != OptAutoBackupPath;
}

// Whether the backup folder has less room than a backup of the catalogue folder takes: a
// failed write was then for lack of space (a read-only folder or a size limit is not).
bool lacksRoomForBackup(const std::string& catalogueFolder, const std::string& backupFolder) {
    std::uintmax_t needed = 0;
    (void)forEachCatalogueEntry(catalogueFolder, [&](const fs::directory_entry& entry) {
        std::error_code ec;
        const std::uintmax_t size = entry.file_size(ec);
        if (!ec)
            needed += size + encodeEntryHeader(fromPath(entry.path().filename()), 0).size();
    });
    std::error_code ec;
    const fs::space_info room = fs::space(toPath(backupFolder), ec);
    return !ec && room.available < needed;
}

// The automatic backup that may go to make room: the oldest, unless it is the last one that
// holds catalogues. Empty when it may not, or the rotation is not yet full.
std::string backupToMakeRoom(const std::vector<std::string>& rotation) {
    if (OptMaxBackups <= 0 || rotation.size() < static_cast<std::size_t>(OptMaxBackups))
        return {};
    const auto holdsCatalogues = [](const std::string& path) {
        std::error_code ec;
        return fs::file_size(toPath(path), ec) != 0 || ec;
    };
    if (!holdsCatalogues(rotation.front()))
        return rotation.front();
    for (std::size_t i = 1; i < rotation.size(); ++i) {
        if (holdsCatalogues(rotation[i]))
            return rotation.front();
    }
    return {};
}

}  // namespace

std::string autoBackupFileName(const std::string& folder, const platform::LocalTime& t) {
    return withTrailingDelimiter(folder) + std::string(kAutoPrefix) +
           formatDateTime(t, "yyyy-mm-dd_hh-nn") + kBackupExtension;
}

bool isAutoBackupName(std::string_view name) {
    const std::string_view ext = kBackupExtension;
    // The exact length comes first, so the cuts below stay within the name and extra text before
    // or after the pattern is refused.
    if (name.size() != kAutoPrefix.size() + kAutoStamp.size() + ext.size())
        return false;
    if (!equalsIgnoreAsciiCase(name.substr(0, kAutoPrefix.size()), kAutoPrefix) ||
        !equalsIgnoreAsciiCase(name.substr(name.size() - ext.size()), ext))
        return false;
    const std::string_view stamp = name.substr(kAutoPrefix.size(), kAutoStamp.size());
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // At a '#' any digit will do, elsewhere the very character: "2024-03-05_18-30" fits,
        // "2024-03-05 18-30" does not. The ranges of month or hour are not checked.
        if (kAutoStamp[i] == '#' ? !digit : stamp[i] != kAutoStamp[i])
            return false;
    }
    return true;
}

std::vector<std::string> listAutoBackups(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(toPath(folder), fs::directory_options::skip_permission_denied, ec);
    // An error while opening or stepping ends the loop, and the names found so far are returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = fromPath(it->path().filename());
        std::error_code kindEc;
        if (isAutoBackupName(name) && it->symlink_status(kindEc).type() == fs::file_type::regular)
            names.push_back(name);
    }
    // The stamp has a fixed width and runs from year to minute, so name order is time order.
    // Sorting also brings names that differ only in letter case together, which unique needs.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return asciiLower(a) < asciiLower(b);
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) {
                                return equalsIgnoreAsciiCase(a, b);
                            }),
                names.end());
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(joinPath(folder, n));
    return paths;
}

void CleanupOldAutoBackups(const std::string& keep) {
    if (OptMaxBackups <= 0)
        return;
    std::vector<std::string> list = listAutoBackups(OptAutoBackupPath);
    const std::string keepName = fromPath(toPath(keep).filename());
    // An empty catalogue folder looks just like an empty mount point or a medium that is
    // not there: its empty backup never pushes out one that holds catalogues.
    std::error_code sizeEc;
    const bool keepIsEmpty = fs::file_size(toPath(keep), sizeEc) == 0 && !sizeEc;
    // The count includes the backup to keep. With five files and a maximum of three, the two
    // oldest others go; passing over a file does not lower the count, so the loop moves on to
    // newer ones.
    std::size_t count = list.size();
    for (const std::string& path : list) {
        if (count <= static_cast<std::size_t>(OptMaxBackups))
            break;
        if (equalsIgnoreAsciiCase(fromPath(toPath(path).filename()), keepName))
            continue;
        std::error_code ec;
        // On an error file_size returns the largest possible value, so a backup of unknown size is
        // kept as well.
        if (keepIsEmpty && fs::file_size(toPath(path), ec) != 0)
            continue;
        // A file that cannot be deleted still counts as removed.
        fs::remove(toPath(path), ec);
        --count;
    }
    DebugLog("CleanupOldAutoBackups ausgeführt");
}

AutoBackupOutcome PerformAutoBackup(bool showErrors) {
    if (!OptAutoBackup)
        return AutoBackupOutcome::Off;
    const auto report = [showErrors](const std::string& text) {
        DebugLog("Aktiv: PerformAutoBackup\r\n" + text);
        if (showErrors)
            dialogs().messageBox("Fehler", text, MessageIcon::Error);
    };
    std::error_code ec;
    if (!fs::is_directory(toPath(OptAutoBackupPath), ec)) {
        report("Backup-Ordner fehlt!");
        return AutoBackupOutcome::FolderMissing;
    }
    const std::string target = autoBackupFileName(OptAutoBackupPath, backupClockNow());
    BackupReport written = writeCombinedBackup(OptPfadDatenbank, target);
    if (!written.ok && lacksRoomForBackup(OptPfadDatenbank, OptAutoBackupPath)) {
        // A backup disk with room for exactly the configured number: the oldest goes first,
        // and the backup is tried once more.
        const std::string oldest = backupToMakeRoom(listAutoBackups(OptAutoBackupPath));
        std::error_code removeEc;
        if (!oldest.empty() && fs::remove(toPath(oldest), removeEc)) {
            DebugLog("Aktiv: PerformAutoBackup\r\nKein Platz, älteste Sicherung gelöscht: " +
                     oldest + "\r\n" + written.problem);
            written = writeCombinedBackup(OptPfadDatenbank, target);
        }
    }
    if (!written.ok) {
        report(written.problem);
        DebugLog("AutoBackup fehlgeschlagen");
        return AutoBackupOutcome::Failed;
    }
    CleanupOldAutoBackups(target);
    DebugLog("AutoBackup ausgeführt");
    return AutoBackupOutcome::Written;
}

bool dailyAutoBackupDue() {
    if (dailyRunning)
        return false;
    const std::string today = backupDayNow();
    // This goes before the recorded date, because a run that found no folder records the day as
    // well; a changed folder must still allow another try.
    if (unwritten.day == today)
        return foldersChangedSince(unwritten);
    return OptDateAutobackup != today;
}

DailyAutoBackup DailyAutoBackupIfDue() {
    if (!dailyAutoBackupDue())
        return DailyAutoBackup::NotDue;
    const std::string today = backupDayNow();
    const bool showErrors = messageDay != today;
    AutoBackupOutcome outcome;
    {
        struct Running {
            Running() { dailyRunning = true; }
            ~Running() { dailyRunning = false; }
        } running;
        outcome = PerformAutoBackup(showErrors);
    }
    const bool nothingWritten =
        outcome == AutoBackupOutcome::Failed || outcome == AutoBackupOutcome::FolderMissing;
    unwritten =
        nothingWritten ? UnwrittenRun{today, OptPfadDatenbank, OptAutoBackupPath} : UnwrittenRun{};
    if (nothingWritten && showErrors)
        messageDay = today;
    if (outcome == AutoBackupOutcome::Failed)
        return DailyAutoBackup::Failed;
    SetAutobackupDate(outcome == AutoBackupOutcome::Written);
    return DailyAutoBackup::Done;
}

void skipDailyAutoBackupToday() {
    // Changes the option in memory only, which is enough for dailyAutoBackupDue.
    OptDateAutobackup = backupDayNow();
}

void resetDailyAutoBackupState() {
    dailyRunning = false;
    unwritten = {};
    messageDay.clear();
}

}  // namespace sorvinex
