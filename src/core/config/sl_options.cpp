/*
 * Loads the option variables from the INI file, settles the catalogue folder and writes the
 * variables back. The mode, installed or portable, comes first because it decides the folder of
 * both INI files. Loading then reads the keys, replaces an empty or unreachable catalogue folder
 * and fills the search history; saving first takes over what the windows hold and writes only
 * while AllowOptionsSave is set. The option variables, the host pointer and the standard path are
 * process-wide state without locking, and the standard path has to be set before loading needs it
 * as a fallback.
 */
#include "core/config/sl_options.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/app/dialogs.h"
#include "core/backup/options_rotation.h"
#include "core/config/debug_log.h"
#include "core/config/ini_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/drives.h"
#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {

namespace {

// Null until a host is installed, so each use tests it first.
OptionsHost* host = nullptr;
// Stays empty until setStandardDataPath is called; LoadOptions copies it as it stands when the
// stored folder cannot be used.
std::string standardPath;
std::string programFolderOverride;

constexpr const char* kOptions = "Options";
constexpr const char* kWindowPosition = "WindowPosition";
constexpr const char* kBackup = "Backup";
constexpr const char* kUpdate = "Update";
constexpr const char* kHistorySection = "SearchHistory";

// The spin box of the options window offers 1 to 10 history entries.
constexpr int kMinHistory = 1;
// SaveSearchHistory clamps to this range, whatever number the file or the window supplied.
constexpr int kMaxHistory = 10;

std::string optionsFile() {
    return GetConfigPath() + OPTIONS_FILE;
}
std::string historyFile() {
    return GetConfigPath() + HISTORY_FILE;
}

std::string backupPathFrom(const std::string& dataPath) {
    return dataPath + platform::kPathDelim + "backups";
}

std::string flag(bool b) {
    return b ? "1" : "0";
}

void reportSaveFailure(const std::string& file, const std::string& why) {
    DebugLog("Aktiv: SL_Options\r\nSpeichern fehlgeschlagen: " + file + " - " + why);
    dialogs().startDialog(
        "Fehler!", "Die Datei\r\n" + file + "\r\nkonnte nicht gespeichert werden!\r\n\r\n" + why,
        diError, dbOK);
}

// Reports a failure to the log and the user but returns nothing, so callers carry on as after a
// successful save.
void saveIni(const IniFile& ini) {
    std::string why;
    if (!ini.save(&why))
        reportSaveFailure(ini.path(), why);
}

// With the option off, the key already in the file is left untouched instead of being removed.
// SaveOptions and SaveFolderSearch share this rule.
void writeFolderSearch(IniFile& ini) {
    if (OptSaveFolderSearch)
        ini.writeBool(kOptions, "SearchFolders", OptNachVerzeichnissenSuchen);
}

// History entries Search0..Search<limit-1> in index order. Walks the keys that exist
// instead of every index, so a huge limit in a damaged file cannot stall the start.
std::vector<std::string> historyEntries(const IniFile& ini, int limit) {
    std::vector<std::pair<int, std::string>> found;
    for (auto& [key, value] : ini.sectionValues(kHistorySection)) {
        // The prefix has six characters, so a usable key has at least seven: Search4 leaves the
        // digits 4. An entry with an empty value is skipped.
        if (value.empty() || key.size() < 7 || !equalsIgnoreAsciiCase(key.substr(0, 6), "Search"))
            continue;
        std::string digits = key.substr(6);
        if (digits.size() > 1 && digits.front() == '0')
            continue;
        // Lets only plain digits through to the number parser, which rules out signs and blanks.
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int index = 0;
        // A number that does not fit 32 bits is dropped like one beyond the limit.
        if (!parseInt32(digits, index) || index >= limit)
            continue;
        found.emplace_back(index, value);
    }
    // Orders by number, not by text, so Search10 follows Search9. Gaps close up: with a limit of
    // 3, the keys Search2, Search0 and Search5 give the values of Search0 and Search2.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> items;
    for (auto& f : found)
        items.push_back(std::move(f.second));
    return items;
}

// Replaces the platform's drive test while it is set; an empty function means the platform is
// asked.
std::function<bool(char)> driveCheck;

}  // namespace

