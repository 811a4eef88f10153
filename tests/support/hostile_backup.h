#pragma once
// A backup from a stranger, the kind a double-click on a downloaded file restores: a
// shell's and a desktop's start files, the program's own files, names that confuse a
// terminal or are no text, and names that are catalogues on one system only, around two
// real catalogues. For the restore through the program, its window and the command line.
#include <string>
#include <vector>

#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_names.h"

namespace sorvinex::test {

struct HostileEntry {
    std::string name;
    bool posix;                  // a catalogue name on POSIX: restored there
    bool windows;                // the same on Windows
    std::string shownAs = name;  // how the message names it when it is skipped
};

inline const std::vector<HostileEntry>& hostileEntries() {
    static const std::vector<HostileEntry> table = {
        {"Urlaub.sorvx", true, true},
        {"Übersicht.SORVX", true, true},
        {".bashrc", false, false},
        {".profile", false, false},
        {"x.desktop", false, false},
        {"autorun.inf", false, false},
        {"desktop.ini", false, false},
        {"options.ini", false, false},
        {"history.ini", false, false},
        {"sorvinex", false, false},
        {"Sorvinex.exe", false, false},
        {"Zeile\nneu.sorvx", false, false, "Zeile?neu.sorvx"},
        {"Tab\there.sorvx", false, false, "Tab?here.sorvx"},
        {"\x1b]0;pwned\x07.sorvx", false, false, "?]0;pwned?.sorvx"},
        {"caf\xe9.sorvx", false, false, "caf?.sorvx"},
        {"C:evil.sorvx", true, false},
        {"CON.sorvx", true, false},
        {"trail.sorvx ", false, false},
        {".sorvx", false, false},
    };
    return table;
}

// What each entry holds: a script, so that an execute bit would make it run.
inline std::string hostileContent(const HostileEntry& e) {
    return "#!/bin/sh\necho " + std::to_string(e.name.size()) + " >/dev/null\n";
}

inline std::string hostileBackupBytes() {
    std::string bytes;
    for (const HostileEntry& e : hostileEntries()) {
        const std::string content = hostileContent(e);
        bytes += encodeEntryHeader(e.name, static_cast<std::int64_t>(content.size())) + content;
    }
    return bytes;
}

inline bool restoredHere(const HostileEntry& e) {
    return kWindowsNameRules ? e.windows : e.posix;
}

}  // namespace sorvinex::test
