#pragma once
// Every option of the options store, declared once and in the store's order: its
// variable, type and value at program start, and where and how "options.ini" keeps it.
// Loading, saving, resetting, the debug dump and the copy from the options window walk
// this table; nothing else names a key of "options.ini".
#include <atomic>
#include <span>
#include <string>
#include <variant>

namespace sorvinex {

class IniFile;
struct OptionsWindowValues;

enum OptionFlag : unsigned {
    ofNone = 0,
    // Read at start-up, but saving the options leaves the key alone (others write it).
    ofNeverWritten = 1u << 0,
    // Read and written in installed mode only.
    ofInstalledOnly = 1u << 1,
    // Read only when the key is there, and then an empty value reads as set; a missing
    // key keeps the value. The older key is read first, so the current one wins.
    ofKeepWhenMissing = 1u << 2,
    // Written only while the user wants the folder-search setting kept.
    ofFolderSearch = 1u << 3,
    // A missing key reads as the catalogue folder as stored, followed by "backups".
    ofBesideCatalogues = 1u << 4,
    // Saved from the main window's current left or top edge.
    ofMainWindowLeft = 1u << 5,
    ofMainWindowTop = 1u << 6,
    // A stored value outside the window's range stays until the user picks another.
    ofKeepOutsideRange = 1u << 7,
};

using OptionVariable = std::variant<std::atomic<bool>*, bool*, int*, std::string*>;
using OptionDefault = std::variant<bool, int, const char*>;
using OptionsWindowField =
    std::variant<std::monostate, bool OptionsWindowValues::*, int OptionsWindowValues::*,
                 std::string OptionsWindowValues::*>;

struct OptionRow {
    OptionVariable variable;
    const char* name = nullptr;  // the variable's name
    OptionDefault value;         // at program start, and for a missing or unreadable key
    // Where "options.ini" keeps it; none for a value that lives for one run only.
    const char* section = nullptr;
    const char* key = nullptr;
    const char* olderKey = nullptr;
    unsigned flags = ofNone;
    OptionsWindowField window{};  // the options window's control that sets it
    int minimum = 0;              // the range that control offers, when it has one
    int maximum = 0;
    const char* dumpLabel = nullptr;  // its line in the debug dump of the loaded options
    int dumpAt = 0;                   // place of that line, from 1
    int saveAt = 0;                   // place among the keys the options save writes, from 1
};

// X(variable, type, value at program start, row fields…)
// clang-format off
#define SORVINEX_OPTION_TABLE(X)                                                               \
    X(OptNachVerzeichnissenSuchen, std::atomic<bool>, false, /* read by the search worker */  \
      .section = "Options", .key = "SearchFolders", .olderKey = "SearchFolder",                \
      .flags = ofKeepWhenMissing | ofFolderSearch,                                             \
      .dumpLabel = "OptNachVerzeichnissenSuchen: ", .dumpAt = 1, .saveAt = 18)                 \
    X(OptFensterZentriert, bool, true,                                                         \
      .section = "WindowPosition", .key = "StartCentered",                                     \
      .window = &OptionsWindowValues::startCentered,                                           \
      .dumpLabel = "OptFensterZentriert: ", .dumpAt = 2, .saveAt = 1)                          \
    X(OptFensterLinks, int, 200,                                                               \
      .section = "WindowPosition", .key = "Left", .flags = ofMainWindowLeft,                   \
      .dumpLabel = "OptFensterLinks: ", .dumpAt = 11, .saveAt = 2)                             \
    X(OptFensterTop, int, 200,                                                                 \
      .section = "WindowPosition", .key = "Top", .flags = ofMainWindowTop,                     \
      .dumpLabel = "OptFensterTop: ", .dumpAt = 12, .saveAt = 3)                               \
    X(OptMinimierenInSystray, bool, false,                                                     \
      .section = "Options", .key = "MinimizeToTray",                                           \
      .window = &OptionsWindowValues::minimizeToTray,                                          \
      .dumpLabel = "OptMinimierenInSystray: ", .dumpAt = 4, .saveAt = 4)                       \
    X(OptSuchhistorySpeichern, bool, false,                                                    \
      .section = "Options", .key = "SaveHistory",                                              \
      .window = &OptionsWindowValues::saveHistory,                                             \
      .dumpLabel = "OptSuchHistorySpeichern: ", .dumpAt = 5, .saveAt = 5)                      \
    X(OptMaxHistoryEntries, int, 10,                                                           \
      .section = "Options", .key = "SearchLimit",                                              \
      .window = &OptionsWindowValues::historyEntries, .minimum = 1, .maximum = 10,             \
      .dumpLabel = "OptMaxHistoryEntries: ", .dumpAt = 6, .saveAt = 6)                         \
    X(OptPfadDatenbank, std::string, "", /* empty: the standard catalogue folder */            \
      .section = "Options", .key = "DataPath",                                                 \
      .window = &OptionsWindowValues::dataPath,                                                \
      .dumpLabel = "OptPfadDatenbank: ", .dumpAt = 7, .saveAt = 7)                             \
    X(OptStartscreen, bool, true,                                                              \
      .section = "Options", .key = "Startscreen",                                              \
      .window = &OptionsWindowValues::startScreen,                                             \
      .dumpLabel = "OptStartScreen: ", .dumpAt = 9, .saveAt = 8)                               \
    X(OptShowAdminOptions, bool, true,                                                         \
      .section = "Options", .key = "ShowAdminOptions",                                         \
      .window = &OptionsWindowValues::showAdminOptions,                                        \
      .dumpLabel = "OptShowAdminOptions: ", .dumpAt = 10, .saveAt = 9)                         \
    X(OptSaveFolderSearch, bool, true,                                                         \
      .section = "Options", .key = "SaveFolderSearch",                                         \
      .window = &OptionsWindowValues::saveFolderSearch,                                        \
      .dumpLabel = "OptSaveFolderSearch: ", .dumpAt = 8, .saveAt = 10)                         \
    X(OptRegistryEntry, bool, false,                                                           \
      .section = "Options", .key = "RegistryEntry", .flags = ofInstalledOnly,                  \
      .window = &OptionsWindowValues::registryEntry, .saveAt = 19)                             \
    X(OptAutoBackup, bool, false,                                                              \
      .section = "Backup", .key = "AutoBackup",                                                \
      .window = &OptionsWindowValues::autoBackup,                                              \
      .dumpLabel = "OptAutoBackup: ", .dumpAt = 13, .saveAt = 11)                              \
    X(OptMaxBackups, int, 5, /* 0 or less keeps every automatic backup */                      \
      .section = "Backup", .key = "AnzahlBackup", .flags = ofKeepOutsideRange,                 \
      .window = &OptionsWindowValues::maxBackups, .minimum = 1, .maximum = 14,                 \
      .dumpLabel = "OptMaxBackups: ", .dumpAt = 14, .saveAt = 12)                              \
    X(OptManualBackupPath, std::string, "",                                                    \
      .section = "Backup", .key = "ManualBackupPath", .flags = ofBesideCatalogues,             \
      .dumpLabel = "OptManualBackupPath: ", .dumpAt = 15, .saveAt = 13)                        \
    X(OptAutoBackupPath, std::string, "",                                                      \
      .section = "Backup", .key = "AutoBackupPath", .flags = ofBesideCatalogues,               \
      .dumpLabel = "OptAutoBackupPath: ", .dumpAt = 16, .saveAt = 15)                          \
    X(OptDateAutobackup, std::string, "", /* "yyyy-mm-dd" */                                   \
      .section = "Backup", .key = "LastBackup", .flags = ofNeverWritten,                       \
      .dumpLabel = "OptDateAutoBackup: ", .dumpAt = 17)                                        \
    X(OptDateAutobackupWritten, std::string, "", /* "yyyy-mm-dd" of a backup really made */    \
      .section = "Backup", .key = "LastAutoBackupWritten", .flags = ofNeverWritten)            \
    X(OptDateManualBackup, std::string, "", /* display text */                                 \
      .section = "Backup", .key = "LastManualBackup",                                          \
      .dumpLabel = "OptDateManualBackup: ", .dumpAt = 18, .saveAt = 14)                        \
    X(OptAutoUpdate, bool, false,                                                              \
      .section = "Update", .key = "AutoUpdate",                                                \
      .window = &OptionsWindowValues::autoUpdate,                                              \
      .dumpLabel = "OptAutoUpdate: ", .dumpAt = 19, .saveAt = 16)                              \
    X(OptUpdateIntervall, int, 1, /* weeks */                                                  \
      .section = "Update", .key = "UpdateIntervall",                                           \
      .window = &OptionsWindowValues::updateIntervall, .minimum = 1, .maximum = 4,             \
      .dumpLabel = "OptUpdateIntervall: ", .dumpAt = 20, .saveAt = 17)                         \
    X(OptLastUpdate, std::string, "", /* "yyyymmdd" */                                         \
      .section = "Update", .key = "LastUpdate", .flags = ofNeverWritten)                       \
    X(OptSaveDetails, bool, true, /* [I] and [Medium] lines in new catalogues */               \
      .section = "Options", .key = "SaveDetails",                                              \
      .window = &OptionsWindowValues::saveDetails,                                             \
      .dumpLabel = "OptSaveDetails: ", .dumpAt = 21, .saveAt = 20)                             \
    /* For one run only. */                                                                    \
    X(OptInstalled, bool, false)                                                               \
    X(OptFensterpositionSpeichern, bool, false,                                                \
      .window = &OptionsWindowValues::saveWindowPosition,                                      \
      .dumpLabel = "OptFensterPositionSpeichern: ", .dumpAt = 3)                               \
    X(AllowOptionsSave, bool, false)                                                           \
    X(OptSearchWholeWords, std::atomic<bool>, false)                                           \
    X(SearchActive, std::atomic<bool>, false)
// clang-format on

// The value of each option at program start.
namespace option_default {
#define SORVINEX_OPTION_DEFAULT(VAR, TYPE, VALUE, ...) inline constexpr auto VAR = VALUE;
SORVINEX_OPTION_TABLE(SORVINEX_OPTION_DEFAULT)
#undef SORVINEX_OPTION_DEFAULT
}  // namespace option_default

// The table's rows, in the store's order.
std::span<const OptionRow> optionTable();
// The row of `variable`; every option variable has one.
const OptionRow& optionRow(OptionVariable variable);

// Whether "options.ini" keeps the row at all.
inline bool isStored(const OptionRow& row) {
    return row.key != nullptr;
}

// The backup folder that belongs to a catalogue folder.
std::string backupFolderBeside(const std::string& catalogueFolder);
// The default of a backup folder row below a catalogue folder: "backups" for the manual
// backups, "backups/auto" for the automatic ones.
std::string backupFolderFor(const OptionRow& row, const std::string& catalogueFolder);

// Back to the value at program start.
void resetOption(const OptionRow& row);
// From the row's key in `ini`, by the row's rules.
void readOption(const OptionRow& row, const IniFile& ini);
// The variable's value under the row's key; `ini` keeps everything else.
void writeOption(const OptionRow& row, IniFile& ini);
// The value as the debug dump and "options.ini" spell it ("1"/"0", decimal, text).
std::string optionText(const OptionRow& row);
// Takes the value of the row's options-window control, when it has one.
void copyOptionFromWindow(const OptionRow& row, const OptionsWindowValues& window);

}  // namespace sorvinex
