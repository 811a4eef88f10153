#pragma once
// Which names the catalogue folder can hold: one rule for every command that makes,
// renames or restores a catalogue, so that whatever one of them accepts the others accept
// too.
#include <cstddef>
#include <string_view>

namespace sorvinex {

enum class NameProblem {
    None,
    Empty,
    Separator,           // "/" (Windows also "\"); a catalogue's name holds neither anywhere
    ControlChar,         // NUL, on Windows every control character
    DotName,             // "." or ".."
    WindowsChar,         // < > : " | ? *
    WindowsDevice,       // CON, PRN, AUX, NUL, COM1-9, LPT1-9, ...
    TooLong,             // beyond 255 bytes (Windows: UTF-16 units)
    NotText,             // not UTF-8: Windows names are Unicode text
    TrailingDotOrBlank,  // Windows drops it and names another file
    NotCatalogue,        // a restored file's name that does not end in ".sorvx"
};

inline constexpr bool kWindowsNameRules =
#ifdef _WIN32
    true;
#else
    false;
#endif

// The limit of one file name on the common file systems (ext4, NTFS, FAT long names).
inline constexpr std::size_t kMaxFileNameUnits = 255;

// Whether `fileName` can be a file of its own directly in the catalogue folder: what a
// restore writes. POSIX refuses only what no file name can be.
NameProblem fileNameProblem(std::string_view fileName, bool windowsRules = kWindowsNameRules);

// Whether `name` may become a catalogue's name (its file is `name` + ".sorvx"): a file
// name as above, and neither "/" nor "\" on any system.
NameProblem checkCatalogueName(std::string_view name, bool windowsRules = kWindowsNameRules);

// Whether a restore may write `fileName` into the catalogue folder: a catalogue's file, the
// name before ".sorvx" (any letter case) one that `checkCatalogueName` takes, and on every
// system UTF-8 text without control characters. A backup comes from outside: it must not
// put a shell's start file, a desktop entry or the program's own files there, nor names
// that confuse a terminal.
NameProblem restorableNameProblem(std::string_view fileName, bool windowsRules = kWindowsNameRules);

}  // namespace sorvinex
