#include "core/util/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/util/fs_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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

std::string temporaryNameBeside(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    return path + suffix;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    const fs::path target = toPath(path);
    const std::string tmp = temporaryNameBeside(path);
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
