#pragma once
// Which volume a folder lies on, told by more than its label: two sticks named "USB DISK"
// differ in their file-system identity, and an empty mount-point folder on the system disk
// lies on the system disk, not on the medium that was once mounted there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvinex::platform {

struct VolumeIdentity {
    std::string id;          // Linux: file-system UUID; Windows: serial "XXXX-XXXX"; empty: unknown
    std::string fsType;      // "ext4", "vfat", "NTFS"; empty: unknown
    std::string mountPoint;  // "/media/alice/FOTOS" (no trailing "/" but "/" itself), "E:\"
    std::string label;
    std::optional<std::uint64_t> size, free;  // bytes of the volume / available to the user
};

// The volume holding `path` (a folder or file, links followed); nullopt when the path does
// not exist or no volume can be named for it. On Linux the mount holding the path; a mount
// of a folder inside a file system (bind mount) gets no id, as its mount point is not the
// volume's root.
std::optional<VolumeIdentity> volumeOfPath(const std::string& path);

// Every mounted volume that has an id or a label, as a medium appears to the user. Linux: the
// mounts of whole file systems in this process's mount table (a later mount on the same point
// hides the earlier); Windows: every present drive letter.
std::vector<VolumeIdentity> mountedVolumes();

}  // namespace sorvinex::platform
