#pragma once
// Volume labels from the kernel's mount table and udev's label links. Both come in as
// parameters, so the rules can be checked on fixtures without real disks.
#include <optional>
#include <string>

namespace sorvinex::platform {

struct MountEntry {
    std::string mountPoint;  // unescaped, e.g. "/media/my disk"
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

// Label of the file system holding `path`: the decoded name of the link in `byLabelDir`
// (normally /dev/disk/by-label) that leads to the mount's device; empty when none does.
std::string volumeLabelFrom(const std::string& path, const std::string& mountinfoText,
                            const std::string& byLabelDir);

}  // namespace sorvinex::platform
