#pragma once
// Per-user and per-program folders. Results are UTF-8 and carry no trailing separator.
#include <string>

namespace sorvinex::platform {

// The per-user application-data folder ("APPDATA"; on POSIX $APPDATA, else
// $XDG_CONFIG_HOME, else ~/.config).
std::string appDataFolder();
// The temporary folder ("TEMP"; on POSIX $TEMP, else $TMPDIR, else /tmp).
std::string tempFolder();
// Full path of the running executable, as the system gave it the first time it was asked
// (the program asks at start): the program's installed path, also after a package upgrade
// replaced the file while the program runs.
std::string programFile();
// A name under which the running program's own file can be examined (its date), also once
// the file at programFile() was replaced: "/proc/self/exe" on Linux.
std::string programImage();
// Folder of the running executable.
std::string programFolder();
// The platform's path separator as text.
constexpr char kPathDelim =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

}  // namespace sorvinex::platform
