#pragma once
// Volume labels from the kernel's mount table and udev's label links. Both come in as
// parameters, so the rules can be checked on fixtures without real disks.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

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

// Every mount of a whole labelled file system in the text of /proc/self/mountinfo, labels
// found as volumeLabelFrom finds them. Mounts of a folder inside a file system (bind
// mounts) and file systems without a device are left out.
std::vector<MountedVolume> mountedVolumesFrom(const std::string& mountinfoText,
                                              const std::string& byLabelDir,
                                              const DeviceLabelReader& readDeviceLabel = {});

}  // namespace sorvinex::platform
