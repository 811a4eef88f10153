#pragma once
// Per-user and per-program folders. Results are UTF-8 and carry no trailing separator.
#include <string>

namespace sorvinex::platform {

// The per-user application-data folder ("APPDATA"; on POSIX $APPDATA, else
// $XDG_CONFIG_HOME, else ~/.config).
std::string appDataFolder();
// The temporary folder ("TEMP"; on POSIX $TEMP, else $TMPDIR, else /tmp).
std::string tempFolder();
// Full path of the running executable.
std::string programFile();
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
