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
    std::string dataHome;  // $XDG_DATA_HOME, else ~/.local/share
#endif
};
IntegrationTarget defaultIntegrationTarget();

// Writes the integration for the program file `programPath`. False with `error` set when
// something could not be written; what was written before stays.
bool addExplorerIntegration(const IntegrationTarget& target, const std::string& programPath,
                            std::string& error);

// Removes every entry of ours (nested keys bottom-up); nothing is said about entries that
// are not there. `failed` receives each entry that exists but could not be removed.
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
