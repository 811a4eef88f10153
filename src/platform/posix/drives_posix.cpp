#include <filesystem>
#include <fstream>
#include <iterator>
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
    // /proc files report size 0, so read to the end instead of by size.
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in)
        return {};
    const std::string mountinfo(std::istreambuf_iterator<char>(in), {});
    return volumeLabelFrom(canonical.string(), mountinfo, "/dev/disk/by-label");
}

}  // namespace sorvinex::platform
