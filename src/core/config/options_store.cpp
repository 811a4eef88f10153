/*
 * Loads the options from "options.ini" into the shared option variables at start-up and writes
 * them back, in full or a few keys at a time. Whether the setup flag file exists decides between
 * installed and portable mode, and with it the folder of the file. LoadOptions settles that mode
 * first, reads the table's rows, then replaces folders that cannot be used. SaveOptions goes the
 * other way: window values into variables, variables into the file's present text, then one save.
 * The user interface is reached through a host pointer that may be null.
 */
#include "core/config/options_store.h"
#include "core/config/search_history.h"

#include <algorithm>
#include <filesystem>

#include "core/app/dialogs.h"
#include "core/backup/backup_restore.h"  // backupClockNow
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

// Not owned here. It may be null, and then options are loaded and saved without the window's part.
OptionsHost* host = nullptr;
// Empty until setStandardDataPath is called. LoadOptions falls back on it, so it has to be set
// before that.
std::string standardPath;
std::string programFolderOverride;

// The folder depends on OptInstalled, so the result is right only after the mode is settled.
std::string optionsFile() {
    return GetConfigPath() + OPTIONS_FILE;
}

void reportSaveFailure(const std::string& file, const std::string& why) {
    DebugLog("Aktiv: SL_Options\r\nSpeichern fehlgeschlagen: " + file + " - " + why);
    dialogs().startDialog(
        "Fehler!", "Die Datei\r\n" + file + "\r\nkonnte nicht gespeichert werden!\r\n\r\n" + why,
        diError, dbOK);
}

// Whether the options save writes the row now.
bool writtenNow(const OptionRow& row) {
    if (row.flags & ofFolderSearch)
        return OptSaveFolderSearch;
    if (row.flags & ofInstalledOnly)
        return OptInstalled;
    return true;
}

void writeFolderSearch(IniFile& ini) {
    for (const OptionRow& row : optionTable()) {
        if ((row.flags & ofFolderSearch) && writtenNow(row))
            writeOption(row, ini);
    }
}

// The rows that have a place in `order`, in that order.
std::vector<const OptionRow*> rowsBy(int OptionRow::*order) {
    // A place of 0 leaves the row out: OptDateAutobackup has dumpAt 17 but no saveAt, so it is
    // dumped and not saved. Places should be unique, since std::sort gives equal ones no fixed
    // order. The pointers stay valid because the table is static.
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : optionTable()) {
        if (row.*order > 0)
            rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(),
              [order](const OptionRow* a, const OptionRow* b) { return a->*order < b->*order; });
    return rows;
}

}  // namespace

bool saveConfigIni(const IniFile& ini) {
    std::string why;
    if (ini.save(&why))
        return true;
    reportSaveFailure(ini.path(), why);
    return false;
}

OptionsHost* optionsHost() {
    return host;
}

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

// The trailing delimiter matters: callers append file and folder names directly.
std::string programFolder() {
    return withTrailingDelimiter(programFolderOverride.empty() ? platform::programFolder()
                                                               : programFolderOverride);
}

// This also sets AllowOptionsSave to false, so SaveOptions writes nothing until that is switched
// on again.
void resetOptionsToProgramStart() {
    for (const OptionRow& row : optionTable())
        resetOption(row);
}