void setOptionsHost(OptionsHost* h) {
    host = h;
}
void setStandardDataPath(const std::string& path) {
    standardPath = path;
}
const std::string& standardDataPath() {
    return standardPath;
}
void setProgramFolder(const std::string& folder) {
    programFolderOverride = folder;
}
void setDriveExistsFunction(std::function<bool(char)> check) {
    driveCheck = std::move(check);
}

// The override wins while it is not empty. The trailing delimiter is part of the contract, since
// callers append file names directly.
std::string programFolder() {
    return withTrailingDelimiter(programFolderOverride.empty() ? platform::programFolder()
                                                               : programFolderOverride);
}

// Also clears AllowOptionsSave, so after a reset SaveOptions leaves the file alone until that
// variable is set again.
void resetOptionsToProgramStart() {
    OptNachVerzeichnissenSuchen = false;
    OptFensterZentriert = true;
    OptFensterLinks = 200;
    OptFensterTop = 200;
    OptMinimierenInSystray = false;
    OptSuchhistorySpeichern = false;
    OptMaxHistoryEntries = 10;
    OptPfadDatenbank.clear();
    OptStartscreen = true;
    OptShowAdminOptions = true;
    OptSaveFolderSearch = true;
    OptRegistryEntry = false;
    OptAutoBackup = false;
    OptMaxBackups = 5;
    OptManualBackupPath.clear();
    OptAutoBackupPath.clear();
    OptDateAutobackup.clear();
    OptDateManualBackup.clear();
    OptAutoUpdate = false;
    OptUpdateIntervall = 1;
    OptLastUpdate.clear();
    OptInstalled = false;
    OptFensterpositionSpeichern = false;
    AllowOptionsSave = false;
    OptSearchWholeWords = false;
    SearchActive = false;
}

// The error code overload does not throw: a path that cannot be examined counts as no flag, and so
// does a folder of that name.
bool setupFlagExists() {
    std::error_code ec;
    return std::filesystem::is_regular_file(toPath(programFolder() + SETUP_FLAG_FILE), ec);
}

std::string standardDataPathFor(bool installed) {
    return (installed ? GetConfigPath() : programFolder()) + "data";
}

std::string configFolderFor(bool installed) {
    return installed
               ? withTrailingDelimiter(joinPath(platform::appDataFolder(), CONFIG_FOLDER_NAME))
               : programFolder();
}

// Determines the mode from the flag file instead of OptInstalled, so it gives the right answer
// before LoadOptions has run. It uses configFolderFor and not GetConfigPath because the latter
// would create the folder.
std::string settledCatalogueFolder() {
    const bool installed = setupFlagExists();
    const IniFile ini(configFolderFor(installed) + OPTIONS_FILE);
    std::string dataPath = ini.readString(kOptions, "DataPath", "");
    // The first character is taken as the drive letter. With X:\Data stored and no drive X, the
    // path is cleared and the standard folder is returned.
    if (!dataPath.empty() && !DriveExists(dataPath.front()))
        dataPath.clear();
    return dataPath.empty() ? configFolderFor(installed) + "data" : dataPath;
}

// Follows OptInstalled, so that variable must be set before a path is asked for. The folder is
// created on the way; an error there is dropped and the path returned regardless, which leaves it
// to the later file access to fail.
std::string GetConfigPath() {
    std::string result = configFolderFor(OptInstalled);
    std::error_code ec;
    std::filesystem::create_directories(toPath(result), ec);
    return result;
}

bool DriveExists(char driveLetter) {
    return driveCheck ? driveCheck(driveLetter) : platform::driveExists(driveLetter);
}

