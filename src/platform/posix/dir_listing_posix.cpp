#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/dir_listing.h"

#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>

#include "platform/posix/mount_labels.h"
#endif

namespace sorvinex::platform {
namespace {

// One getdents64 call usually reads a whole folder; big folders take a few.
constexpr std::size_t kBufferBytes = std::size_t{128} << 10;

// A link to a folder is followed, since O_NOFOLLOW is absent; O_DIRECTORY makes the open fail on
// anything that is not a folder.
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

bool isDotOrDotDot(const char* n) noexcept {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

int retryOpen(int dirFd, const char* name) noexcept {
    int fd;
    do {
        fd = dirFd < 0 ? ::open(name, kOpenFlags) : ::openat(dirFd, name, kOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Directory bit and link bit for an entry whose type the listing did not give (or that is
// a link): links are followed, a broken link is a file.
void classify(int dirFd, const char* name, unsigned char type, bool& isDirectory, bool& isLink) {
    struct stat st;
    // A DT_LNK entry skips this step: the listing has already said that it is a link, so one call
    // for the target is enough.
    if (type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            isDirectory = isLink = false;
            return;
        }
        if (!S_ISLNK(st.st_mode)) {
            isDirectory = S_ISDIR(st.st_mode);
            isLink = false;
            return;
        }
    }
    isLink = true;
    // This call follows the link; when it fails, as for a broken link, the && leaves the entry a
    // file.
    isDirectory = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t modifiedOf(const struct stat& st) noexcept {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

// The entry's own status (a link not followed); a link's type and target come from a
// second call that follows it, as the listing without details makes too.
void reportDetailed(int dirFd, const char* name, unsigned char type, ListingSink& sink) {
    struct stat st;
    EntryStat stat;
    bool isDirectory = type == DT_DIR;
    bool isLink = false;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the listing, or not to be asked: reported as the listing knows it.
        if (type == DT_LNK || type == DT_UNKNOWN)
            classify(dirFd, name, type, isDirectory, isLink);
    } else {
        stat.modified = modifiedOf(st);
        if (S_ISLNK(st.st_mode) || S_ISREG(st.st_mode))
            stat.size = static_cast<std::uint64_t>(st.st_size);
        else if (!S_ISDIR(st.st_mode))
            stat.size = 0;  // pipes, devices, sockets hold no bytes
        isDirectory = S_ISDIR(st.st_mode);
        isLink = S_ISLNK(st.st_mode);
        if (isLink && ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
            isDirectory = true;
            stat.targetModified = modifiedOf(st);
        }
    }
    sink.detailedEntry(std::string_view(name), isDirectory, isLink, stat);
}

void report(int dirFd, const char* name, unsigned char type, ListingSink& sink, bool details) {
    if (isDotOrDotDot(name))
        return;
    if (details) {
        reportDetailed(dirFd, name, type, sink);
        return;
    }
    bool isDirectory = type == DT_DIR;
    bool isLink = false;
    if (type == DT_LNK || type == DT_UNKNOWN)
        classify(dirFd, name, type, isDirectory, isLink);
    sink.entry(std::string_view(name), isDirectory, isLink);
}

bool listWithReaddir(int fd, ListingSink& sink, bool details) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // closedir closes what it was given
    if (own < 0)
        return false;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    ::rewinddir(dir);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
#ifdef _DIRENT_HAVE_D_TYPE
        report(fd, e->d_name, e->d_type, sink, details);
#else
        report(fd, e->d_name, DT_UNKNOWN, sink, details);
#endif
    }
    ::closedir(dir);
    return ok;
}

#if defined(__linux__) && defined(SYS_getdents64)
// Layout of the records the kernel writes (glibc before 2.30 does not declare it).
struct KernelDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};
constexpr std::size_t kReclenAt = offsetof(KernelDirent64, d_reclen);
constexpr std::size_t kTypeAt = offsetof(KernelDirent64, d_type);
constexpr std::size_t kNameAt = offsetof(KernelDirent64, d_name);

// Shared by all listers. Relaxed order will do, as no other data depends on the flag: a thread
// that sees it late just tries the call once more.
std::atomic<bool> getdentsMissing{false};

// 1: listed, 0: failed, -1: the system call does not exist here.
int listWithGetdents(int fd, bool again, char* buffer, std::size_t capacity, ListingSink& sink,
                     bool details) {
    if (again && ::lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, capacity);
        if (n == 0)
            return 1;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOSYS ? -1 : 0;
        }
        for (long at = 0; at < n;) {
            const char* record = buffer + at;
            unsigned short length;
            std::memcpy(&length, record + kReclenAt, sizeof length);
            if (length == 0)
                return 0;
            report(fd, record + kNameAt, static_cast<unsigned char>(record[kTypeAt]), sink,
                   details);
            at += length;
        }
    }
}
#endif

}  // namespace

OpenFolder::~OpenFolder() {
    close();
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), read_(std::exchange(other.read_, false)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        read_ = std::exchange(other.read_, false);
    }
    return *this;
}

