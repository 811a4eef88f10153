#include "platform/shell_integration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace sorvinex::platform {

namespace {

namespace fs = std::filesystem;

// Our files have names of their own: a per-user file named like the package's
// applications/sorvinex.desktop would hide it (its translations, its keywords, and after
// an upgrade or removal its program path).
constexpr const char* kFolderEntry = "applications/sorvinex-einlesen.desktop";
constexpr const char* kBackupEntry = "applications/sorvinex-sicherung.desktop";
constexpr const char* kMimeFile = "mime/packages/sorvinex-sicherung.xml";
constexpr const char* kServiceMenu = "kio/servicemenus/sorvinex-einlesen.desktop";
// Keeps the program that opened folders before as their default (see pinFolderHandler).
constexpr const char* kDefaultsFile = "applications/mimeapps.list";
constexpr const char* kOurFiles[] = {kFolderEntry, kBackupEntry, kMimeFile, kServiceMenu,
                                     kDefaultsFile};
constexpr std::string_view kOurIds[] = {"sorvinex-einlesen.desktop", "sorvinex-sicherung.desktop"};

// What the package installs.
constexpr const char* kPackageEntry = "applications/sorvinex.desktop";
constexpr const char* kPackageMime = "mime/packages/sorvinex.xml";
constexpr std::string_view kBackupType = "application/x-sorvinex-backup";
constexpr std::string_view kFolderType = "inode/directory";

// Every file we write carries this line (as a comment where the format wants one); only
// such a file is ever replaced or deleted, so a file a menu editor wrote under one of our
// names stays the user's.
constexpr std::string_view kMarker = "X-Sorvinex-Integration=true";
constexpr std::string_view kXmlMarker = "<!-- X-Sorvinex-Integration=true -->";
constexpr std::string_view kListMarker = "# X-Sorvinex-Integration=true";

constexpr std::string_view kMimeXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- X-Sorvinex-Integration=true -->\n"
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

// A string value: the desktop-entry rules reserve the backslash.
std::string stringValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The start of a file: enough for our marker, and for a system's whole desktop cache.
std::string readHead(const fs::path& file, size_t limit = 64 * 1024) {
    std::ifstream in(file, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// The parts of `text` between `separator`s, empty ones left out; lines without their ends.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        if (separator == '\n' && !part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// The value of `key` in `[group]` of a desktop-entry style file (desktop entries, the
// default-program lists, the desktop cache), or nothing.
std::optional<std::string> groupValue(const fs::path& file, std::string_view group,
                                      std::string_view key) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    const std::string text = readHead(file, 8 * 1024 * 1024);
    bool inGroup = false;
    for (std::string_view line : split(text, '\n')) {
        if (line.front() == '[')
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group;
        else if (inGroup && line.size() > key.size() && line.substr(0, key.size()) == key &&
                 line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

bool listContains(const std::optional<std::string>& list, std::string_view item) {
    if (!list)
        return false;
    const auto items = split(*list, ';');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// A regular file (not a link) that carries our marker.
bool isOurs(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return false;
    const std::string text = readHead(file);
    for (std::string_view line : split(text, '\n'))
        if (line == kMarker || line == kXmlMarker || line == kListMarker)
            return true;
    return false;
}

bool occupied(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

bool isOurId(std::string_view id) {
    return std::find(std::begin(kOurIds), std::end(kOurIds), id) != std::end(kOurIds);
}

// The system data folders the desktop reads after ours.
std::vector<fs::path> systemDataDirs(const IntegrationTarget& target) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (const std::string& dir : target.dataDirs)
        if (!dir.empty() && !fs::equivalent(dir, target.dataHome, ec))
            dirs.emplace_back(dir);
    return dirs;
}

// What the installed package's files already give: the handler of backup files (its menu
// entry lists the type) and the type itself.
struct PackageOffers {
    bool backupHandler = false;
    bool backupType = false;
};

PackageOffers packageOffers(const IntegrationTarget& target) {
    PackageOffers offers;
    std::error_code ec;
    bool entryFound = false;
    for (const fs::path& d : systemDataDirs(target)) {
        // The first entry of that name is the one the desktop shows.
        if (!entryFound && fs::is_regular_file(d / kPackageEntry, ec)) {
            entryFound = true;
            offers.backupHandler = listContains(
                groupValue(d / kPackageEntry, "Desktop Entry", "MimeType"), kBackupType);
        }
        if (fs::is_regular_file(d / kPackageMime, ec) ||
            fs::is_regular_file(d / "mime" / (std::string(kBackupType) + ".xml"), ec))
            offers.backupType = true;
    }
    return offers;
}

// Some list of default programs names one for folders: the desktop's own, the user's
// choice, or ours from an earlier save. It outranks every entry that merely handles folders.
bool folderDefaultIsSet(const IntegrationTarget& target) {
    std::vector<fs::path> dirs;
    if (!target.configHome.empty())
        dirs.emplace_back(target.configHome);
    dirs.insert(dirs.end(), target.configDirs.begin(), target.configDirs.end());
    dirs.push_back(fs::path(target.dataHome) / "applications");
    for (const fs::path& d : systemDataDirs(target))
        dirs.push_back(d / "applications");
    std::vector<std::string> names;
    for (const std::string& desktop : target.desktops)
        names.push_back(desktop + "-mimeapps.list");
    names.emplace_back("mimeapps.list");
    for (const fs::path& d : dirs)
        for (const std::string& name : names)
            if (const auto value = groupValue(d / name, "Default Applications", kFolderType);
                value && !split(*value, ';').empty())
                return true;
    return false;
}

// The program that opens folders while no list names one: the first the desktop cache
// of the first folder lists (ours aside), as GLib and xdg-mime pick it.
std::optional<std::string> folderHandler(const IntegrationTarget& target) {
    std::vector<fs::path> dirs{target.dataHome};
    for (const fs::path& d : systemDataDirs(target))
        dirs.push_back(d);
    std::error_code ec;
    for (const fs::path& d : dirs) {
        const auto ids = groupValue(d / "applications/mimeinfo.cache", "MIME Cache", kFolderType);
        if (!ids)
            continue;
        for (std::string_view id : split(*ids, ';')) {
            if (isOurId(id))
                continue;
            for (const fs::path& where : dirs)
                if (fs::is_regular_file(where / "applications" / std::string(id), ec))
                    return std::string(id);
        }
    }
    return std::nullopt;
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

// The folder entry in the desktop cache makes it the program that opens folders wherever
// no list of default programs names one: GLib and xdg-mime take the first entry of the
// user's own folder. The program that opened folders until now is kept as their default,
// in a list of our own that the user's choices outrank.
bool pinFolderHandler(const IntegrationTarget& target, std::string& error) {
    const fs::path file = fs::path(target.dataHome) / kDefaultsFile;
    if (folderDefaultIsSet(target) || (occupied(file) && !isOurs(file)))
        return true;
    const std::optional<std::string> handler = folderHandler(target);
    if (!handler)
        return true;
    return writeFile(file,
                     std::string(kListMarker) + "\n[Default Applications]\n" +
                         std::string(kFolderType) + "=" + *handler + ";\n",
                     false, error);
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

// GLib finds the programs of a type only through the desktop cache of each folder.
void refreshDatabases(const fs::path& home, bool mime) {
    std::error_code ec;
    if (mime && fs::is_directory(home / "mime", ec))
        runTool("update-mime-database", (home / "mime").string());
    if (fs::is_directory(home / "applications", ec))
        runTool("update-desktop-database", (home / "applications").string());
}

struct OurFile {
    std::string_view name;
    std::string text;
    bool executable;
};

std::vector<OurFile> ourFiles(const std::string& programPath) {
    const std::string exec = "Exec=" + execProgram(programPath) + " %f\n";
    // Without the program (removed, or moved by an upgrade) desktops leave the entry out.
    const std::string tryExec = "TryExec=" + stringValue(programPath) + "\n";
    const std::string marker = std::string(kMarker) + "\n";
    // Entries that only serve "open with": never in the menu, never beside the package's.
    const std::string folderEntry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Mit Sorvinex einlesen\n"
        "Icon=sorvinex\n" +
        exec + tryExec +
        "Terminal=false\n"
        "NoDisplay=true\n"
        "MimeType=inode/directory;\n" +
        marker;
    const std::string backupEntry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Sorvinex\n"
        "GenericName=Medienkatalog\n"
        "Icon=sorvinex\n" +
        exec + tryExec +
        "Terminal=false\n"
        "NoDisplay=true\n"
        "MimeType=application/x-sorvinex-backup;\n" +
        marker;
    // KDE's file manager lists the action in the folder's own context menu. It reads no
    // type of the entry, so it is written as an application that validates.
    const std::string serviceMenu =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Mit Sorvinex einlesen\n"
        "Icon=sorvinex\n" +
        exec + tryExec +
        "NoDisplay=true\n"
        "MimeType=inode/directory;\n"
        "Actions=einlesen;\n"
        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n" +
        marker +
        "\n"
        "[Desktop Action einlesen]\n"
        "Name=Mit Sorvinex einlesen\n"
        "Icon=sorvinex\n" +
        exec;
    return {{kFolderEntry, folderEntry, false},
            {kBackupEntry, backupEntry, false},
            {kMimeFile, std::string(kMimeXml), false},
            // KDE runs the actions of a per-user service menu only when it is executable.
            {kServiceMenu, serviceMenu, true}};
}

// The absolute folders of a list like $XDG_DATA_DIRS, else those of `fallback`.
std::vector<std::string> folderList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    const std::string list = value && *value ? value : fallback;
    std::vector<std::string> dirs;
    for (std::string_view d : split(list, ':'))
        if (d.front() == '/')
            dirs.emplace_back(d);
    return dirs;
}

std::string userFolder(const char* variable, const char* belowHome) {
    if (const char* x = std::getenv(variable); x && *x == '/')
        return x;
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + belowHome;
    return {};
}

}  // namespace

IntegrationTarget defaultIntegrationTarget() {
    IntegrationTarget t;
    t.dataHome = userFolder("XDG_DATA_HOME", "/.local/share");
    t.dataDirs = folderList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
    t.configHome = userFolder("XDG_CONFIG_HOME", "/.config");
    t.configDirs = folderList("XDG_CONFIG_DIRS", "/etc/xdg");
    if (const char* d = std::getenv("XDG_CURRENT_DESKTOP"))
        for (std::string_view name : split(d, ':')) {
            std::string lower(name);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            t.desktops.push_back(lower);
        }
    return t;
}

bool addExplorerIntegration(const IntegrationTarget& target, const std::string& programPath,
                            std::string& error) {
    if (target.dataHome.empty()) {
        error = "Kein Verzeichnis für Benutzerdaten gefunden (XDG_DATA_HOME, HOME).";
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
    const fs::path home = target.dataHome;
    const PackageOffers package = packageOffers(target);
    bool mimeChanged = false;
    bool ok = pinFolderHandler(target, error);
    for (const OurFile& f : ourFiles(programPath)) {
        if (!ok)
            break;
        const fs::path file = home / std::string(f.name);
        const bool givenByPackage = (f.name == kBackupEntry && package.backupHandler) ||
                                    (f.name == kMimeFile && package.backupType);
        if (givenByPackage) {
            // Written before the package came: it would only repeat the package's.
            std::error_code ec;
            if (isOurs(file) && fs::remove(file, ec))
                mimeChanged = mimeChanged || f.name == kMimeFile;
            continue;
        }
        if (occupied(file) && !isOurs(file))
            continue;
        ok = writeFile(file, f.text, f.executable, error);
        mimeChanged = mimeChanged || (ok && f.name == kMimeFile);
    }
    refreshDatabases(home, mimeChanged);
    return ok;
}

void removeExplorerIntegration(const IntegrationTarget& target,
                               const std::function<void(const std::string&)>& failed) {
    if (target.dataHome.empty())
        return;
    const fs::path home = target.dataHome;
    bool removed = false;
    bool mimeRemoved = false;
    for (const char* f : kOurFiles) {
        if (!isOurs(home / f))
            continue;
        std::error_code ec;
        if (fs::remove(home / f, ec)) {
            removed = true;
            mimeRemoved = mimeRemoved || std::string_view(f) == kMimeFile;
        } else if (failed) {
            failed((home / f).string());
        }
    }
    if (removed)
        refreshDatabases(home, mimeRemoved);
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
