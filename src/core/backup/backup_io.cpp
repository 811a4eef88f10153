#include "core/backup/backup_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sorvinex::backupio {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
std::string lastError() {
    return "Windows-Fehler " + std::to_string(::GetLastError());
}
HANDLE handleOf(void* h) {
    return static_cast<HANDLE>(h);
}
#else
std::string lastError() {
    return std::strerror(errno);
}
#endif

}  // namespace

// ---- reading ------------------------------------------------------------------------

InFile::~InFile() {
    close();
}

#ifdef _WIN32
bool InFile::open(const std::string& path, std::string& why) {
    close();
    HANDLE h = ::CreateFileW(
        toPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        ::CloseHandle(h);
        why = "keine reguläre Datei";
        return false;
    }
    h_ = h;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

long long InFile::read(char* buf, std::size_t n, std::string& why) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(handleOf(h_), buf, want, &got, nullptr)) {
        why = lastError();
        return -1;
    }
    return got;
}

bool InFile::skip(std::uint64_t n, std::string& why) {
    LARGE_INTEGER d{};
    d.QuadPart = static_cast<LONGLONG>(n);
    if (!::SetFilePointerEx(handleOf(h_), d, nullptr, FILE_CURRENT)) {
        why = lastError();
        return false;
    }
    return true;
}

void InFile::close() noexcept {
    if (h_)
        ::CloseHandle(handleOf(h_));
    h_ = nullptr;
}
#else
bool InFile::open(const std::string& path, std::string& why) {
    close();
    // Non-blocking, so a pipe named like a catalogue cannot stall the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = lastError();
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "ein Ordner, keine Datei" : "keine reguläre Datei";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

long long InFile::read(char* buf, std::size_t n, std::string& why) {
    for (;;) {
        const ssize_t got = ::read(fd_, buf, n);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            why = lastError();
            return -1;
        }
    }
}

bool InFile::skip(std::uint64_t n, std::string& why) {
    if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) {
        why = lastError();
        return false;
    }
    return true;
}

void InFile::close() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
#endif

// ---- writing ------------------------------------------------------------------------

OutFile::~OutFile() {
    close();
}

bool OutFile::copyByBuffer(InFile& in, std::uint64_t n, bool& shortRead, std::string& why) {
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kBlockSize);
    while (n > 0) {
        const long long got = in.read(
            buffer_.get(), static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlockSize)), why);
        if (got < 0)
            return false;
        if (got == 0) {
            shortRead = true;
            why = "die Datei endet zu früh";
            return false;
        }
        if (!write(buffer_.get(), static_cast<std::size_t>(got), why))
            return false;
        n -= static_cast<std::uint64_t>(got);
    }
    return true;
}

#ifdef _WIN32
bool OutFile::create(const std::string& path, std::string& why) {
    close();
    HANDLE h = ::CreateFileW(toPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastError();
        return false;
    }
    h_ = h;
    return true;
}

bool OutFile::write(const char* data, std::size_t n, std::string& why) {
    while (n > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(h_), data, chunk, &written, nullptr) || written == 0) {
            why = lastError();
            return false;
        }
        data += written;
        n -= written;
    }
    return true;
}

bool OutFile::copyFrom(InFile& in, std::uint64_t n, bool& shortRead, std::string& why) {
    shortRead = false;
    return copyByBuffer(in, n, shortRead, why);
}

void OutFile::startWriteBack() {}

bool OutFile::finish(std::string& why, bool sync) {
    const bool ok = !sync || ::FlushFileBuffers(handleOf(h_));
    if (!ok)
        why = lastError();
    close();
    return ok;
}

bool flushFile(const std::string& path, std::string& why) {
    HANDLE h =
        ::CreateFileW(toPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastError();
        return false;
    }
    const bool ok = ::FlushFileBuffers(h);
    if (!ok)
        why = lastError();
    ::CloseHandle(h);
    return ok;
}

void OutFile::close() noexcept {
    if (h_)
        ::CloseHandle(handleOf(h_));
    h_ = nullptr;
}

bool replaceFile(const std::string& tmp, const std::string& target, std::string& why) {
    if (!::MoveFileExW(toPath(tmp).c_str(), toPath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = lastError();
        return false;
    }
    syncFolderOf(target);
    return true;
}
#else
bool OutFile::create(const std::string& path, std::string& why) {
    close();
    // O_EXCL also refuses a link of that name, dangling or not.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = lastError();
        return false;
    }
    lockTemporary(fd);  // another process's cleaning leaves a file being written alone
    fd_ = fd;
    return true;
}

bool OutFile::write(const char* data, std::size_t n, std::string& why) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            why = lastError();
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
        written_ += static_cast<std::uint64_t>(w);
    }
    startWriteBack();
    return true;
}

void OutFile::startWriteBack() {
#ifdef __linux__
    // Written-back as it goes, so the final flush has little left to wait for.
    constexpr std::uint64_t kChunk = std::uint64_t{8} << 20;
    if (written_ - writtenBack_ >= kChunk) {
        ::sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                          static_cast<off_t>(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written_;
    }
#endif
}

bool OutFile::copyFrom(InFile& in, std::uint64_t n, bool& shortRead, std::string& why) {
    shortRead = false;
#ifdef __linux__
    // The kernel copies without a round trip through our memory; file systems that
    // cannot do it send us back to the buffer.
    while (n > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, std::uint64_t{8} << 20));
        const ssize_t done = ::copy_file_range(in.fd_, nullptr, fd_, nullptr, chunk, 0);
        if (done > 0) {
            n -= static_cast<std::uint64_t>(done);
            written_ += static_cast<std::uint64_t>(done);
            startWriteBack();
            continue;
        }
        if (done == 0) {
            shortRead = true;
            why = "die Datei endet zu früh";
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM || errno == ETXTBSY)
            break;
        why = lastError();
        return false;
    }
#endif
    return copyByBuffer(in, n, shortRead, why);
}

bool OutFile::finish(std::string& why, bool sync) {
    bool ok = !sync || ::fsync(fd_) == 0;
    if (!ok)
        why = lastError();
    if (::close(fd_) != 0 && ok) {
        ok = false;
        why = lastError();
    }
    fd_ = -1;
    return ok;
}

void OutFile::close() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool flushFile(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = lastError();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        why = lastError();
    ::close(fd);
    return ok;
}

bool replaceFile(const std::string& tmp, const std::string& target, std::string& why) {
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        why = lastError();
        return false;
    }
    syncFolderOf(target);
    return true;
}
#endif

PathKind pathKind(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toPath(path), ec);
    if (ec || st.type() == fs::file_type::not_found)
        return ec && ec != std::errc::no_such_file_or_directory ? PathKind::Other
                                                                : PathKind::Missing;
    switch (st.type()) {
        case fs::file_type::regular:
            return PathKind::RegularFile;
        case fs::file_type::symlink:
            return PathKind::Link;
        case fs::file_type::directory:
            return PathKind::Folder;
        default:
            return PathKind::Other;
    }
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(toPath(path), ec);
}

}  // namespace sorvinex::backupio
