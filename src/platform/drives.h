#pragma once
// Drives and volumes.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvinex::platform {

// False only when the system reports that the root "X:\" does not exist. Without drive
// letters (POSIX) every letter counts as present.
bool driveExists(char driveLetter);

// Volume label of the file system that holds `root` (a drive root or any folder); empty
// when it has none or it cannot be read.
std::string volumeLabel(const std::string& root);

// A mounted file system with a label, as a medium appears to the user.
struct MountedVolume {
    std::string mountPoint;  // "/media/alice/FOTOS" (no trailing "/"), or "E:\" on Windows
    std::string label;
    std::uint32_t serial = 0;  // volume serial number on Windows; 0 elsewhere
};

// Every mounted file system that has a label. Linux: the mount table of this process, each
// label from /dev/disk/by-label, else read from the device itself when it is readable.
// Windows: every present drive letter.
std::vector<MountedVolume> mountedVolumes();

}  // namespace sorvinex::platform
