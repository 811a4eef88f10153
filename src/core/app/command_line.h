#pragma once
// Rules for the program's one command-line argument.
#include <optional>
#include <string>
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

}  // namespace sorvinex