// Reads the file, then settles the values that depend on each other: catalogue folder first, then
// history and manual backup folder. The drive question can block here until the user answers.
void LoadOptions() {
    std::vector<std::string> dump;
    DebugLog("============ Debugging gestartet ============\r\n");
    DebugLog("LoadOptions aktiviert");

    // Has to precede optionsFile(), which picks the folder by this variable.
    OptInstalled = setupFlagExists();

    const std::string file = optionsFile();
    std::error_code ec;
    // A missing file is reported but does not end the load; the reads below then supply their
    // default values.
    if (!std::filesystem::exists(toPath(file), ec)) {
        DebugLog("Load Options aktiv - DataPath: " + file + " nicht gefunden!");
        dialogs().startDialog("Datei nicht gefunden", "Die options.ini wurde nicht gefunden",
                              diError, dbOK);
    }
    const IniFile ini(file);

    // Two key names are accepted. SearchFolders is read second and wins when both exist; with
    // neither, the variable keeps the value it had.
    if (ini.valueExists(kOptions, "SearchFolder"))
        OptNachVerzeichnissenSuchen = ini.readBool(kOptions, "SearchFolder", true);
    if (ini.valueExists(kOptions, "SearchFolders"))
        OptNachVerzeichnissenSuchen = ini.readBool(kOptions, "SearchFolders", true);
    OptFensterZentriert = ini.readBool(kWindowPosition, "StartCentered", true);
    // Has no key of its own: it is derived as the opposite of StartCentered, so a centred start
    // means the position is not to be saved.
    OptFensterpositionSpeichern = !OptFensterZentriert;
    OptMinimierenInSystray = ini.readBool(kOptions, "MinimizeToTray", false);
    OptSuchhistorySpeichern = ini.readBool(kOptions, "SaveHistory", false);
    OptMaxHistoryEntries = ini.readInteger(kOptions, "SearchLimit", 10);
    const std::string dataPath = ini.readString(kOptions, "DataPath", "");
    OptPfadDatenbank = dataPath;
    OptStartscreen = ini.readBool(kOptions, "Startscreen", true);
    OptShowAdminOptions = ini.readBool(kOptions, "ShowAdminOptions", true);
    OptSaveFolderSearch = ini.readBool(kOptions, "SaveFolderSearch", true);
    OptFensterLinks = ini.readInteger("Windowposition", "Left", 200);
    OptFensterTop = ini.readInteger("Windowposition", "Top", 200);
    OptAutoBackup = ini.readBool(kBackup, "AutoBackup", false);
    OptMaxBackups = ini.readInteger(kBackup, "AnzahlBackup", 5);
    // Without a stored key both backup folders default to backups below the catalogue folder:
    // D:\Kat gives D:\Kat\backups.
    OptManualBackupPath = ini.readString(kBackup, "ManualBackupPath", backupPathFrom(dataPath));
    OptAutoBackupPath = ini.readString(kBackup, "AutoBackupPath", backupPathFrom(dataPath));
    OptDateAutobackup = ini.readString(kBackup, "LastBackup", "");
    OptDateManualBackup = ini.readString(kBackup, "LastManualBackup", "");
    OptAutoUpdate = ini.readBool(kUpdate, "AutoUpdate", false);
    OptUpdateIntervall = ini.readInteger(kUpdate, "UpdateIntervall", 1);
    OptLastUpdate = ini.readString(kUpdate, "LastUpdate", "");

    // Collected here but logged at the end of the function. The lines therefore show the values as
    // read, before the drive check and the fallbacks can change the paths.
    dump.push_back("============ Optionen wurden geladen ============\r\n");
    dump.push_back("Aktiv: SL_Options / LoadOptions");
    dump.push_back("OptNachVerzeichnissenSuchen: " + flag(OptNachVerzeichnissenSuchen));
    dump.push_back("OptFensterZentriert: " + flag(OptFensterZentriert));
    dump.push_back("OptFensterPositionSpeichern: " + flag(OptFensterpositionSpeichern));
    dump.push_back("OptMinimierenInSystray: " + flag(OptMinimierenInSystray));
    dump.push_back("OptSuchHistorySpeichern: " + flag(OptSuchhistorySpeichern));
    dump.push_back("OptMaxHistoryEntries: " + std::to_string(OptMaxHistoryEntries));
    dump.push_back("OptPfadDatenbank: " + OptPfadDatenbank);
    dump.push_back("OptSaveFolderSearch: " + flag(OptSaveFolderSearch));
    dump.push_back("OptStartScreen: " + flag(OptStartscreen));
    dump.push_back("OptShowAdminOptions: " + flag(OptShowAdminOptions));
    dump.push_back("OptFensterLinks: " + std::to_string(OptFensterLinks));
    dump.push_back("OptFensterTop: " + std::to_string(OptFensterTop));
    dump.push_back("OptAutoBackup: " + flag(OptAutoBackup));
    dump.push_back("OptMaxBackups: " + std::to_string(OptMaxBackups));
    dump.push_back("OptManualBackupPath: " + OptManualBackupPath);
    dump.push_back("OptAutoBackupPath: " + OptAutoBackupPath);
    dump.push_back("OptDateAutoBackup: " + OptDateAutobackup);
    dump.push_back("OptDateManualBackup: " + OptDateManualBackup);
    dump.push_back("OptAutoUpdate: " + flag(OptAutoUpdate));
    dump.push_back("OptUpdateIntervall: " + std::to_string(OptUpdateIntervall));

    // The key belongs to the installed mode only; in portable mode the variable is left as it was.
    if (OptInstalled)
        OptRegistryEntry = ini.readBool(kOptions, "RegistryEntry", false);

    if (!OptPfadDatenbank.empty()) {
        const char letter = OptPfadDatenbank.front();
        if (!DriveExists(letter)) {
            const std::string text =
                std::string(
                    "Die Datenbanken sind auf einem nicht erreichbaren Laufwerk "
                    "gespeichert!\r\n\r\n"
                    "Bitte aktivieren Sie das Laufwerk ") +
                letter + " und starten das Programm neu." + "\r\n" + "\r\n" +
                "Soll das Programm jetzt beendet werden, damit Sie das Laufwerk aktivieren "
                "können?" +
                "\r\n" + "\r\n" +
                "Falls Sie \"Nein\" auswählen, wird das Programm mit dem Standardpfad "
                "fortgesetzt!";
            // Yes keeps the unreachable path in the variable and blocks saving, so SaveOptions
            // writes nothing on the way out. The host ends the program only after the current
            // event, so the rest of this function still runs.
            if (askYesNo("Warnung", text)) {
                AllowOptionsSave = false;
                if (host)
                    host->terminateApplication();
            } else {
                // No continues with the standard folder. Nothing is written here; the stored path
                // changes only with a later save.
                OptPfadDatenbank = standardPath;
            }
        }
    }

    // Covers a file without DataPath.
    if (OptPfadDatenbank.empty()) {
        DebugLog(
            "Aktiv: SL_Options / LoadOptions\r\nProblem: OptPfadDatenbank enthält keine Daten");
        OptPfadDatenbank = standardPath;
    }

    // Needs OptMaxHistoryEntries from above, which limits both the entries loaded and the rows of
    // the list.
    if (OptSuchhistorySpeichern) {
        LoadSearchHistory();
        if (host)
            host->setSearchHistoryDropDownCount(OptMaxHistoryEntries);
    }

    // Comes after the catalogue folder is settled, so the derived backup folder lies below the one
    // really in use.
    if (OptManualBackupPath.empty()) {
        OptManualBackupPath = backupPathFrom(OptPfadDatenbank);
        if (host)
            host->showManualBackupPath(OptManualBackupPath);
    }

    // Joined into one text, with line breaks only between the lines, so the log receives a single
    // entry.
    std::string all;
    for (size_t i = 0; i < dump.size(); ++i) {
        if (i)
            all += "\r\n";
        all += dump[i];
    }
    DebugLog(all);
}

