#pragma once
// The options store: process-wide option variables, "options.ini" and "history.ini" in
// the configuration folder, installed or portable mode.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/config/option_table.h"

namespace sorvinex {

class IniFile;

inline constexpr const char* OPTIONS_FILE = "options.ini";
inline constexpr const char* HISTORY_FILE = "history.ini";
inline constexpr const char* SETUP_FLAG_FILE = "setup.flag";
inline constexpr const char* CONFIG_FOLDER_NAME = "Sorvinex";

// The option variables, OptPfadDatenbank, OptMaxHistoryEntries and the others of the
// table, with their values at program start.
#define SORVINEX_OPTION_VARIABLE(VAR, TYPE, VALUE, ...) inline TYPE VAR{option_default::VAR};
SORVINEX_OPTION_TABLE(SORVINEX_OPTION_VARIABLE)
#undef SORVINEX_OPTION_VARIABLE

// What the options window's controls hold; the store copies them when saving.
struct OptionsWindowValues {
    bool minimizeToTray = option_default::OptMinimierenInSystray;
    bool saveHistory = option_default::OptSuchhistorySpeichern;
    int historyEntries = option_default::OptMaxHistoryEntries;
    std::string dataPath = option_default::OptPfadDatenbank;
    bool startCentered = option_default::OptFensterZentriert;
    bool saveWindowPosition = option_default::OptFensterpositionSpeichern;
    bool startScreen = option_default::OptStartscreen;
    bool showAdminOptions = option_default::OptShowAdminOptions;
    bool autoUpdate = option_default::OptAutoUpdate;
    int updateIntervall = option_default::OptUpdateIntervall;
    bool saveFolderSearch = option_default::OptSaveFolderSearch;
    bool autoBackup = option_default::OptAutoBackup;
    int maxBackups = option_default::OptMaxBackups;
    bool registryEntry = option_default::OptRegistryEntry;
    bool saveDetails = option_default::OptSaveDetails;

    bool operator==(const OptionsWindowValues&) const = default;
};

// The windows the store reads from and writes into.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // The main window's "search folders" check box.
    virtual bool searchFoldersChecked() const = 0;
    // The options window's values, or nothing while that window has never shown the loaded
    // options (its controls would then hold only their initial values).
    virtual std::optional<OptionsWindowValues> optionsWindowValues() const = 0;
    virtual int mainWindowLeft() const = 0;
    virtual int mainWindowTop() const = 0;
    // The search box's list.
    virtual std::vector<std::string> searchHistoryItems() const = 0;
    virtual void setSearchHistoryItems(const std::vector<std::string>& items) = 0;
    virtual void setSearchHistoryDropDownCount(int rows) = 0;
    virtual void setClearSearchHistoryEnabled(bool enabled) = 0;
    // Shows the manual backup folder in the options window when it exists.
    virtual void showManualBackupPath(const std::string& path) = 0;
    // Puts the catalogue folder into the options window's field, once that window exists,
    // so that a later save takes it from there.
    virtual void showCatalogueFolder(const std::string&) {}
    // An orderly end of the program after the current event.
    virtual void terminateApplication() = 0;
};

// Installs the host (not owned); without one the store touches no window.
void setOptionsHost(OptionsHost* host);
OptionsHost* optionsHost();

// The standard catalogue folder, the fallback of the catalogue folder option.
void setStandardDataPath(const std::string& path);
const std::string& standardDataPath();

// Where the program file lies; defaults to the running executable's folder.
void setProgramFolder(const std::string& folder);
std::string programFolder();  // with trailing delimiter

// Restores every variable to its value at program start.
void resetOptionsToProgramStart();

bool setupFlagExists();
// The standard catalogue folder for a mode: "data" in the configuration folder when
// installed, else "data" beside the program.
std::string standardDataPathFor(bool installed);
std::string GetConfigPath();
// The configuration folder of a mode, with trailing delimiter; creates nothing.
std::string configFolderFor(bool installed);
// The catalogue folder as a start settles it, without asking or showing anything:
// options.ini's DataPath, else the standard folder of the mode. A DataPath on a drive
// that is not there gives the standard folder (the program's question answered "Nein").
std::string settledCatalogueFolder();
// Whether new catalogues get sizes and dates, by "options.ini" as it is now (the command
// line reads no other option).
bool settledSaveDetails();
// The standard catalogue folder of the mode this program file runs in; creates nothing.
std::string standardCatalogueFolder();
bool DriveExists(char driveLetter);
void LoadOptions();
// True once "options.ini" holds the saved options; false when the save was not allowed
// (another window was activated last) or the file could not be written (shown to the user).
bool SaveOptions();
bool SaveFolderSearch();
// Makes `folder` the catalogue folder, shows it in the options window and writes it into
// "options.ini" at once: the key alone, whichever window was activated last.
void storeCatalogueFolder(const std::string& folder);
// Records today as the day of the daily automatic backup; when `backupWritten`, also as the
// day of the last automatic backup really made (the info window's), in the same save.
void SetAutobackupDate(bool backupWritten = false);
// Saves an INI file of the configuration folder; a failure is logged, shown and returned.
bool saveConfigIni(const IniFile& ini);

}  // namespace sorvinex
