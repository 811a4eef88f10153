#include "platform/shell_integration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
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

// Some list of default programs names one for folders: the desktop's own or the user's
// choice. It outranks every entry that merely handles folders.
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
    const fs::path ourList = fs::path(target.dataHome) / kDefaultsFile;
    for (const fs::path& d : dirs)
        for (const std::string& name : names) {
            // Our own list only repeats what the desktop's cache said at an earlier save.
            if (d / name == ourList && isOurs(ourList))
                continue;
            if (const auto value = groupValue(d / name, "Default Applications", kFolderType);
                value && !split(*value, ';').empty())
                return true;
        }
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

std::string randomSuffix() {
    static std::random_device rd;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < 12; ++i)
        out += kDigits[rd() % 36];
    return out;
}

// Written like every file of the program: a temporary of a fresh name made exclusively (so
// nothing planted beside is opened or followed), flushed, then renamed over the old one.
// The temporary's name does not end in ".desktop", so no desktop ever reads a half file.
bool writeFile(const fs::path& file, std::string_view text, bool executable, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const mode_t mode = executable ? 0755 : 0644;
    const auto failed = [&](const std::string& temp, int code) {
        error = "Die Datei " + file.string() +
                " konnte nicht geschrieben werden: " + std::system_category().message(code);
        if (!temp.empty())
            ::unlink(temp.c_str());
        return false;
    };
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = file.string() + ".tmp-" + randomSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return failed({}, errno);
    }
    if (fd < 0)
        return failed({}, EEXIST);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return failed(temp, code);
        }
        done += static_cast<size_t>(n);
    }
    // The umask must not take the execute bit KDE needs, nor add rights.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(temp, code);
    }
    if (::close(fd) != 0)
        return failed(temp, errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return failed(temp, errno);
    if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= text.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

// Why a desktop entry cannot name `programPath`, or nothing when it can.
std::optional<std::string> unfitProgramPath(const std::string& programPath) {
    // A control character would end the Exec line and start another key.
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7f)
            return "Der Programmpfad enthält einen Zeilenumbruch oder ein Steuerzeichen.";
    }
    if (programPath.empty() || programPath.front() != '/')
        return "Der Programmpfad ist nicht vollständig: " + programPath;
    // Desktop entries are UTF-8 text; GLib refuses to load one that is not.
    if (!isUtf8(programPath))
        return std::string(
            "Der Programmpfad ist kein gültiger UTF-8-Text, den ein "
            "Desktop-Eintrag aufnehmen kann.");
    // A "%" inside the quoted program is no field code, and GLib refuses the entry.
    if (programPath.find('%') != std::string::npos)
        return "Der Programmpfad enthält ein Prozentzeichen (%), das ein Desktop-Eintrag "
               "nicht aufnehmen kann: " +
               programPath;
    return std::nullopt;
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
    if (!handler) {
        // The program it kept is gone.
        std::error_code ec;
        if (isOurs(file))
            fs::remove(file, ec);
        return true;
    }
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
    if (const auto why = unfitProgramPath(programPath)) {
        error = *why;
        return false;
    }
    const fs::path home = target.dataHome;
    const PackageOffers package = packageOffers(target);
    bool mimeChanged = false;
    // Where nothing opens folders, an entry for them would become what does: GLib and
    // xdg-mime take the only one there is. Without a file manager there is no "open with"
    // to join either.
    const bool folderOpener = folderDefaultIsSet(target) || folderHandler(target).has_value();
    bool ok = pinFolderHandler(target, error);
    for (const OurFile& f : ourFiles(programPath)) {
        if (!ok)
            break;
        const fs::path file = home / std::string(f.name);
        const bool givenByPackage = (f.name == kBackupEntry && package.backupHandler) ||
                                    (f.name == kMimeFile && package.backupType);
        if (givenByPackage || (f.name == kFolderEntry && !folderOpener)) {
            // Written before the package came (it would only repeat the package's), or
            // before the file manager went.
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