bool OpenFolder::open(const std::string& path) {
    close();
    if (path.empty())
        return false;
    fd_ = retryOpen(-1, path.c_str());
    return fd_ >= 0;
}

bool OpenFolder::openChild(const OpenFolder& parent, std::string_view name) {
    // This closes first, so `parent` must be another object: a folder passed as its own parent has
    // lost its descriptor by the next check.
    close();
    // With a slash, a name could reach deeper than one level or, in front, make openat ignore the
    // parent.
    if (parent.fd_ < 0 || name.empty() || name.find('/') != std::string_view::npos)
        return false;
    // Names from a listing are short; a view needs its terminating zero.
    char local[256];
    std::string heap;
    const char* z;
    // Names of up to 255 bytes fit with their zero; longer ones go through the heap.
    if (name.size() < sizeof local) {
        std::memcpy(local, name.data(), name.size());
        local[name.size()] = '\0';
        z = local;
    } else {
        heap.assign(name);
        z = heap.c_str();
    }
    fd_ = retryOpen(parent.fd_, z);
    return fd_ >= 0;
}

bool OpenFolder::isOpen() const noexcept {
    return fd_ >= 0;
}

void OpenFolder::close() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    read_ = false;
}

std::optional<FolderIdentity> OpenFolder::identity() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino)};
}

FolderLocation OpenFolder::location(const std::optional<FolderIdentity>& stopAt) const {
    FolderLocation where;
    if (fd_ < 0)
        return where;
#if defined(__linux__)
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    // readlink adds no terminating zero and does not report a cut, so a result that fills the
    // buffer counts as cut and the path stays empty.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof target && target[0] == '/')
        where.path.assign(target, static_cast<std::size_t>(n));
#endif
        // Up through "..", which leads to the real parent whatever link led here.
#ifdef O_PATH
    constexpr int kUpFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    // Without O_PATH, a parent that this process may not read ends the chain early.
    constexpr int kUpFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    // For /a/b the chain becomes b, a, root; the root's ".." then opens the root again, the
    // identity repeats and the walk ends. An error also ends it, keeping what was collected.
    int at = fd_;
    for (;;) {
        struct stat st;
        if (::fstat(at, &st) != 0)
            break;
        const FolderIdentity id{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
        if (!where.chain.empty() && where.chain.back() == id)
            break;  // the top: its ".." is itself
        where.chain.push_back(id);
        // The folder to stop at is included, as the last element of the chain.
        if (stopAt && *stopAt == id)
            break;
        int up;
        do {
            up = ::openat(at, "..", kUpFlags);
        } while (up < 0 && errno == EINTR);
        // The child may be closed only after ".." was opened through it, and never when it is fd_,
        // which the object still owns.
        if (at != fd_)
            ::close(at);
        at = up;
        if (at < 0)
            break;
    }
    if (at >= 0 && at != fd_)
        ::close(at);
    return where;
}

std::optional<FileSystemType> OpenFolder::fileSystemType() const {
#if defined(__linux__)
    struct statfs fs;
    if (fd_ < 0 || ::fstatfs(fd_, &fs) != 0)
        return std::nullopt;
    FileSystemType type;
    // f_type can be signed: a magic with its top bit set, such as 0x858458f6, would be
    // sign-extended in a wider type. The mask keeps the low 32 bits, so the comparisons below
    // hold.
    type.magic = static_cast<std::uint64_t>(static_cast<unsigned long>(fs.f_type)) & 0xffffffffu;
    // devtmpfs reports the magic of tmpfs (or ramfs): only the mount table tells them apart.
    constexpr std::uint64_t kTmpfs = 0x01021994, kRamfs = 0x858458f6;
    struct stat st;
    if ((type.magic == kTmpfs || type.magic == kRamfs) && ::fstat(fd_, &st) == 0) {
        std::ifstream in("/proc/self/mountinfo", std::ios::binary);
        const std::string table{std::istreambuf_iterator<char>(in), {}};
        type.name = fileSystemTypeOfDevice(major(st.st_dev), minor(st.st_dev), table);
    }
    return type;
#else
    return std::nullopt;
#endif
}

FolderLister::FolderLister() = default;
FolderLister::~FolderLister() = default;

bool FolderLister::list(const OpenFolder& folder, ListingSink& sink, bool details) {
    if (folder.fd_ < 0)
        return false;
#if defined(__linux__) && defined(SYS_getdents64)
    if (!getdentsMissing.load(std::memory_order_relaxed)) {
        if (!buffer_) {
            buffer_ = std::make_unique<char[]>(kBufferBytes);
            capacity_ = kBufferBytes;
        }
        const int r = listWithGetdents(folder.fd_, std::exchange(folder.read_, true), buffer_.get(),
                                       capacity_, sink, details);
        if (r >= 0)
            return r == 1;
        getdentsMissing.store(true, std::memory_order_relaxed);
    }
#endif
    folder.read_ = true;
    return listWithReaddir(folder.fd_, sink, details);
}

}  // namespace sorvinex::platform
