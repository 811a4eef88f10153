#pragma once
// A real medium for tests run as root: a small ext4, FAT or btrfs image labelled like a stick,
// mounted through a loop device wherever the test wants it, unmounted at the end. Each
// medium gets an identity of its own (unique across the test programs running side by side),
// or a given one, to make two media that claim to be the same. Windows has no loop devices:
// there a medium is never ready and the test skips.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sorvinex::test {

class LoopMedium {
public:
    enum class Fs { Ext4, Vfat, Btrfs };

    // `size` as truncate takes it (empty: the file system's own, see bytes()); `mkfsOptions`
    // are added to mkfs.ext4's.
    LoopMedium(const TempDir& dir, const std::string& label, Fs fs = Fs::Ext4, std::string id = {},
               const std::string& size = {}, const std::string& mkfsOptions = {})
        : image_(dir.file(label + std::to_string(++count()) + ".img")),
          fs_(fs),
          id_(id.empty() ? freshId(fs) : std::move(id)) {
        std::string make = "truncate -s " +
                           (size.empty() ? std::to_string(bytes() >> 20) + "M" : size) + " '" +
                           image_ + "' && ";
        if (fs == Fs::Ext4) {
            make += "mkfs.ext4 -q " + mkfsOptions + " -L '" + label + "' -U " + id_ + " '" +
                    image_ + "'";
        } else if (fs == Fs::Btrfs) {
            make += "mkfs.btrfs -q -L '" + label + "' -U " + id_ + " '" + image_ + "'";
        } else {
            std::string serial = id_;
            serial.erase(4, 1);  // "1A2B-3C4D" -> "1A2B3C4D"
            make += "mkfs.vfat -n '" + label + "' -i " + serial + " '" + image_ + "'";
        }
        make += " >/dev/null 2>&1";
#ifdef _WIN32
        (void)make;
#else
        ready_ = ::geteuid() == 0 && std::system(make.c_str()) == 0;
#endif
    }
    ~LoopMedium() {
        unmount();
    }
    LoopMedium(const LoopMedium&) = delete;
    LoopMedium& operator=(const LoopMedium&) = delete;

    // False where the test may not mount (not root, no loop devices, no mkfs): the test skips.
    bool mountAt(const std::string& folder) {
        unmount();
        std::filesystem::create_directories(folder);
        const std::string command =
            "mount -o loop '" + image_ + "' '" + folder + "' >/dev/null 2>&1";
        if (ready_ && std::system(command.c_str()) == 0)
            mounted_ = folder;
        return !mounted_.empty();
    }
    void unmount() {
        if (!mounted_.empty()) {
            // A failed unmount leaves only a test image mounted; nothing to do about it here.
            const int status = std::system(("umount '" + mounted_ + "'").c_str());
            (void)status;
        }
        mounted_.clear();
    }

    // The file-system identity as blkid reports it: a UUID for ext4, "XXXX-XXXX" for FAT.
    const std::string& id() const {
        return id_;
    }
    const char* fsType() const {
        return fs_ == Fs::Ext4 ? "ext4" : fs_ == Fs::Btrfs ? "btrfs" : "vfat";
    }
    // Size of the image: btrfs needs more than a stick's worth of room for itself.
    std::uint64_t bytes() const {
        return fs_ == Fs::Btrfs ? 128u << 20 : 8u << 20;
    }

#ifdef _WIN32
    static constexpr const char* kSkipReason = "Windows has no loop devices to mount an image";
#else
    static constexpr const char* kSkipReason =
        "mounting a file-system image needs root, loop devices, the file system in the kernel "
        "and its mkfs";
#endif

private:
    static int& count() {
        static int n = 0;
        return n;
    }
    static std::string freshId(Fs fs) {
        static int made = 0;
#ifdef _WIN32
        const unsigned pid = 0;
#else
        const unsigned pid = static_cast<unsigned>(::getpid()) & 0xFFFFFu;
#endif
        char text[40];
        if (fs != Fs::Vfat)
            std::snprintf(text, sizeof text, "5e1f0c0d-%04x-4000-8000-%012x", ++made & 0xFFFF, pid);
        else
            std::snprintf(text, sizeof text, "%04X-%04X", (pid >> 4) & 0xFFFF,
                          ((pid & 0xF) << 12) | (++made & 0xFFF));
        return text;
    }
    std::string image_;
    Fs fs_;
    std::string id_, mounted_;
    bool ready_ = false;
};

}  // namespace sorvinex::test
