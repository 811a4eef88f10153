#pragma once
// The program in the file manager: "read in" for folders (and drives on Windows) and the
// backup file type. Windows keeps it in the registry; Linux desktops in per-user
// freedesktop files. Elevation and the elevated restart belong here too.
#include <functional>
#include <string>
#include <vector>

namespace sorvinex::platform {

// Where the integration is written. The program uses `defaultIntegrationTarget()`; tests
// point it at a sandbox (a registry key under HKEY_CURRENT_USER, or a temporary
// $XDG_DATA_HOME).
struct IntegrationTarget {
#ifdef _WIN32
    bool currentUser = false;  // HKEY_CURRENT_USER instead of HKEY_CLASSES_ROOT
    std::string base;          // key below the root all keys are written under ("" = root)
#else
    std::string dataHome;                 // $XDG_DATA_HOME, else ~/.local/share
    std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS: where the package's entry lies
    std::string configHome;               // $XDG_CONFIG_HOME, else ~/.config
    std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
    std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower-cased
#endif
};
IntegrationTarget defaultIntegrationTarget();

// Writes the integration for the program file `programPath`. False with `error` set when
// something could not be written; what was written before stays. On Linux the files have
// names of their own beside the package's menu entry and add only what the installed
// package lacks; a file of that name without our marker (the user's) is left as it is.
// The folder entry joins the folder's "open with" list without becoming the program that
// opens folders.
bool addExplorerIntegration(const IntegrationTarget& target, const std::string& programPath,
                            std::string& error);

// Removes every entry of ours (nested keys bottom-up); nothing is said about entries that
// are not there. `failed` receives each entry that exists but could not be removed. On
// Linux a file counts as ours only when it carries our marker.
void removeExplorerIntegration(const IntegrationTarget& target,
                               const std::function<void(const std::string&)>& failed);

// True when the process runs with administrator rights. Writing the per-user integration
// of a Linux desktop needs none: there it is true.
bool isRunningAsAdmin();

// The environment variable's value; empty when it is not set.
std::string getEnvVarValue(const std::string& name);

// Starts `programPath` with administrator rights (the system asks the user) and the one
// argument `argument`. False when it could not be started or the user refused. Not
// offered on Linux.
bool startElevated(const std::string& programPath, const std::string& argument);

}  // namespace sorvinex::platform
