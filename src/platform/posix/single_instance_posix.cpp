#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/single_instance.h"
#include "platform/user_folders.h"

namespace sorvinex::platform {
namespace {

// Only a folder that is the user's alone can hold the lock: where others may write (/tmp, a
// runtime folder all users share) another user's file of that name would refuse every start.
bool isOwnPrivateFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The program's own lock folder below the per-user folder, made 0700 where missing.
std::string ownLockFolder() {
    const std::string base = withoutTrailingSlash(appDataFolder());
    if (base.empty() || base.front() != '/')
        return {};
    const std::string program = base + "/Sorvinex";
    const std::string folder = program + "/lock";
    // A fresh account may have none of them yet.
    for (const std::string& f : {base, program, folder})
        ::mkdir(f.c_str(), 0700);
    return folder;
}

std::string safeFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '/')
            c = '_';
    }
    return out;
}

// The lock file, opened; -1 when it cannot be made here (read-only, full) or is not the
// user's own regular file.
int openLockFile(const std::string& path) {
    // O_CLOEXEC: a program started from here must not keep the lock alive after we quit.
    // O_NOFOLLOW: never lock what a link points to.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Try { Held, Taken, NotHere };

Try lockIn(const std::string& folder, const std::string& name, int& fd) {
    if (!isOwnPrivateFolder(folder))
        return Try::NotHere;
    const int f = openLockFile(withoutTrailingSlash(folder) + "/" + safeFileName(name) + ".lock");
    if (f < 0)
        return Try::NotHere;
    // The kernel drops an flock with the last descriptor, so a crashed holder frees it.
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(f);
        // Only a lock that someone holds is another instance; a file system without locks
        // is no place for it.
        return error == EWOULDBLOCK ? Try::Taken : Try::NotHere;
    }
    fd = f;
    return Try::Held;
}

}  // namespace

void SingleInstance::tryAcquire(const std::string& name) {
    unavailable_ = false;
    Try result = Try::NotHere;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        result = lockIn(runtime, name, fd_);
    if (result == Try::NotHere)
        result = lockIn(ownLockFolder(), name, fd_);
    acquired_ = result == Try::Held;
    unavailable_ = result == Try::NotHere;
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