// Works in three steps: window values into the variables, a copy of the old file, then the
// variables into the file. Only the keys named below are changed; others, such as LastBackup and
// LastUpdate, keep what the file holds.
void SaveOptions() {
    DebugLog("Aktiv: SL_Options / SaveOptions\r\nOptionen werden gespeichert");
    IniFile ini(optionsFile());

    if (host) {
        OptNachVerzeichnissenSuchen = host->searchFoldersChecked();
        // Before the options window has shown the loaded options its controls hold only
        // their initial values; taking those would wipe the loaded settings.
        if (auto w = host->optionsWindowValues()) {
            OptMinimierenInSystray = w->minimizeToTray;
            OptSuchhistorySpeichern = w->saveHistory;
            OptMaxHistoryEntries = w->historyEntries;
            OptPfadDatenbank = w->dataPath;
            OptFensterZentriert = w->startCentered;
            OptFensterpositionSpeichern = w->saveWindowPosition;
            OptStartscreen = w->startScreen;
            OptShowAdminOptions = w->showAdminOptions;
            OptAutoUpdate = w->autoUpdate;
            OptUpdateIntervall = w->updateIntervall;
            OptSaveFolderSearch = w->saveFolderSearch;
            // An example for the backup count below: a stored 0 compares as 1, so a window value
            // of 1 leaves the 0 in place, while 5 replaces it.
            OptAutoBackup = w->autoBackup;
            // The window offers 1 to 14; a stored value outside that range (0 keeps every
            // automatic backup) stays unless the user chose another number.
            if (w->maxBackups != std::clamp(OptMaxBackups, 1, 14))
                OptMaxBackups = w->maxBackups;
            OptRegistryEntry = w->registryEntry;
        }
    }

    // Stands after the takeover on purpose of order: the variables follow the windows even when
    // the file must stay as it is.
    if (!AllowOptionsSave)
        return;

    // The file as it was before this save goes into the rotation of its copies.
    BackupOptionsINI();

    ini.writeBool(kWindowPosition, "StartCentered", OptFensterZentriert);
    // With a host the window's current position is written and the variables are not updated;
    // without one the loaded position goes back unchanged.
    ini.writeInteger(kWindowPosition, "Left", host ? host->mainWindowLeft() : OptFensterLinks);
    ini.writeInteger(kWindowPosition, "Top", host ? host->mainWindowTop() : OptFensterTop);
    ini.writeBool(kOptions, "MinimizeToTray", OptMinimierenInSystray);
    ini.writeBool(kOptions, "SaveHistory", OptSuchhistorySpeichern);
    ini.writeInteger(kOptions, "SearchLimit", OptMaxHistoryEntries);
    ini.writeString(kOptions, "DataPath", OptPfadDatenbank);
    ini.writeBool(kOptions, "Startscreen", OptStartscreen);
    ini.writeBool(kOptions, "ShowAdminOptions", OptShowAdminOptions);
    ini.writeBool(kOptions, "SaveFolderSearch", OptSaveFolderSearch);
    ini.writeBool(kBackup, "AutoBackup", OptAutoBackup);
    ini.writeInteger(kBackup, "AnzahlBackup", OptMaxBackups);
    ini.writeString(kBackup, "ManualBackupPath", OptManualBackupPath);
    ini.writeString(kBackup, "LastManualBackup", OptDateManualBackup);
    ini.writeString(kBackup, "AutoBackupPath", OptAutoBackupPath);
    ini.writeBool(kUpdate, "AutoUpdate", OptAutoUpdate);
    ini.writeInteger(kUpdate, "UpdateIntervall", OptUpdateIntervall);
    // Decides by OptSaveFolderSearch as just taken from the options window, so switching it on
    // there has effect in the same save.
    writeFolderSearch(ini);
    if (OptInstalled)
        ini.writeBool(kOptions, "RegistryEntry", OptRegistryEntry);
    saveIni(ini);
}

