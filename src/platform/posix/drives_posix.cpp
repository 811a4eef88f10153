#include <filesystem>
#include <system_error>

#include "platform/drives.h"
#include "platform/posix/mount_labels.h"

namespace sorvinex::platform {

bool driveExists(char /*driveLetter*/) {
    return true;
}

std::string volumeLabel(const std::string& root) {
    std::error_code ec;
    // A root reached through a symlink belongs to the mount of its target.
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(root), ec);
    if (ec || canonical.empty())
        return {};
    return volumeLabelFrom(canonical.string(), readMountTable(), "/dev/disk/by-label",
                           [](const std::string& device) { return probeDevice(device).label; });
}

}  // namespace sorvinex::platform
