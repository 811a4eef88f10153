#pragma once
// Lets file permissions apply to this thread while the object lives, also when the tests
// run as root: the rights to override them leave the thread's effective set and come back
// at the end. A folder of mode 000 is then unreadable here as it is for a user. Elsewhere
// (and without root) nothing changes.
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace sorvinex::test {

// Whether a folder's mode can keep its owner from writing into it (Windows keeps a folder's
// read-only flag for the file manager and lets files be made inside all the same).
#ifdef _WIN32
inline constexpr bool kFolderModesApply = false;
#else
inline constexpr bool kFolderModesApply = true;
#endif

class FileRightsApply {
public:
    FileRightsApply() {
#ifdef __linux__
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
#endif
    }
    ~FileRightsApply() {
#ifdef __linux__
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
#endif
    }
    FileRightsApply(const FileRightsApply&) = delete;
    FileRightsApply& operator=(const FileRightsApply&) = delete;

private:
#ifdef __linux__
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
#endif
};

}  // namespace sorvinex::test
