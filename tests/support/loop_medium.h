#pragma once
// A real medium for tests run as root: a small ext4 image labelled like a stick, mounted
// through a loop device wherever the test wants it, unmounted at the end. Windows has no
// loop devices: there a medium is never ready and the test skips.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sorvinex::test {

class LoopMedium {
public:
    // `size` as truncate takes it; `mkfsOptions` are added to mkfs.ext4's.
    LoopMedium(const TempDir& dir, const std::string& label, const std::string& size = "8M",
               const std::string& mkfsOptions = "")
        : image_(dir.file(label + std::to_string(++count()) + ".img")) {
        const std::string make = "truncate -s " + size + " '" + image_ + "' && mkfs.ext4 -q " +
                                 mkfsOptions + " -L '" + label + "' '" + image_ +
                                 "' >/dev/null 2>&1";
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

    // False where the test may not mount (not root, no loop devices): the test skips.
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

#ifdef _WIN32
    static constexpr const char* kSkipReason = "Windows has no loop devices to mount an image";
#else
    static constexpr const char* kSkipReason =
        "mounting a file-system image needs root and loop devices";
#endif

private:
    static int& count() {
        static int n = 0;
        return n;
    }
    std::string image_, mounted_;
    bool ready_ = false;
};

}  // namespace sorvinex::test
