#pragma once
// One table of catalogue names (without ".sorvx") for the tests of rename, read-in and
// restore: what each accepts on POSIX and on Windows. Whatever rename accepts on a system
// and is plain text must come back from a backup there.
#include <string>
#include <vector>

namespace sorvinex::test {

struct CatalogueNameCase {
    const char* label;  // a test name: letters, digits, underscores
    std::string name;
    bool renamePosix;    // rename takes it on POSIX
    bool renameWindows;  // rename takes it on Windows
    bool readIn;         // the read-in takes it (on every system; the file system may not)
    // UTF-8 without control characters: the restore takes it wherever rename does.
    bool plainText = true;
};

inline std::string repeated(const std::string& part, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += part;
    return s;
}

inline const std::vector<CatalogueNameCase>& catalogueNameTable() {
    static const std::vector<CatalogueNameCase> table = {
        {"Plain", "Urlaub 2020", true, true, true},
        {"Umlauts", "Ärger über Öl", true, true, true},
        {"Colon", "Ärger: ja?", true, false, true},
        {"Pipe", "a|b", true, false, true},
        {"AngleBrackets", "a<b>c", true, false, true},
        {"Quote", "a\"b", true, false, true},
        {"Star", "Fotos*", true, false, true},
        {"Tab", "tab\there", true, false, true, false},
        {"Escape", "\x1b[31mrot", true, false, true, false},
        {"Delete", "a\x7f", true, true, true, false},
        {"C1Control", "a\xc2\x85z", true, true, true},
        {"Latin1", "caf\xe9", true, false, true, false},
        {"Nul", std::string("a\0b", 3), false, false, false, false},
        {"Slash", "a/b", false, false, false},
        {"Backslash", "a\\b", false, false, false},
        {"Dot", ".", false, false, false},
        {"DotDot", "..", false, false, false},
        {"ThreeDots", "...", true, true, true},
        {"Empty", "", false, false, false},
        {"TrailingDot", "Punkt.", true, true, true},
        {"TrailingBlank", "Leer ", true, true, true},
        {"LeadingBlank", " Leer", true, true, true},
        {"Device", "con", true, false, true},
        {"DeviceWithExtension", "LPT1.alt", true, false, true},
        {"DeviceSuperscript", "COM\xc2\xb9", true, false, true},
        {"ConsoleDevice", "CONIN$", true, false, true},
        {"NoDeviceCom0", "COM0", true, true, true},
        {"NoDeviceConsole", "console", true, true, true},
        // With ".sorvx" 255 bytes, then 256; Windows counts UTF-16 units.
        {"Ascii255", std::string(249, 'n'), true, true, true},
        {"Ascii256", std::string(250, 'n'), false, false, true},
        {"Umlauts254Bytes", repeated("ä", 124), true, true, true},
        {"Umlauts256Bytes131Units", repeated("ä", 125), false, true, true},
        {"Cjk255Bytes", repeated("漢", 83), true, true, true},
        {"Cjk258Bytes90Units", repeated("漢", 84), false, true, true},
        {"Emoji254Units", repeated("😀", 124), false, true, true},
        {"Emoji256Units", repeated("😀", 125), false, false, true},
    };
    return table;
}

// What rename refuses in a folder holding Urlaub.sorvx (the one renamed) and Musik.sorvx,
// and the part of the reason it gives; for the rename itself and for its window.
struct RenameRefusal {
    const char* label;
    std::string typed;
    const char* reason;
};

inline const std::vector<RenameRefusal>& renameRefusalTable() {
    static const std::vector<RenameRefusal> table = {
        {"Taken", "Musik", "Es gibt bereits eine Datei mit diesem Namen."},
        {"IntoAFolder", "sub/a", "nicht erlaubt"},
        {"DotDot", "..", "nicht erlaubt"},
        {"Dot", ".", "nicht erlaubt"},
        {"TooLong", std::string(300, 'n'), "Der Name ist zu lang."},
    };
    return table;
}

}  // namespace sorvinex::test