// Writes the variable as it stands and does not ask the host for the check box, so the caller must
// have updated it. With the option off, the file is not even opened.
void SaveFolderSearch() {
    if (!OptSaveFolderSearch)
        return;
    IniFile ini(optionsFile());
    writeFolderSearch(ini);
    saveIni(ini);
}

// Stores this one key at once, because SaveOptions does not write LastBackup. File and variable
// get the same text.
void SetAutobackupDate() {
    const std::string today = formatDateTime(platform::localNow(), "yyyy-mm-dd");
    IniFile ini(optionsFile());
    ini.writeString(kBackup, "LastBackup", today);
    saveIni(ini);
    OptDateAutobackup = today;
}

void LoadSearchHistory() {
    const IniFile ini(historyFile());
    const std::vector<std::string> items = historyEntries(ini, OptMaxHistoryEntries);
    if (host) {
        host->setSearchHistoryItems(items);
        host->setClearSearchHistoryEnabled(!items.empty());
    }
}

// Prefers the window's entry limit to the variable, which may not have taken over the user's
// number yet. Whether anything is kept is still decided by the variable.
void SaveSearchHistory() {
    int n = OptMaxHistoryEntries;
    if (host) {
        if (auto w = host->optionsWindowValues())
            n = w->historyEntries;
    }
    // A 0 becomes 1 and 500 becomes 10.
    n = std::clamp(n, kMinHistory, kMaxHistory);

    IniFile ini(historyFile());
    ini.eraseSection(kHistorySection);
    if (OptSuchhistorySpeichern && host) {
        const std::vector<std::string> items = host->searchHistoryItems();
        const int count = std::min(n, static_cast<int>(items.size()));
        // Numbers run from 0 without gaps in the order of the list, which is the order
        // historyEntries restores.
        for (int i = 0; i < count; ++i)
            ini.writeString(kHistorySection, "Search" + std::to_string(i),
                            items[static_cast<size_t>(i)]);
    }
    saveIni(ini);
}

}  // namespace sorvinex
