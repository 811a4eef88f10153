#include <blkid/blkid.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/drives.h"
#include "platform/posix/mount_labels.h"

namespace sorvinex::platform {
namespace {

constexpr const char* kByLabel = "/dev/disk/by-label";

// Without udev (containers, minimal systems) there are no label links; the label is then
// read from the device itself, which needs read access to it.
std::string labelOnDevice(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe)
        return {};
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    std::string label;
    const char* value = nullptr;
    if (blkid_do_safeprobe(probe) == 0 &&
        blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
        label = value;
    blkid_free_probe(probe);
    return label;
}

std::string mountTable() {
    // /proc files report size 0, so read to the end instead of by size.
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool driveExists(char /*driveLetter*/) {
    return true;
}

std::string volumeLabel(const std::string& root) {
    std::error_code ec;
    // A root reached through a symlink belongs to the mount of its target.
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(root), ec);
    if (ec || canonical.empty())
        return {};
    return volumeLabelFrom(canonical.string(), mountTable(), kByLabel, labelOnDevice);
}

std::vector<MountedVolume> mountedVolumes() {
    return mountedVolumesFrom(mountTable(), kByLabel, labelOnDevice);
}

}  // namespace sorvinex::platform
