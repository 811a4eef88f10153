#include <windows.h>

#include <utility>

#include "platform/dir_listing.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

bool isSeparator(wchar_t c) noexcept {
    return c == L'\\' || c == L'/';
}

bool startsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The "\\?\" form of a folder path, without a trailing separator, so that paths longer
// than MAX_PATH can be listed: "C:\x\" -> "\\?\C:\x", "\\srv\share" -> "\\?\UNC\srv\share".
std::wstring extendedPath(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    if (!startsWith(path, L"\\\\?\\") && !startsWith(path, L"\\\\.\\")) {
        const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (need == 0)
            return {};
        std::wstring full(need, L'\0');
        const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
        if (got == 0 || got >= need)
            return {};
        full.resize(got);
        path = startsWith(full, L"\\\\") ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    }
    while (!path.empty() && isSeparator(path.back()))
        path.pop_back();
    return path;
}

bool isDotOrDotDot(const wchar_t* n) noexcept {
    return n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'));
}

}  // namespace

OpenFolder::~OpenFolder() = default;

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other)
        path_ = std::exchange(other.path_, {});
    return *this;
}

bool OpenFolder::open(const std::string& path) {
    close();
    if (path.empty())
        return false;
    std::wstring p = extendedPath(win32::toUtf16(path));
    if (p.empty())
        return false;
    const std::wstring probe = p.back() == L':' ? p + L"\\" : p;  // "\\?\C:" is the volume
    const DWORD attributes = GetFileAttributesW(probe.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    path_ = std::move(p);
    return true;
}

bool OpenFolder::openChild(const OpenFolder& parent, std::string_view name) {
    close();
    if (parent.path_.empty() || name.empty())
        return false;
    const std::wstring wide = win32::toUtf16(std::string(name));
    if (wide.empty() || wide.find_first_of(L"\\/") != std::wstring::npos)
        return false;
    path_.reserve(parent.path_.size() + 1 + wide.size());
    path_ = parent.path_;
    path_ += L'\\';
    path_ += wide;
    return true;
}

bool OpenFolder::isOpen() const noexcept {
    return !path_.empty();
}

void OpenFolder::close() noexcept {
    path_.clear();
}

std::optional<FolderIdentity> OpenFolder::identity() const {
    if (path_.empty())
        return std::nullopt;
    const std::wstring p = path_.back() == L':' ? path_ + L"\\" : path_;
    // Without FILE_FLAG_OPEN_REPARSE_POINT: the identity of where a link leads.
    const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return FolderIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileSystemType> OpenFolder::fileSystemType() const {
    return std::nullopt;
}

FolderLister::FolderLister() = default;
FolderLister::~FolderLister() = default;

bool FolderLister::list(const OpenFolder& folder, ListingSink& sink) {
    if (folder.path_.empty())
        return false;
    const std::wstring pattern = folder.path_ + L"\\*";
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive root has no "."
    bool ok = true;
    for (;;) {
        if (!isDotOrDotDot(data.cFileName)) {
            const int wideLength = static_cast<int>(wcsnlen(data.cFileName, MAX_PATH));
            name_.resize(static_cast<std::size_t>(wideLength) * 3);
            const int n = WideCharToMultiByte(CP_UTF8, 0, data.cFileName, wideLength, name_.data(),
                                              static_cast<int>(name_.size()), nullptr, nullptr);
            const DWORD a = data.dwFileAttributes;
            const bool isLink =
                (a & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(data.dwReserved0);
            if (n > 0)
                sink.entry(std::string_view(name_.data(), static_cast<std::size_t>(n)),
                           (a & FILE_ATTRIBUTE_DIRECTORY) != 0, isLink);
        }
        if (!FindNextFileW(find, &data)) {
            ok = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
    }
    FindClose(find);
    return ok;
}

}  // namespace sorvinex::platform
