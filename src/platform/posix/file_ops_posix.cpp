#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_ops.h"

namespace sorvinex::platform {
namespace {

FileOpResult failure(int e) {
    FileOpError error = FileOpError::Other;
    switch (e) {
        case ENOENT:
            error = FileOpError::NotFound;
            break;
        case EEXIST:
        case ENOTEMPTY:
            error = FileOpError::AlreadyExists;
            break;
        case ENAMETOOLONG:
            error = FileOpError::NameTooLong;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            error = FileOpError::AccessDenied;
            break;
        case EISDIR:
            error = FileOpError::IsFolder;
            break;
        case ENOSPC:
        case EDQUOT:
            error = FileOpError::NoSpace;
            break;
        case EINVAL:
        case EILSEQ:
            error = FileOpError::InvalidName;
            break;
        default:
            break;
    }
    return {error, std::strerror(e)};
}

// True when both names lead to one file, as on a file system that ignores letter case.
bool sameFile(const char* a, const char* b) {
    struct stat sa {};
    struct stat sb {};
    return ::lstat(a, &sa) == 0 && ::lstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

FileOpResult plainRename(const char* from, const char* to) {
    if (std::rename(from, to) == 0)
        return {};
    return failure(errno);
}

}  // namespace

FileOpResult renameNoReplace(const std::string& from, const std::string& to) {
    const char* f = from.c_str();
    const char* t = to.c_str();
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, f, AT_FDCWD, t, RENAME_NOREPLACE) == 0)
        return {};
    {
        const int e = errno;
        if (e == EEXIST && sameFile(f, t))
            return plainRename(f, t);
        // Only a file system without the flag goes on to the link below.
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
            return failure(e);
    }
#endif
    // A hard link fails when the name is taken; the old name goes only once the new exists.
    if (::link(f, t) == 0) {
        if (::unlink(f) == 0)
            return {};
        const int e = errno;
        ::unlink(t);
        return failure(e);
    }
    const int e = errno;
    if (e == EEXIST)
        return sameFile(f, t) ? plainRename(f, t) : failure(e);
    if (e != EPERM && e != ENOTSUP && e != EXDEV && e != EMLINK && e != ENOSYS)
        return failure(e);
    // No hard links on this file system (FAT and the like): look, then rename. The gap
    // between the two is the best these file systems allow.
    struct stat st {};
    if (::lstat(t, &st) == 0)
        return failure(EEXIST);
    if (errno != ENOENT)
        return failure(errno);
    return plainRename(f, t);
}

FileOpResult deleteFile(const std::string& path) {
    // unlink never removes a folder.
    if (::unlink(path.c_str()) == 0)
        return {};
    return failure(errno);
}

}  // namespace sorvinex::platform