bool setupFlagExists() {
    // With the error code the check does not throw on a file system error; such an error counts as
    // no flag, which means portable mode.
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

// Works without LoadOptions: it looks at the flag and the file itself, changes no option variable
// and asks the user nothing. A stored folder on a missing drive gives way to the standard one.
std::string settledCatalogueFolder() {
    const bool installed = setupFlagExists();
    const IniFile ini(configFolderFor(installed) + OPTIONS_FILE);
    const OptionRow& row = optionRow(&OptPfadDatenbank);
    std::string dataPath = ini.readString(row.section, row.key, "");
    // The empty test must come first, because front() needs at least one character.
    if (!dataPath.empty() && !DriveExists(dataPath.front()))
        dataPath.clear();
    return dataPath.empty() ? configFolderFor(installed) + "data" : dataPath;
}

bool settledSaveDetails() {
    const IniFile ini(configFolderFor(setupFlagExists()) + OPTIONS_FILE);
    const OptionRow& row = optionRow(&OptSaveDetails);
    return ini.readBool(row.section, row.key, option_default::OptSaveDetails);
}

std::string standardCatalogueFolder() {
    return configFolderFor(setupFlagExists()) + "data";
}

std::string GetConfigPath() {
    std::string result = configFolderFor(OptInstalled);
    std::error_code ec;
    // A failure to create the folder is ignored here; the path is returned all the same, and a
    // later save reports its own error.
    std::filesystem::create_directories(toPath(result), ec);
    return result;
}

bool DriveExists(char driveLetter) {
    return platform::driveExists(driveLetter);
}

namespace {

// The steps of LoadOptions, in their order.

std::vector<std::string> startLog() {
    DebugLog("============ Debugging gestartet ============\r\n");
    DebugLog("LoadOptions aktiviert");
    return {};
}

void settleMode() {
    OptInstalled = setupFlagExists();
}

IniFile openOptionsFile() {
    const std::string file = optionsFile();
    std::error_code ec;
    // The load goes on after the message: a missing file reads as empty, so the rows take their
    // defaults.
    if (!std::filesystem::exists(toPath(file), ec)) {
        DebugLog("Load Options aktiv - DataPath: " + file + " nicht gefunden!");
        dialogs().startDialog("Datei nicht gefunden", "Die options.ini wurde nicht gefunden",
                              diError, dbOK);
    }
    return IniFile(file);
}

void readOptions(const IniFile& ini) {
    for (const OptionRow& row : optionTable()) {
        if (isStored(row) && !(row.flags & ofInstalledOnly))
            readOption(row, ini);
    }
    // This option has no key of its own. It is derived from the centred start: a window that does
    // not start centred has its position kept.
    OptFensterpositionSpeichern = !OptFensterZentriert;
}

void fillDump(std::vector<std::string>& dump) {
    // Filled before the drive check and the fallbacks, so the dump shows the values as read. A row
    // with a dumpAt needs a dumpLabel too, since a null pointer cannot be joined to a string.
    dump.push_back("============ Optionen wurden geladen ============\r\n");
    dump.push_back("Aktiv: SL_Options / LoadOptions");
    for (const OptionRow* row : rowsBy(&OptionRow::dumpAt))
        dump.push_back(row->dumpLabel + optionText(*row));
}

void readInstalledOnlyOptions(const IniFile& ini) {
    // In portable mode these options keep the value they already have.
    if (!OptInstalled)
        return;
    for (const OptionRow& row : optionTable()) {
        if (row.flags & ofInstalledOnly)
            readOption(row, ini);
    }
}

void checkCatalogueDrive() {
    if (OptPfadDatenbank.empty())
        return;
    // The first character of the path is taken as the drive letter.
    const char letter = OptPfadDatenbank.front();
    if (DriveExists(letter))
        return;
    const std::string text =
        std::string(
            "Die Datenbanken sind auf einem nicht erreichbaren Laufwerk gespeichert!\r\n\r\n"
            "Bitte aktivieren Sie das Laufwerk ") +
        letter + " und starten das Programm neu." + "\r\n" + "\r\n" +
        "Soll das Programm jetzt beendet werden, damit Sie das Laufwerk aktivieren können?" +
        "\r\n" + "\r\n" +
        "Falls Sie \"Nein\" auswählen, wird das Programm mit dem Standardpfad fortgesetzt!";
    if (askYesNo("Warnung", text)) {
        // With saving off, SaveOptions stops before it writes, so the stored path is still there
        // when the drive is back.
        AllowOptionsSave = false;
        if (host)
            host->terminateApplication();
    } else {
        // Changes the variable only; the file keeps its path until the next save.
        OptPfadDatenbank = standardPath;
    }
}

void settleEmptyCatalogueFolder() {
    if (!OptPfadDatenbank.empty())
        return;
    DebugLog("Aktiv: SL_Options / LoadOptions\r\nProblem: OptPfadDatenbank enthält keine Daten");
    OptPfadDatenbank = standardPath;
}

void loadKeptHistory() {
    if (!OptSuchhistorySpeichern)
        return;
    LoadSearchHistory();
    if (host)
        host->setSearchHistoryDropDownCount(OptMaxHistoryEntries);
}

// A backup folder without a value of its own belongs to the catalogue folder in use, which
// the drive check or an empty value may have replaced since the options were read.
void settleBackupFolders(const IniFile& ini) {
    // If DataPath names a missing drive and ManualBackupPath has no value, readOption has put the
    // backups on that drive. Once the catalogue folder is the standard path, the backup folder
    // moves below it here. A folder with a value of its own stays as it is.
    for (const OptionRow& row : optionTable()) {
        if (!(row.flags & ofBesideCatalogues) || !ini.readString(row.section, row.key, "").empty())
            continue;
        std::string& folder = *std::get<std::string*>(row.variable);
        const std::string beside = backupFolderFor(row, OptPfadDatenbank);
        if (folder == beside)
            continue;
        folder = beside;
        if (host && &folder == &OptManualBackupPath)
            host->showManualBackupPath(folder);
    }
}

void writeDump(const std::vector<std::string>& dump) {
    std::string all;
    for (size_t i = 0; i < dump.size(); ++i) {
        if (i)
            all += "\r\n";
        all += dump[i];
    }
    DebugLog(all);
}

// Before the options window has shown the loaded options its controls hold only their
// initial values; taking those would wipe the loaded settings.
void takeWindowValues() {
    // Without a host the variables are saved as they stand.
    if (!host)
        return;
    OptNachVerzeichnissenSuchen = host->searchFoldersChecked();
    // No values from the window means that only the folder-search setting above was taken.
    if (const auto window = host->optionsWindowValues()) {
        for (const OptionRow& row : optionTable())
            copyOptionFromWindow(row, *window);
    }
}

void writeSavedOption(const OptionRow& row, IniFile& ini) {
    if (!writtenNow(row))
        return;
    // The window's present edge goes into the file, while the variable keeps the value it was
    // loaded with.
    if (host && (row.flags & ofMainWindowLeft))
        ini.writeInteger(row.section, row.key, host->mainWindowLeft());
    else if (host && (row.flags & ofMainWindowTop))
        ini.writeInteger(row.section, row.key, host->mainWindowTop());
    else
        writeOption(row, ini);
}

}  // namespace

void LoadOptions() {
    std::vector<std::string> dump = startLog();
    settleMode();
    // Must follow settleMode, which decides the folder. The same loaded file serves the later
    // steps, so they all see one state of it.
    const IniFile ini = openOptionsFile();
    readOptions(ini);
    fillDump(dump);
    readInstalledOnlyOptions(ini);
    checkCatalogueDrive();
    settleEmptyCatalogueFolder();
    loadKeptHistory();
    settleBackupFolders(ini);
    writeDump(dump);
}

bool SaveOptions() {
    DebugLog("Aktiv: SL_Options / SaveOptions\r\nOptionen werden gespeichert");
    // Starting from the file's present text keeps keys this save does not write, such as
    // "LastBackup".
    IniFile ini(optionsFile());
    // Comes before the writing so that a setting just changed in the window, such as
    // OptSaveFolderSearch, already decides which rows are written. The variables are updated even
    // when saving is not allowed.
    takeWindowValues();
    if (!AllowOptionsSave)
        return false;
    // The file as it was before this save goes into the rotation of its copies.
    BackupOptionsINI();
    // Keys that are never written have no place in this order.
    for (const OptionRow* row : rowsBy(&OptionRow::saveAt))
        writeSavedOption(*row, ini);
    return saveConfigIni(ini);
}

bool SaveFolderSearch() {
    // Nothing to save counts as success.
    if (!OptSaveFolderSearch)
        return true;
    IniFile ini(optionsFile());
    writeFolderSearch(ini);
    return saveConfigIni(ini);
}

// Writes this one key at once and leaves the other keys as the file has them. If the save fails
// the user is told, but the variable keeps the new folder.
void storeCatalogueFolder(const std::string& folder) {
    OptPfadDatenbank = folder;
    if (host)
        host->showCatalogueFolder(folder);
    const OptionRow& row = optionRow(&OptPfadDatenbank);
    IniFile ini(optionsFile());
    ini.writeString(row.section, row.key, folder);
    saveConfigIni(ini);
}

void SetAutobackupDate(bool backupWritten) {
    // Taken once, so both dates agree even when midnight passes in between.
    const std::string today = formatDateTime(backupClockNow(), "yyyy-mm-dd");
    IniFile ini(optionsFile());
    for (std::string* option : {&OptDateAutobackup, &OptDateAutobackupWritten}) {
        // With backupWritten false only "LastBackup" gets today's date; with true
        // "LastAutoBackupWritten" gets it as well. SaveOptions leaves both keys alone, so they are
        // written here.
        if (option == &OptDateAutobackupWritten && !backupWritten)
            continue;
        const OptionRow& row = optionRow(option);
        ini.writeString(row.section, row.key, today);
        *option = today;
    }
    saveConfigIni(ini);
}

}  // namespace sorvinex
