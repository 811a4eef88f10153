#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/volume_identity.h"
#include "platform/win32/volumes_win32.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

// The serial as the system's own tools show it: "1A2B-3C4D".
std::string serialText(std::uint32_t serial) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFFu));
    return text;
}

std::optional<VolumeIdentity> identityOf(const std::wstring& root) {
    VolumeIdentity v;
    std::uint32_t serial = 0;
    if (!win32::volumeInformation(root, &v.label, &serial, &v.fsType))
        return std::nullopt;
    if (serial != 0)
        v.id = serialText(serial);
    v.mountPoint = win32::toUtf8(root);
    ULARGE_INTEGER available{}, total{};
    if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
        v.size = total.QuadPart;
        v.free = available.QuadPart;
    }
    return v;
}

}  // namespace

std::optional<VolumeIdentity> volumeOfPath(const std::string& path) {
    const std::wstring wide = win32::toUtf16(path);
    if (wide.empty() ||
        GetFileAttributesW(win32::systemPath(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(wide.c_str(), root, MAX_PATH + 1))
        return std::nullopt;
    return identityOf(root);
}

std::vector<VolumeIdentity> mountedVolumes() {
    std::vector<VolumeIdentity> volumes;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (DWORD{1} << i)))
            continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        auto v = identityOf(root);
        if (v && (!v->id.empty() || !v->label.empty()))
            volumes.push_back(std::move(*v));
    }
    return volumes;
}

}  // namespace sorvinex::platform
