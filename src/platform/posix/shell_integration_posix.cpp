#include "platform/shell_integration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace sorvinex::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDesktopFile = "applications/sorvinex.desktop";
constexpr const char* kMimeFile = "mime/packages/sorvinex.xml";
constexpr const char* kServiceMenu = "kio/servicemenus/sorvinex-einlesen.desktop";

constexpr std::string_view kMimeXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-sorvinex-backup\">\n"
    "    <comment>Sorvinex backup</comment>\n"
    "    <comment xml:lang=\"de\">Sorvinex-Sicherung</comment>\n"
    "    <glob pattern=\"*.svbak\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// The program as the first word of an Exec line: quoted, with the characters the
// desktop-entry rules reserve inside quotes escaped, then the string escape of "\" and
// "%" doubled for field codes.
std::string execProgram(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

bool writeFile(const fs::path& file, std::string_view text, bool executable, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + ".tmp-sorvinex";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "Die Datei " + file.string() + " konnte nicht geschrieben werden.";
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::permissions(temp, executable ? fs::perms(0755) : fs::perms(0644), fs::perm_options::replace,
                    ec);
    fs::rename(temp, file, ec);
    if (ec) {
        error = "Die Datei " + file.string() + " konnte nicht geschrieben werden: " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Runs a desktop database tool when it is installed; an argument list, no shell.
void runTool(const char* tool, const std::string& folder) {
    std::vector<std::string> args = {tool, folder};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void refreshDatabases(const fs::path& home) {
    std::error_code ec;
    if (fs::is_directory(home / "mime", ec))
        runTool("update-mime-database", (home / "mime").string());
    if (fs::is_directory(home / "applications", ec))
        runTool("update-desktop-database", (home / "applications").string());
}

}  // namespace

IntegrationTarget defaultIntegrationTarget() {
    IntegrationTarget t;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
        t.dataHome = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        t.dataHome = std::string(h) + "/.local/share";
    return t;
}

bool addExplorerIntegration(const IntegrationTarget& target, const std::string& programPath,
                            std::string& error) {
    if (target.dataHome.empty()) {
        error = "Kein Ordner für Benutzerdaten gefunden (XDG_DATA_HOME, HOME).";
        return false;
    }
    // A control character would end the Exec line and start another key.
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7f) {
            error = "Der Programmpfad enthält einen Zeilenumbruch oder ein Steuerzeichen.";
            return false;
        }
    }
    if (programPath.empty() || programPath.front() != '/') {
        error = "Der Programmpfad ist nicht vollständig: " + programPath;
        return false;
    }
    const std::string exec = execProgram(programPath);
    const std::string desktop =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Sorvinex\n"
        "GenericName=Medienkatalog\n"
        "Comment=Datenträger, Laufwerke und Ordner katalogisieren und ohne den Datenträger "
        "durchsuchen\n"
        "Exec=" +
        exec +
        " %f\n"
        "Icon=sorvinex\n"
        "Terminal=false\n"
        "MimeType=application/x-sorvinex-backup;\n"
        "Categories=Utility;Archiving;\n";
    // Folders get their entry from a file-manager service menu, so that the program never
    // becomes the handler that opens folders.
    const std::string serviceMenu =
        "[Desktop Entry]\n"
        "Type=Service\n"
        "MimeType=inode/directory;\n"
        "Actions=einlesen;\n"
        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
        "\n"
        "[Desktop Action einlesen]\n"
        "Name=Mit Sorvinex einlesen\n"
        "Icon=sorvinex\n"
        "Exec=" +
        exec + " %f\n";
    const fs::path home = target.dataHome;
    if (!writeFile(home / kDesktopFile, desktop, false, error) ||
        !writeFile(home / kMimeFile, kMimeXml, false, error) ||
        !writeFile(home / kServiceMenu, serviceMenu, true, error))
        return false;
    refreshDatabases(home);
    return true;
}

void removeExplorerIntegration(const IntegrationTarget& target,
                               const std::function<void(const std::string&)>& failed) {
    if (target.dataHome.empty())
        return;
    const fs::path home = target.dataHome;
    bool removed = false;
    for (const char* f : {kDesktopFile, kMimeFile, kServiceMenu}) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(home / f, ec)))
            continue;
        if (fs::remove(home / f, ec))
            removed = true;
        else if (failed)
            failed((home / f).string());
    }
    if (removed)
        refreshDatabases(home);
}

bool isRunningAsAdmin() {
    return true;
}

std::string getEnvVarValue(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

bool startElevated(const std::string&, const std::string&) {
    return false;
}

}  // namespace sorvinex::platform
