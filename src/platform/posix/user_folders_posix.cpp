#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/user_folders.h"

namespace sorvinex::platform {
namespace {

// Set and non-empty; an empty variable counts as unset.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

std::string withoutTrailingSlash(std::string s) {
    // The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string homeFolder() {
    if (const char* home = envValue("HOME"))
        return withoutTrailingSlash(home);
    // Without HOME the account database decides. Its record is static storage, so the directory is
    // copied out at once.
    const passwd* pw = ::getpwuid(::getuid());
    if (pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return withoutTrailingSlash(pw->pw_dir);
    return {};
}

}  // namespace

std::string appDataFolder() {
    if (const char* appData = envValue("APPDATA"))
        return withoutTrailingSlash(appData);
    // The base-directory rules say a relative XDG path is invalid and must be ignored.
    if (const char* xdg = envValue("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        return withoutTrailingSlash(xdg);
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    // A home of "/" would give "//.config"; the empty prefix makes it "/.config".
    return (home == "/" ? "" : home) + "/.config";
}

std::string tempFolder() {
    if (const char* temp = envValue("TEMP"))
        return withoutTrailingSlash(temp);
    if (const char* tmpdir = envValue("TMPDIR"))
        return withoutTrailingSlash(tmpdir);
    return "/tmp";
}

namespace {

std::string programLink() {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink truncates silently: a full buffer may be a cut-off path.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

// The kernel marks the name of a program file that was deleted or replaced by rename (every
// package upgrade does that); the installed path is the name without the mark.
std::string withoutDeletedMark(std::string file) {
    static constexpr std::string_view kMark = " (deleted)";
    if (file.size() > kMark.size() && std::string_view(file).ends_with(kMark) &&
        ::access(file.c_str(), F_OK) != 0)
        file.resize(file.size() - kMark.size());
    return file;
}

}  // namespace

std::string programFile() {
    static const std::string file = withoutDeletedMark(programLink());
    return file;
}

std::string programImage() {
    // The link reaches the running file's inode even after it was deleted or replaced.
    if (::access("/proc/self/exe", F_OK) == 0)
        return "/proc/self/exe";
    return programFile();
}

std::string programFolder() {
    const std::string file = programFile();
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {};
    // "/prog" has its slash at 0; cutting there would give an empty folder instead of "/".
    return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace sorvinex::platform
