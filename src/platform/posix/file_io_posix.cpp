#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

namespace sorvinex::platform {
namespace {

IoResult failure(int e) {
    return {IoError::System, std::strerror(e)};
}

// Must run before any other system call, such as a close, can overwrite errno.
IoResult lastFailure() {
    return failure(errno);
}

// Opens `path`, runs `sync` (fsync, or syncfs for the whole file system) on it, closes it.
IoResult openAndFlush(const std::string& path, int flags, int (*sync)(int) = ::fsync) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return lastFailure();
    IoResult r;
    if (sync(fd) != 0)
        r = lastFailure();
    ::close(fd);
    return r;
}

// True while `path` is still the name of the open file `fd`: nobody removed or replaced it.
bool sameFile(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

File::~File() {
    if (fd_ >= 0)
        ::close(fd_);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // An error from this close is lost; a caller that needs it calls close() before assigning.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

IoResult File::openForReading(const std::string& path) {
    close();
    // Non-blocking, so that a pipe named like the file cannot stall the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return lastFailure();
    struct stat st {};
    // The type is checked on the open descriptor, not on the path, so it is that of the very file
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {S_ISDIR(st.st_mode) ? IoError::IsFolder : IoError::NotRegularFile, {}};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // Stored only now, so that every failure above leaves the File closed with size 0.
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return {};
}

namespace {

int lockedWithoutEINTR(int fd) {
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

#ifdef O_TMPFILE
// A file made without a name and locked before it gets one: no cleaner ever sees it
// unlocked. -1 with errno EEXIST when the name is taken; -1 with another errno when the file
// system or the system cannot make such a file (the caller then makes it the plain way).
int createLockedUnnamed(const std::string& path, mode_t mode) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (lockedWithoutEINTR(fd) != 0) {
        ::close(fd);
        errno = ENOLCK;
        return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}
#endif

}  // namespace

IoResult File::createNew(const std::string& path, const NewFileOptions& options) {
    close();
    const mode_t mode = options.access == NewFileAccess::OwnerOnly ? 0600 : 0644;
#ifdef O_TMPFILE
    if (options.locked) {
        const int fd = createLockedUnnamed(path, mode);
        if (fd >= 0) {
            fd_ = fd;
            return {};
        }
        if (errno == EEXIST)
            return lastFailure();
    }
#endif
    // Where a file cannot be made without a name, a cleaner in another process can take a
    // fresh file between the open and the lock and remove it; nothing was written into it
    // yet, so it is simply made again. Once the lock is ours and the name still leads to our
    // file, no cleaner can take it any more.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // O_EXCL also refuses a link of that name, dangling or not.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return lastFailure();
        if (!options.locked) {
            fd_ = fd;
            return {};
        }
        // A cleaner holds it only while it removes it.
        const int locked = lockedWithoutEINTR(fd);
        // A file system without locks: no cleaner can take the file there either.
        if (locked != 0 || sameFile(fd, path)) {
            fd_ = fd;
            return {};
        }
        ::close(fd);
    }
    return failure(EAGAIN);
}

ReadResult File::read(char* to, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, to, n);
        // Fewer bytes than asked for are passed on as they are; the caller reads on until it gets
        // 0.
        if (got >= 0)
            return {static_cast<std::size_t>(got), {}};
        if (errno != EINTR)
            return {0, lastFailure()};
    }
}

IoResult File::skip(std::uint64_t n) {
    // Seeking past the end is no error; the next read then gives 0 bytes.
    if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0)
        return lastFailure();
    return {};
}

IoResult File::writeAll(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return lastFailure();
        }
        // write may take only a part: when 4 of 10 bytes are taken, the next round starts at the
        // fifth with 6 left.
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return {};
}

