#pragma once
// Volume roots and their information, shared by the drive and volume-identity sources.
#include <cstdint>
#include <string>

namespace sorvinex::platform::win32 {

// "X:\" for a drive path, "\\server\share\" for a UNC path, else what the system says;
// empty when none can be named.
std::wstring volumeRootOf(const std::wstring& path);

// Label, serial and file-system type of the volume at `volume` ("X:\"); false when it cannot
// be read (an empty drive is never asked for a disk). Null pointers are not filled.
bool volumeInformation(const std::wstring& volume, std::string* label, std::uint32_t* serial,
                       std::string* fsType);

}  // namespace sorvinex::platform::win32
