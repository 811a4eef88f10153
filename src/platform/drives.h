#pragma once
// Drives and volumes.
#include <string>

namespace sorvinex::platform {

// False only when the system reports that the root "X:\" does not exist. Without drive
// letters (POSIX) every letter counts as present.
bool driveExists(char driveLetter);

// Volume label of the file system that holds `root` (a drive root or any folder); empty
// when it has none or it cannot be read.
std::string volumeLabel(const std::string& root);

}  // namespace sorvinex::platform
