#pragma once
// Volume labels from the kernel's mount table and udev's label links. Both come in as
// parameters, so the rules can be checked on fixtures without real disks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume_identity.h"

namespace sorvinex::platform {

struct MountEntry {
    std::string mountPoint;  // unescaped, e.g. "/media/my disk"
    std::string root;        // folder of the file system mounted there, "/" for all of it
    std::string source;      // unescaped, e.g. "/dev/sdb1"
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    std::string type;  // file system type, e.g. "ext4", "devtmpfs"
};

// The mount holding the absolute, canonical `path` in the text of /proc/self/mountinfo:
// the longest mount point that is `path` or one of its parent folders. Of two mounts on
// the same point the later one wins, as it hides the earlier.
std::optional<MountEntry> mountHolding(const std::string& path, const std::string& mountinfoText);

// The file system type of the mount of device major:minor in the text of /proc/self/mountinfo
// (the later of two mounts of one device); empty when none is listed.
std::string fileSystemTypeOfDevice(unsigned devMajor, unsigned devMinor,
                                   const std::string& mountinfoText);

// Decodes udev's "\xNN" escapes in the name of a label link ("My\x20Disk" -> "My Disk").
std::string decodeUdevName(const std::string& name);

// Reads the label stored on a block device ("/dev/sdb1"); empty when it has none or the
// device cannot be read.
using DeviceLabelReader = std::function<std::string(const std::string& device)>;

// Label of the file system holding `path`: the decoded name of the link in `byLabelDir`
// (normally /dev/disk/by-label) that leads to the mount's device; without such a link (no
// udev, as in containers) what `readDeviceLabel` reads from the device; else empty.
std::string volumeLabelFrom(const std::string& path, const std::string& mountinfoText,
                            const std::string& byLabelDir,
                            const DeviceLabelReader& readDeviceLabel = {});

// What the superblock of a block device says; a field is empty where it says nothing or the
// device cannot be read.
struct DeviceFacts {
    std::string id;  // file-system UUID as blkid gives it ("XXXX-XXXX" for FAT)
    std::string label;
};
using DeviceReader = std::function<DeviceFacts(const std::string& device)>;
// Size and available bytes of the file system mounted at `mountPoint`; false when unknown.
using SpaceReader =
    std::function<bool(const std::string& mountPoint, std::uint64_t* size, std::uint64_t* free)>;

// Where the identity of volumes comes from; the readers may be empty.
struct VolumeSources {
    std::string mountinfo;    // text of /proc/self/mountinfo
    std::string byLabelDir;   // normally /dev/disk/by-label
    std::string byUuidDir;    // normally /dev/disk/by-uuid
    DeviceReader readDevice;  // asked only for what the link folders do not tell
    SpaceReader readSpace;
};

// The volume of the mount holding the absolute, canonical `path`; label and id found as
// volumeLabelFrom finds a label (links first, then the device). A bind mount gets no id.
std::optional<VolumeIdentity> volumeOfPathFrom(const std::string& path,
                                               const VolumeSources& sources);

// Every mount of a whole file system that has an id or a label. Mounts of a folder inside a
// file system (bind mounts) are left out, and each device is read once.
std::vector<VolumeIdentity> mountedVolumesFrom(const VolumeSources& sources);

// The real sources of this system: its mount table and what blkid reads from a device (which
// needs read access to it), statvfs for the space.
std::string readMountTable();
DeviceFacts probeDevice(const std::string& device);
bool readVolumeSpace(const std::string& mountPoint, std::uint64_t* size, std::uint64_t* free);

}  // namespace sorvinex::platform
