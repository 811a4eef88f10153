#pragma once
// Rules for the program's one command-line argument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex {

// The first argument lower-cased (ASCII), or empty without arguments.
std::string commandLineParameter(const std::vector<std::string>& args);
bool isDebugModeArgument(const std::vector<std::string>& args);
// The first argument ends in ".svbak" in any letter case.
bool isBackupFileArgument(const std::string& arg);
// The restore question's text for a backup file argument.
std::string restorePromptText(const std::string& arg);
// The folder the read-in window starts in: an existing folder (a drive root loses its
// separator), an existing file's folder, or nothing.
std::optional<std::string> startFolderFor(const std::string& arg);
// Windows passes a quoted drive root "E:\" from the file manager as `E:"`: that is read as
// "E:\" again. Every other argument comes back unchanged.
std::string repairedDriveArgument(const std::string& arg);
// What the elevated restart gives the copy it starts, instead of the user's argument: that
// copy waits a moment for the ending program's single-instance guard.
inline constexpr const char* kElevatedRestartArgument = "--sorvinex-neustart";
// Removes the restart argument when it is the first argument; true when it was.
bool takeElevatedRestartArgument(std::vector<std::string>& args);
// True when `path` holds one of ä, ö, ü, Ä, Ö, Ü (the elevated restart cannot start it).
bool CheckPathForUmlauts(std::string_view path);

}  // namespace sorvinex
