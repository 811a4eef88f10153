/*
 * Writes and removes the registry keys for the Explorer menu entries and the backup file type, and
 * offers helpers for elevation and environment variables. Adding walks the table from entries,
 * removing walks kRemoved; both find the place of a key through rootOf and below, so the same
 * target must be given to undo what was added. Registry calls return their error code directly,
 * which is why errorText takes a status and GetLastError is not asked.
 */
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/shell_integration.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {

namespace {

using win32::toUtf16;
using win32::toUtf8;

// One string value of a key, written as REG_SZ.
struct Value {
    const wchar_t* name;  // nullptr: the key's default value
    std::wstring data;
};
struct Entry {
    const wchar_t* key;
    std::vector<Value> values;
};

// The keys in the order they are written.
std::vector<Entry> entries(const std::wstring& program) {
    // Both parts are quoted so that blanks do not split them: C:\My Apps\s.exe gives "C:\My
    // Apps\s.exe" "%1", where Explorer puts the chosen path for %1.
    const std::wstring command = L"\"" + program + L"\" \"%1\"";
    return {
        {L"Directory\\shell\\Sorvinex", {{nullptr, L"Mit Sorvinex einlesen"}, {L"Icon", program}}},
        {L"Directory\\shell\\Sorvinex\\command", {{nullptr, command}}},
        {L"Drive\\shell\\Sorvinex", {{nullptr, L"Mit Sorvinex einlesen"}, {L"Icon", program}}},
        {L"Drive\\shell\\Sorvinex\\command", {{nullptr, command}}},
        {L".svbak", {{nullptr, L"Sorvinex.Backup"}}},
        {L"Sorvinex.Backup", {{nullptr, L"Sorvinex Backup-Datei"}}},
        {L"Sorvinex.Backup\\DefaultIcon", {{nullptr, program + L",0"}}},
        {L"Sorvinex.Backup\\shell\\open\\command", {{nullptr, command}}},
    };
}

// The removal list; the first two are an installer's catalogue file type.
const wchar_t* const kRemoved[] = {L".sorvx",
                                   L"Sorvinex.Data",
                                   L".svbak",
                                   L"Sorvinex.Backup",
                                   L"Directory\\shell\\Sorvinex",
                                   L"Drive\\shell\\Sorvinex"};

HKEY rootOf(const IntegrationTarget& t) {
    return t.currentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

// An empty base puts the key directly under the root; a base of Software\Classes turns .svbak into
// Software\Classes\.svbak.
std::wstring below(const IntegrationTarget& t, const std::wstring& key) {
    return t.base.empty() ? key : toUtf16(t.base) + L"\\" + key;
}

// FormatMessageW allocates the buffer itself, so it is released with LocalFree after the copy. The
// pointer stays null when the system has no message, and the number is shown instead. Trailing
// line breaks are cut off.
std::string errorText(LSTATUS status) {
    wchar_t* buffer = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = buffer ? toUtf8(buffer) : "Fehler " + std::to_string(status);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Subkeys first, then the key itself; each failure is reported and the others go on.
void deleteKeyRecursively(HKEY root, const std::wstring& key,
                          const std::function<void(const std::string&)>& failed) {
    HKEY h = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h);
    if (opened == ERROR_FILE_NOT_FOUND)
        return;  // not there: nothing to say
    // A key that exists but cannot be read is still deleted, or reported when it stays.
    if (opened == ERROR_SUCCESS) {
        // Names are collected before anything is deleted, since deleting during the enumeration
        // would shift the indexes and skip subkeys.
        std::vector<std::wstring> names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Set anew on each round: the call takes the buffer size in and overwrites it with the
            // name's length. 256 holds the longest key name, 255 characters, and its terminator.
            DWORD len = 256;
            if (RegEnumKeyExW(h, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, len);
        }
        RegCloseKey(h);
        for (const std::wstring& n : names)
            deleteKeyRecursively(root, key + L"\\" + n, failed);
    }
    // RegDeleteKeyW refuses a key that still has subkeys, so a subkey that stayed makes its parent
    // fail and be reported too. An empty callback is allowed.
    if (RegDeleteKeyW(root, key.c_str()) != ERROR_SUCCESS && failed)
        failed(toUtf8(key));
}

}  // namespace

IntegrationTarget defaultIntegrationTarget() {
    return {};
}

// Returns false at the first value that cannot be written, with the reason in error; keys written
// before it stay. True does not prove that every key exists, because passed-over keys do not count
// as failures.
bool addExplorerIntegration(const IntegrationTarget& target, const std::string& programPath,
                            std::string& error) {
    const HKEY root = rootOf(target);
    for (const Entry& e : entries(toUtf16(programPath))) {
        HKEY h = nullptr;
        // A key that cannot be opened or made is passed over, as without the rights.
        if (RegCreateKeyExW(root, below(target, e.key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &h, nullptr) != ERROR_SUCCESS)
            continue;
        for (const Value& v : e.values) {
            // The size is in bytes and includes the terminator, as REG_SZ expects: two characters
            // give (2 + 1) * 2 = 6.
            const LSTATUS s =
                RegSetValueExW(h, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data.c_str()),
                               static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)));
            if (s != ERROR_SUCCESS) {
                RegCloseKey(h);
                error = errorText(s);
                return false;
            }
        }
        RegCloseKey(h);
    }
    return true;
}

void removeExplorerIntegration(const IntegrationTarget& target,
                               const std::function<void(const std::string&)>& failed) {
    // The command and icon keys need no entries of their own, as the recursion takes them along
    // with their parents.
    for (const wchar_t* key : kRemoved)
        deleteKeyRecursively(rootOf(target), below(target, key), failed);
}

// Asks for elevation, not group membership: an administrator's process running without elevation
// under UAC gives false. A failed query also counts as not elevated.
bool isRunningAsAdmin() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

std::string getEnvVarValue(const std::string& name) {
    const std::wstring w = toUtf16(name);
    // The first call counts the terminator, the second does not: for "D:\x" they return 5 and 4,
    // and the resize drops the spare character. Unset and empty variables both give an empty
    // string.
    const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(w.c_str(), value.data(), n);
    value.resize(got);
    return toUtf8(value);
}

// The runas verb brings up the system's elevation prompt; declining it gives false. The two wide
// strings are locals because info only points at them and they must outlive the call.
bool startElevated(const std::string& programPath, const std::string& argument) {
    const std::wstring file = toUtf16(programPath);
    const std::wstring parameters = L"\"" + toUtf16(argument) + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Makes the call finish its launch work before returning, which matters when the calling
    // thread ends soon afterwards.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

}  // namespace sorvinex::platform
