/*
 * Finds the root of the volume a path lies on, tells whether a drive letter exists, and reads a
 * volume's label, serial number and file-system type. volumeLabel joins the parts: volumeRootOf
 * supplies the root with the trailing backslash that GetVolumeInformationW requires, and
 * volumeInformation queries it. Failures come back as empty text or false, without a reason.
 */
#include <windows.h>

#include <string>

#include "platform/drives.h"
#include "platform/win32/volumes_win32.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

namespace win32 {

// "X:\" for a drive path, "\\server\share\" for a UNC path, else what the system says.
std::wstring volumeRootOf(const std::wstring& path) {
    // Decided from the text alone: "C:x/y" gives "C:\".
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2) + L"\\";
    const bool unc = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    // "\\?\" and "\\.\" start like a UNC path but name no server, so the system is asked about
    // them.
    const bool devicePath =
        unc && path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]);
    if (unc && !devicePath) {
        std::size_t serverEnd = 2;
        while (serverEnd < path.size() && !isSeparator(path[serverEnd]))
            ++serverEnd;
        if (serverEnd == 2 || serverEnd >= path.size())
            return {};
        std::size_t shareEnd = serverEnd + 1;
        while (shareEnd < path.size() && !isSeparator(path[shareEnd]))
            ++shareEnd;
        if (shareEnd == serverEnd + 1)
            return {};
        // For "//srv/share/x" serverEnd is 5 and shareEnd 11, which gives "\\srv\share\". A
        // missing server or share has already returned empty.
        std::wstring root = path.substr(0, shareEnd) + L"\\";
        for (wchar_t& c : root) {
            if (c == L'/')
                c = L'\\';
        }
        return root;
    }
    wchar_t buf[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(path.c_str(), buf, MAX_PATH + 1))
        return {};
    return buf;
}

}  // namespace win32

bool driveExists(char driveLetter) {
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(driveLetter)), L':',
                            L'\\', L'\0'};
    return GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

namespace win32 {

// An empty card reader or optical drive would otherwise ask the user to insert a disk.
bool volumeInformation(const std::wstring& volume, std::string* label, std::uint32_t* serial,
                       std::string* fsType) {
    DWORD oldMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode) != 0;
    wchar_t text[MAX_PATH + 1] = {};
    wchar_t type[MAX_PATH + 1] = {};
    DWORD number = 0;
    const BOOL ok = GetVolumeInformationW(volume.c_str(), text, MAX_PATH + 1, &number, nullptr,
                                          nullptr, type, MAX_PATH + 1);
    // The mode belongs to the thread and would outlast this call, so it is put back on success and
    // failure alike.
    if (modeSet)
        SetThreadErrorMode(oldMode, nullptr);
    if (!ok)
        return false;
    *label = win32::toUtf8(text);
    // The label is required, while serial and fsType may be null. On failure none of them is
    // touched.
    if (serial)
        *serial = number;
    if (fsType)
        *fsType = win32::toUtf8(type);
    return true;
}

}  // namespace win32

std::string volumeLabel(const std::string& root) {
    const std::wstring volume = win32::volumeRootOf(win32::toUtf16(root));
    std::string label;
    if (volume.empty() || !win32::volumeInformation(volume, &label, nullptr, nullptr))
        return {};
    return label;
}

}  // namespace sorvinex::platform
