#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/single_instance.h"
#include "platform/user_folders.h"

namespace sorvinex::platform {
namespace {

bool isWritableFolder(const char* path) {
    struct stat st {};
    return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path, W_OK | X_OK) == 0;
}

std::string safeFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '/')
            c = '_';
    }
    return out;
}

// The lock lives in a folder of the user's own: in a folder that all users share (/tmp)
// another user could make the name first, and the program would then never start.
std::string lockFilePath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (isWritableFolder(runtime)) {
        folder = runtime;
    } else {
        folder = appDataFolder();
        if (folder.empty())
            return {};
        ::mkdir(folder.c_str(), 0700);  // a fresh account may not have it yet
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + safeFileName(name) + ".lock";
}

}  // namespace

void SingleInstance::tryAcquire(const std::string& name) {
    const std::string path = lockFilePath(name);
    if (path.empty())
        return;
    // O_CLOEXEC: a program started from here must not keep the lock alive after we quit.
    // O_NOFOLLOW: never lock what a link points to.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    // The kernel drops an flock with the last descriptor, so a crashed holder frees it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    acquired_ = true;
}

// The file stays: removing it would let a starting instance lock an unlinked inode while
// the next one creates a fresh file and locks that too.
void SingleInstance::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    acquired_ = false;
}

}  // namespace sorvinex::platform