ReadResult File::copyFrom([[maybe_unused]] File& from, [[maybe_unused]] std::size_t n) {
#ifdef __linux__
    for (;;) {
        // The null offsets make the call use and advance both files' own positions, so later reads
        // and writes carry on from there.
        const ssize_t done = ::copy_file_range(from.fd_, nullptr, fd_, nullptr, n, 0);
        if (done >= 0)
            return {static_cast<std::size_t>(done), {}};
        const int e = errno;
        if (e == EINTR)
            continue;
        // These errors say that this way of copying is refused, for instance EXDEV between file
        // systems. Neither position has moved, so the caller can go on with a buffer from the same
        // place.
        if (e == EXDEV || e == ENOSYS || e == EINVAL || e == EOPNOTSUPP || e == EPERM ||
            e == ETXTBSY)
            return {0, {IoError::Unsupported, std::strerror(e)}};
        return {0, failure(e)};
    }
#else
    return {0, {IoError::Unsupported, {}}};
#endif
}

// Only a head start: it neither writes the file's metadata nor empties the disk's own cache, so
// flushToDisk is still needed.
void File::startWriteBack([[maybe_unused]] std::uint64_t offset,
                          [[maybe_unused]] std::uint64_t length) noexcept {
#ifdef __linux__
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
#endif
}

IoResult File::replaceWhileOpen(const std::string& ownPath, const std::string& target) {
    return replaceFile(ownPath, target);
}

IoResult File::replaceWhileOpen(const std::string& ownPath, const std::string& target,
                                File& replaced) {
    replaced.close();
    const int old = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool keep = old >= 0 && ::fstat(old, &st) == 0 && S_ISREG(st.st_mode);
    const IoResult r = replaceFile(ownPath, target);
    if (keep && r.ok()) {
        replaced.fd_ = old;
    } else if (old >= 0) {
        ::close(old);
    }
    return r;
}

IoResult File::flushToDisk() {
    if (::fsync(fd_) != 0)
        return lastFailure();
    return {};
}

IoResult File::close() {
    if (fd_ < 0)
        return {};
    // Given up before the close, even if that fails: Linux frees the number anyway, and a second
    // close could hit a file opened since.
    const int fd = std::exchange(fd_, -1);
    size_ = 0;
    if (::close(fd) != 0)
        return lastFailure();
    return {};
}

IoResult flushFile(const std::string& path) {
    // fsync accepts a descriptor opened for reading, but this process must have the right to read
    // the file.
    return openAndFlush(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

IoResult flushOpenFilesIn(const std::string& folder, const std::vector<File*>& files) {
    if (files.empty())
        return {};
    IoResult r = openAndFlush(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, ::syncfs);
    if (!r.ok())
        return r;
    // Nothing is left to write now, so these return at once; they report a write error
    // that older kernels' syncfs keeps to itself.
    for (File* file : files) {
        r = file->flushToDisk();
        if (!r.ok())
            return r;
    }
    return {};
}

void giveRightsOf(const std::string& model, const std::string& file) {
    // A file system without modes (FAT) refuses chmod; the caller goes ahead then.
    struct stat old {};
    // lstat keeps a link from handing on its target's rights. The mask drops the file type and the
    // set-ID and sticky bits: 0104755 becomes 0755.
    if (::lstat(model.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::chmod(file.c_str(), old.st_mode & 0777);
}

IoResult replaceFile(const std::string& from, const std::string& to) {
    // The new file takes the rights of the file it replaces: a user's chmod 600 stays.
    giveRightsOf(to, from);
    // The rights are set by now, so the new content does not appear under `to` with looser ones
    // first. Both paths must lie on one file system, or rename fails.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return lastFailure();
    return {};
}

IoResult flushFolder(const std::string& folder) {
    // A rename changes the folder's entries, which an fsync of the file itself need not cover.
    return openAndFlush(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool removeUnlessLocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    // Under the lock the name must still be the file that was opened: a writer that made its
    // file again under the same name holds that one.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        sameFile(fd, path))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool writeAllowed(const std::string& path) {
    // access judges by the real user and group, not the effective ones, and gives false for a
    // missing file too.
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace sorvinex::platform
