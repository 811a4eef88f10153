#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/posix/mount_labels.h"
#include "platform/volume_identity.h"

namespace sorvinex::platform {
namespace {

VolumeSources systemSources() {
    return {readMountTable(), "/dev/disk/by-label", "/dev/disk/by-uuid", probeDevice,
            readVolumeSpace};
}

}  // namespace

std::string readMountTable() {
    // /proc files report size 0, so read to the end instead of by size.
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Without udev (containers, minimal systems) there are no label or uuid links; the device
// itself is read then, which needs read access to it.
DeviceFacts probeDevice(const std::string& device) {
    DeviceFacts facts;
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return facts;
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe)
        return facts;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            facts.label = value;
        value = nullptr;
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            facts.id = value;
    }
    blkid_free_probe(probe);
    return facts;
}

bool readVolumeSpace(const std::string& mountPoint, std::uint64_t* size, std::uint64_t* free) {
    struct statvfs vfs {};
    if (::statvfs(mountPoint.c_str(), &vfs) != 0)
        return false;
    *size = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    *free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

std::optional<VolumeIdentity> volumeOfPath(const std::string& path) {
    std::error_code ec;
    // A path reached through a link belongs to the mount of its target.
    const auto canonical = std::filesystem::canonical(std::filesystem::path(path), ec);
    if (ec || canonical.empty())
        return std::nullopt;
    return volumeOfPathFrom(canonical.string(), systemSources());
}

std::vector<VolumeIdentity> mountedVolumes() {
    return mountedVolumesFrom(systemSources());
}

}  // namespace sorvinex::platform
