/*
 * Interprets the program's argument: recognises special values, repairs a drive root, finds a
 * start folder and words the restore question. The functions keep no state between calls; only
 * takeElevatedRestartArgument changes what it is given. Path rules follow platform::kPathDelim, so
 * backslash and colon handling in file names and bare drives applies only where that delimiter is
 * a backslash.
 */
#include "core/app/command_line.h"

#include <filesystem>

#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/user_folders.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) {
    return c == '/' || (platform::kPathDelim == '\\' && (c == '\\' || c == ':'));
}

// Scans back to the last separator. With a backslash delimiter, "C:a.svbak" gives "a.svbak"; a
// path ending in a separator gives an empty name.
std::string fileNamePart(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1]))
        --i;
    return path.substr(i);
}

// A folder without its trailing separator; a drive root keeps only "X:", the POSIX root
// stays "/".
std::string withoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

}  // namespace

std::string commandLineParameter(const std::vector<std::string>& args) {
    return args.empty() ? std::string() : asciiLower(args.front());
}

bool isDebugModeArgument(const std::vector<std::string>& args) {
    // The parameter arrives lower-cased, so the literal here must stay lower case to match.
    return commandLineParameter(args) == "-debugmode";
}

bool isBackupFileArgument(const std::string& arg) {
    return endsWithIgnoreAsciiCase(arg, ".svbak");
}

std::string restorePromptText(const std::string& arg) {
    return "Möchten Sie die Sicherung aus der Datei\r\n\r\n\"" + fileNamePart(arg) + "\"" + "\r\n" +
           "\r\n" + "wiederherstellen?";
}

std::optional<std::string> startFolderFor(const std::string& arg) {
    if (arg.empty())
        return std::nullopt;
    std::error_code ec;
    // "E:" alone names the folder drive E is at; the user means its root.
    const bool bareDrive = platform::kPathDelim == '\\' && arg.size() == 2 && arg[1] == ':';
    // For "E:" this checks "E:\", and the folder returned is "E:" again once its separator is
    // stripped.
    const fs::path p = toPath(bareDrive ? arg + '\\' : arg);
    const fs::path full = fs::absolute(p, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    // With an error code, a failing lookup gives false instead of throwing, so an unreadable path
    // falls through to nullopt.
    if (fs::is_directory(p, ec))
        return withoutTrailingSeparator(fromPath(full));
    if (fs::exists(p, ec))
        return withoutTrailingSeparator(fromPath(full.parent_path()));
    return std::nullopt;
}

std::string repairedDriveArgument(const std::string& arg) {
    const bool letter =
        arg.size() == 3 && ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
    if (letter && arg[1] == ':' && arg[2] == '"')
        return arg.substr(0, 2) + "\\";
    return arg;
}

bool takeElevatedRestartArgument(std::vector<std::string>& args) {
    if (args.empty() || args.front() != kElevatedRestartArgument)
        return false;
    // Erasing it moves any following argument to the front, where commandLineParameter looks.
    args.erase(args.begin());
    return true;
}

bool CheckPathForUmlauts(std::string_view path) {
    for (std::string_view umlaut : {"ä", "ö", "ü", "Ä", "Ö", "Ü"})
        if (path.find(umlaut) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace sorvinex
