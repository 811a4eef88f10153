#include "core/util/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "core/util/fs_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Written through and flushed, so a crash after the rename cannot leave an empty file.
bool writeAllWin32(const std::string& tmp, std::string_view bytes, std::string& why) {
    HANDLE h = ::CreateFileW(toPath(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = "cannot create " + tmp + " (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        ok = ::WriteFile(h, p, chunk, &written, nullptr) && written == chunk;
        p += written;
        left -= written;
    }
    ok = ok && ::FlushFileBuffers(h);
    if (!ok)
        why = "cannot write " + tmp + " (error " + std::to_string(::GetLastError()) + ")";
    ::CloseHandle(h);
    return ok;
}
#else
bool writeAllPosix(const std::string& tmp, std::string_view bytes, std::string& why) {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    lockTemporary(fd);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}
#endif

std::function<void(const std::string&)>& folderSyncObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

std::mutex heldMutex;
std::set<std::string>& heldTemporaries() {
    static std::set<std::string> held;
    return held;
}

// Held temporaries by file name: the random part makes it unique, and a folder may be
// spelt in several ways.
std::string heldKey(const std::string& path) {
    return fromPath(toPath(path).filename());
}

bool isHeld(const std::string& path) {
    const std::string key = heldKey(path);
    std::lock_guard lock(heldMutex);
    return heldTemporaries().count(key) != 0;
}

constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomDigits = 16;

bool isLowerHex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Removes `path` unless a writer in another process holds it.
bool removeUnlessLocked(const fs::path& path) {
#ifdef _WIN32
    // An open file cannot be deleted: a writer in another process keeps its file.
    std::error_code ec;
    return fs::remove(path, ec);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
#endif
}

}  // namespace

void setFolderSyncObserver(std::function<void(const std::string& folder)> observer) {
    folderSyncObserver() = std::move(observer);
}

void syncFolderOf(const std::string& path) {
    fs::path folder = toPath(path).parent_path();
    if (folder.empty())
        folder = ".";
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
    if (auto& observer = folderSyncObserver())
        observer(fromPath(folder));
}

HeldTemporary::HeldTemporary(std::string path) : path_(heldKey(path)) {
    std::lock_guard lock(heldMutex);
    heldTemporaries().insert(path_);
}

HeldTemporary::~HeldTemporary() {
    std::lock_guard lock(heldMutex);
    heldTemporaries().erase(path_);
}

void lockTemporary([[maybe_unused]] int fd) {
#ifndef _WIN32
    ::flock(fd, LOCK_EX | LOCK_NB);  // fresh file: only a cleaner could hold it, for a moment
#endif
}

bool isTemporaryNameFor(std::string_view fileName, std::string_view extension) {
    const std::size_t tail = 1 + kRandomDigits + kTemporaryEnd.size();  // ".<hex>.tmp"
    if (extension.empty() || fileName.size() < extension.size() + tail)
        return false;
    const std::string_view end = fileName.substr(fileName.size() - tail);
    if (end[0] != '.' || end.substr(1 + kRandomDigits) != kTemporaryEnd)
        return false;
    for (char c : end.substr(1, kRandomDigits)) {
        if (!isLowerHex(c))
            return false;
    }
    const std::string_view stem = fileName.substr(0, fileName.size() - tail);
    return equalsIgnoreAsciiCase(stem.substr(stem.size() - extension.size()), extension);
}

std::size_t removeStaleTemporaries(const std::string& folder, std::string_view extension) {
    std::vector<fs::path> stale;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (isTemporaryNameFor(fromPath(it->path().filename()), extension))
            stale.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& p : stale) {
        std::error_code typeError;
        if (!isHeld(fromPath(p)) &&
            fs::symlink_status(p, typeError).type() == fs::file_type::regular &&
            removeUnlessLocked(p))
            ++removed;
    }
    return removed;
}

std::string temporaryNameBeside(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    return path + suffix;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    const fs::path target = toPath(path);
    // What a stopped, killed or crashed writer left beside files of this kind goes first.
    const std::string extension = fromPath(target.extension());
    if (!extension.empty())
        removeStaleTemporaries(
            target.parent_path().empty() ? std::string(".") : fromPath(target.parent_path()),
            extension);
    const std::string tmp = temporaryNameBeside(path);
    const HeldTemporary held(tmp);
    bool ok = false;
#ifdef _WIN32
    ok = writeAllWin32(tmp, bytes, why);
#else
    ok = writeAllPosix(tmp, bytes, why);
#endif
    if (ok) {
        std::error_code ec;
#ifdef _WIN32
        if (!::MoveFileExW(toPath(tmp).c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ec = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
#else
        fs::rename(toPath(tmp), target, ec);
#endif
        if (ec) {
            ok = false;
            why = ec.message();
        } else {
            syncFolderOf(path);
        }
    }
    if (!ok) {
        std::error_code ignored;
        fs::remove(toPath(tmp), ignored);
        if (error)
            *error = why;
    }
    return ok;
}

bool createNewFile(const std::string& path) {
#ifdef _WIN32
    HANDLE h = ::CreateFileW(toPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    return ::CloseHandle(h) != 0;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
#endif
}

bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    auto size = fs::file_size(toPath(path), ec);
    if (ec || size > maxBytes)
        return false;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    out.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace sorvinex
