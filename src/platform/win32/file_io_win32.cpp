/*
 * Reads, creates, flushes and replaces files through Win32 handles, reporting system failures as
 * an IoResult with the system's text. A File owns at most one handle, null when closed; opening
 * another file closes the former one first. A new version of a file is written with createNew and
 * writeAll, then put in place by replaceWhileOpen through the open handle, or by replaceFile once
 * it is closed. Both of these first copy the old file's rights to the new one.
 */
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/win32/system_text.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

// ReadFile and WriteFile take a DWORD count.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

IoResult failure(DWORD code) {
    return {IoError::System, win32::systemText(code)};
}

// Call this straight after the failed system call, as another call in between may change the last
// error.
IoResult lastFailure() {
    return failure(GetLastError());
}

HANDLE handleOf(void* h) {
    return static_cast<HANDLE>(h);
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

File::~File() {
    // A failure to close goes unnoticed here; close() reports it.
    if (handle_)
        CloseHandle(handleOf(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), size_(std::exchange(other.size_, 0)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_)
            CloseHandle(handleOf(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

IoResult File::openForReading(const std::string& path) {
    close();
    const std::wstring w = win32::systemPath(path);
    // Shares everything, so other programs can still write, rename or delete the file while it is
    // being read.
    const HANDLE h = CreateFileW(
        w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Kept before isFolder() makes a system call of its own that could overwrite it.
        const DWORD code = GetLastError();
        // A folder cannot be opened as a file: say so, as POSIX does.
        if (code == ERROR_ACCESS_DENIED && isFolder(w))
            return {IoError::IsFolder, {}};
        return failure(code);
    }
    LARGE_INTEGER size{};
    // CreateFileW opens pipes and devices as well, which have no size to rely on. For a disk file
    // size_ is the size at this moment and does not follow later growth.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        CloseHandle(h);
        return {IoError::NotRegularFile, {}};
    }
    handle_ = h;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

IoResult File::createNew(const std::string& path, const NewFileOptions& options) {
    close();
    // Not shared: while it is open, no other process can open or delete it. DELETE lets it
    // be renamed through this handle (replaceWhileOpen).
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (options.sequential ? FILE_FLAG_SEQUENTIAL_SCAN : DWORD{0});
    // CREATE_NEW fails when the name exists, so an existing file is never overwritten.
    const HANDLE h = CreateFileW(win32::systemPath(path).c_str(), GENERIC_WRITE | DELETE, 0,
                                 nullptr, CREATE_NEW, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastFailure();
    handle_ = h;
    return {};
}

ReadResult File::read(char* to, std::size_t n) {
    DWORD got = 0;
    // A request above 2^30 bytes is cut, so the caller must go by the returned count. At the end
    // of the file the read succeeds with 0 bytes.
    const DWORD want = static_cast<DWORD>(std::min(n, kMaxTransfer));
    if (!ReadFile(handleOf(handle_), to, want, &got, nullptr))
        return {0, lastFailure()};
    return {got, {}};
}

IoResult File::skip(std::uint64_t n) {
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(n);
    // Moving past the end is no error; the next read then returns 0 bytes.
    if (!SetFilePointerEx(handleOf(handle_), distance, nullptr, FILE_CURRENT))
        return lastFailure();
    return {};
}

IoResult File::writeAll(const char* data, std::size_t n) {
    // Goes on after short writes and splits large blocks: 2.5 GiB takes at least three calls.
    // After a failure part of the data may already be in the file. A write of 0 bytes stops the
    // loop, which might otherwise not end.
    while (n > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(n, kMaxTransfer));
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), data, chunk, &written, nullptr) || written == 0)
            return lastFailure();
        data += written;
        n -= written;
    }
    return {};
}

ReadResult File::copyFrom(File&, std::size_t) {
    // Nothing has been copied and no position has moved, so a caller can go on with read() and
    // writeAll().
    return {0, {IoError::Unsupported, {}}};
}

void File::startWriteBack(std::uint64_t, std::uint64_t) noexcept {}

IoResult File::flushToDisk() {
    if (!FlushFileBuffers(handleOf(handle_)))
        return lastFailure();
    return {};
}

IoResult File::close() {
    if (!handle_)
        return {};
    // The member is cleared before the handle is closed, so the destructor does not close it a
    // second time even when CloseHandle fails.
    const HANDLE h = handleOf(std::exchange(handle_, nullptr));
    size_ = 0;
    if (!CloseHandle(h))
        return lastFailure();
    return {};
}

IoResult flushFile(const std::string& path) {
    // FlushFileBuffers needs a handle with write access, although nothing is written here.
    const HANDLE h = CreateFileW(win32::systemPath(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastFailure();
    IoResult r;
    // The error is fetched before CloseHandle can replace it.
    if (!FlushFileBuffers(h))
        r = lastFailure();
    CloseHandle(h);
    return r;
}

IoResult flushOpenFilesIn(const std::string&, const std::vector<File*>& files) {
    // A whole volume can only be flushed with administrator rights.
    for (File* file : files) {
        // The first failure ends the loop, leaving the remaining files unflushed.
        const IoResult r = file->flushToDisk();
        if (!r.ok())
            return r;
    }
    return {};
}

namespace {

// What a user may have set on a file that a new version of it must keep: its access list
// (explicit entries as well as inherited ones) and the attributes that are no content.
// Best effort: a file system without access lists keeps the folder's.
void copyRights(const std::wstring& from, const std::wstring& to) {
    const DWORD attributes = GetFileAttributesW(to.c_str());
    // With no file at the target there is nothing to keep, and the new file stays as it was
    // created.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return;
    constexpr SECURITY_INFORMATION kWhat = DACL_SECURITY_INFORMATION;
    DWORD need = 0;
    // This call is expected to fail; it only fills in the size of the descriptor.
    GetFileSecurityW(to.c_str(), kWhat, nullptr, 0, &need);
    if (need > 0) {
        std::vector<unsigned char> descriptor(need);
        if (GetFileSecurityW(to.c_str(), kWhat, descriptor.data(), need, &need))
            SetFileSecurityW(from.c_str(), kWhat, descriptor.data());
    }
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) {
        const DWORD fresh = GetFileAttributesW(from.c_str());
        // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out before other
        // attributes are added.
        if (fresh != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(from.c_str(),
                               (fresh & ~FILE_ATTRIBUTE_NORMAL) | (attributes & kKept));
    }
}

}  // namespace

void giveRightsOf(const std::string& model, const std::string& file) {
    copyRights(win32::systemPath(file), win32::systemPath(model));
}

IoResult replaceFile(const std::string& from, const std::string& to) {
    const std::wstring wideFrom = win32::systemPath(from);
    const std::wstring wideTo = win32::systemPath(to);
    // Done before the move, so the target name never shows the new content with the wrong rights.
    copyRights(wideFrom, wideTo);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastFailure();
    return {};
}

IoResult File::replaceWhileOpen(const std::string& ownPath, const std::string& target) {
    const std::wstring wideTarget = win32::systemPath(target);
    copyRights(win32::systemPath(ownPath), wideTarget);
    // The name goes into the structure behind its fixed part.
    const std::size_t nameBytes = wideTarget.size() * sizeof(wchar_t);
    // The structure already has room for one character, which takes the terminating null. For 10
    // characters nameBytes is 20, and FileNameLength gives those 20 without the null.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(wideTarget.begin(), wideTarget.end(), info->FileName);
    info->FileName[wideTarget.size()] = L'\0';
    // Works through the handle's DELETE right, which createNew asks for; a file from
    // openForReading lacks it.
    if (!SetFileInformationByHandle(handleOf(handle_), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())))
        return lastFailure();
    // In place of MoveFileEx's write-through: the file's own entry goes to the disk now.
    FlushFileBuffers(handleOf(handle_));
    return {};
}

IoResult File::replaceWhileOpen(const std::string& ownPath, const std::string& target,
                                File& replaced) {
    // An open file could not be replaced here.
    replaced.close();
    return replaceWhileOpen(ownPath, target);
}

IoResult flushFolder(const std::string&) {
    return {};
}

bool removeUnlessLocked(const std::string& path) {
    // An open file cannot be deleted: a writer in another process keeps its file.
    const std::wstring w = win32::systemPath(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    // Folders and links are left alone, and a missing file also gives false: true means a file was
    // deleted by this call.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    return DeleteFileW(w.c_str()) != 0;
}

bool writeAllowed(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::systemPath(path).c_str());
    // A missing file counts as writable. Only the read-only attribute is looked at, so the access
    // list may still refuse the write.
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace sorvinex::platform
