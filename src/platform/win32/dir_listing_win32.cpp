/*
 * Lists folders and tells their identity and real location. An OpenFolder keeps an extended-form
 * path and, where the system grants one, a folder handle: an empty path means closed, a path with
 * a null handle means that the work is done by path. FolderLister reads through the handle if
 * there is one and otherwise, or when the file system refuses that way, through FindFirstFileExW.
 * Both ways pass their entries to reportEntry, which sorts out links and calls the sink. A walk
 * starts with open() and goes down with openChild().
 */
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
    // Done before the prefix test, so that "//?/C:/x" is recognised too. Behind "\\?\" the system
    // no longer takes '/' for a separator.
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    if (!startsWith(path, L"\\\\?\\") && !startsWith(path, L"\\\\.\\")) {
        // Without a buffer the call returns the room needed including the terminating null; the
        // second call returns the length without it. So got >= need means the path grew in
        // between, as a relative one can when the current directory changes.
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
    // This turns "\\?\C:\" into "\\?\C:", which is why the functions that open a path put the
    // separator back after a colon.
    while (!path.empty() && isSeparator(path.back()))
        path.pop_back();
    return path;
}

// The folder as a handle that can list it and tell its identity; null when it cannot be
// opened so (the listing then falls back to the path).
void* openHandle(const std::wstring& path) {
    const std::wstring p = path.back() == L':' ? path + L"\\" : path;  // "\\?\C:" is the volume
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Sharing deletion
    // too keeps a long walk from blocking renames and deletes by others. The failure value becomes
    // null so that the members can test the handle as a plain pointer.
    const HANDLE h =
        CreateFileW(p.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

OpenFolder::~OpenFolder() {
    close();
}

// The source is left closed, so its destructor does not close the handle that moved here.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      handle_(std::exchange(other.handle_, nullptr)),
      read_(std::exchange(other.read_, false)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::exchange(other.path_, {});
        handle_ = std::exchange(other.handle_, nullptr);
        read_ = std::exchange(other.read_, false);
    }
    return *this;
}

// Succeeds for an existing folder even when it gets no handle; handle_ is then null and the other
// methods use the path.
bool OpenFolder::open(const std::string& path) {
    close();
    if (path.empty())
        return false;
    std::wstring p = extendedPath(win32::toUtf16(path));
    if (p.empty())
        return false;
    const std::wstring probe = p.back() == L':' ? p + L"\\" : p;
    const DWORD attributes = GetFileAttributesW(probe.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    handle_ = openHandle(p);
    path_ = std::move(p);
    return true;
}

bool OpenFolder::openChild(const OpenFolder& parent, std::string_view name) {
    close();
    // close() has run by now, so passing the folder itself as its own parent fails here with an
    // empty path.
    if (parent.path_.empty() || name.empty())
        return false;
    const std::wstring wide = win32::toUtf16(std::string(name));
    // The name must be a single component; a separator in it would lead further than one level
    // down.
    if (wide.empty() || wide.find_first_of(L"\\/") != std::wstring::npos)
        return false;
    std::wstring p;
    p.reserve(parent.path_.size() + 1 + wide.size());
    p = parent.path_;
    p += L'\\';
    p += wide;
    // The attributes are asked for only when this fails. A folder that exists but refuses the
    // handle is kept, to be listed by path.
    handle_ = openHandle(p);
    if (!handle_) {
        // Gone, no folder, or not to be opened as one: the walk goes on without it.
        const DWORD attributes = GetFileAttributesW(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
    path_ = std::move(p);
    return true;
}

bool OpenFolder::isOpen() const noexcept {
    return !path_.empty();
}

void OpenFolder::close() noexcept {
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    path_.clear();
    // Goes with the handle: a new handle starts at the first entry and needs no restart.
    read_ = false;
}

namespace {

// Opened for its attributes only, following links: where a link leads.
HANDLE openForAttributes(const std::wstring& path) {
    const std::wstring p = path.back() == L':' ? path + L"\\" : path;
    // Asking for attributes alone can work where listing is refused. Failure is
    // INVALID_HANDLE_VALUE here, not null as from openHandle, and the caller closes the handle.
    return CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The file index is unique only within its volume, hence the serial number beside it.
std::optional<FolderIdentity> identityOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return std::nullopt;
    return FolderIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// "\\?\C:\x\y" -> "C:\x\y", "\\?\UNC\srv\share\x" -> "\\srv\share\x".
std::string plainPath(const std::wstring& extended) {
    // Tested first because "\\?\" is a prefix of this form as well; the shorter cut would leave
    // "UNC\srv\share\x".
    if (startsWith(extended, L"\\\\?\\UNC\\"))
        return win32::toUtf8(L"\\\\" + extended.substr(8));
    if (startsWith(extended, L"\\\\?\\"))
        return win32::toUtf8(extended.substr(4));
    return win32::toUtf8(extended);
}

// Length of the part of an extended path that is its volume's top folder ("\\?\C:\" or
// "\\?\UNC\srv\share\"); 0 when it has another form.
std::size_t topLength(const std::wstring& p) {
    // In "\\?\UNC\srv\share\x" the server starts at 8, the separators after server and share are
    // at 11 and 17, and the result is 18. Without anything after the share the whole length is the
    // top.
    if (startsWith(p, L"\\\\?\\UNC\\")) {
        const auto server = p.find(L'\\', 8);
        if (server == std::wstring::npos)
            return 0;
        const auto share = p.find(L'\\', server + 1);
        return share == std::wstring::npos ? p.size() : share + 1;
    }
    if (p.size() >= 7 && startsWith(p, L"\\\\?\\") && p[5] == L':' && p[6] == L'\\')
        return 7;
    return 0;
}

}  // namespace

std::optional<FolderIdentity> OpenFolder::identity() const {
    if (path_.empty())
        return std::nullopt;
    if (handle_)
        return identityOf(static_cast<HANDLE>(handle_));
    const HANDLE h = openForAttributes(path_);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto id = identityOf(h);
    CloseHandle(h);
    return id;
}

// Resolves the folder to its final path, then climbs to the volume's top. The chain starts with
// the folder itself and runs outwards, up to and including stopAt. An ancestor that cannot be
// opened or identified ends it early, and what was gathered so far is still returned.
FolderLocation OpenFolder::location(const std::optional<FolderIdentity>& stopAt) const {
    FolderLocation where;
    if (path_.empty())
        return where;
    HANDLE h = static_cast<HANDLE>(handle_);
    // Only a handle opened here is closed here; the folder's own one stays open for further
    // listings.
    const bool own = !h;
    if (own) {
        h = openForAttributes(path_);
        if (h == INVALID_HANDLE_VALUE)
            return where;
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small, n is the size needed, so one second call with that room
    // follows.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    // On success n is the length without the null. Zero, or a path that outgrew the buffer again,
    // leaves final empty: the result then has no path but may still hold the folder's own
    // identity.
    final.resize(n < final.size() ? n : 0);
    if (const auto id = identityOf(h))
        where.chain.push_back(*id);
    if (own)
        CloseHandle(h);
    if (final.empty())
        return where;
    // A top folder keeps its separator: "\\?\C:\" is 7 long, the same as its topLength, and so
    // ends as "C:\".
    while (final.size() > 1 && final.back() == L'\\' && final.size() > topLength(final))
        final.pop_back();
    where.path = plainPath(final);
    // Up by the path: the parents of the resolved path are the real ones.
    const std::size_t top = topLength(final);
    if (top == 0 || where.chain.empty() || (stopAt && where.chain.back() == *stopAt))
        return where;
    std::wstring up = final;
    while (up.size() > top) {
        const auto cut = up.rfind(L'\\');
        if (cut == std::wstring::npos || cut + 1 < top)
            break;
        // With top 7, "\\?\C:\a\b" is cut at 8 to "\\?\C:\a". The next cut is at 6, where cut + 1
        // is not above top, so the size becomes 7 and "\\?\C:\" keeps its separator. That ends the
        // loop.
        up.resize(cut + 1 > top ? cut : top);
        const HANDLE parent = openForAttributes(up);
        if (parent == INVALID_HANDLE_VALUE)
            break;
        const auto id = identityOf(parent);
        CloseHandle(parent);
        if (!id)
            break;
        where.chain.push_back(*id);
        if (stopAt && *id == *stopAt)
            break;
    }
    return where;
}

std::optional<FileSystemType> OpenFolder::fileSystemType() const {
    return std::nullopt;
}

FolderLister::FolderLister() = default;
FolderLister::~FolderLister() = default;

namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

// Seconds since 1970 of a file time (100 ns steps since 1601).
std::int64_t unixSeconds(std::int64_t fileTime) noexcept {
    constexpr std::int64_t kStepsPerSecond = 10'000'000;
    constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
    std::int64_t s = fileTime / kStepsPerSecond;
    // Division rounds toward zero, so a negative time with a remainder goes one second down: -1
    // gives 0, then -1.
    if (fileTime % kStepsPerSecond < 0)
        --s;
    return s - kSeconds1601To1970;
}

std::int64_t joined(DWORD high, DWORD low) noexcept {
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// A link to a folder whose target is gone counts as a file, as on POSIX. `modified` gets
// the target's time.
bool leadsToFolder(const std::wstring& folder, const wchar_t* name, int length,
                   std::optional<std::int64_t>* modified) {
    std::wstring p = folder;
    p += L'\\';
    p.append(name, static_cast<std::size_t>(length));
    const HANDLE h = openForAttributes(p);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILE_BASIC_INFO info;
    // The handle is on the link's target, so these attributes and the time are the target's, not
    // the link's own.
    const bool folderThere = GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
                             (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (folderThere && modified && info.LastWriteTime.QuadPart > 0)
        *modified = unixSeconds(info.LastWriteTime.QuadPart);
    return folderThere;
}

// `stat`: the listing's size and time of the entry when the walk wants them, else null.
void reportEntry(const std::wstring& folder, const wchar_t* name, int wideLength, DWORD attributes,
                 DWORD reparseTag, std::string& utf8, ListingSink& sink, EntryStat* stat) {
    // WTF-8: a name with an unpaired surrogate comes back to openChild as the same name.
    win32::utf16ToWtf8(name, wideLength, utf8);
    // Junctions, symbolic links and other name surrogates are links; other reparse points
    // (placeholders of cloud files, deduplicated files) are the entries they stand for.
    const bool isLink =
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
    // On a link this bit tells only how the link was made, so a folder link is checked against its
    // target. Other entries are spared that extra open.
    bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isLink && isDirectory)
        isDirectory =
            leadsToFolder(folder, name, wideLength, stat ? &stat->targetModified : nullptr);
    if (stat)
        sink.detailedEntry(utf8, isDirectory, isLink, *stat);
    else
        sink.entry(utf8, isDirectory, isLink);
}

bool isDotOrDotDot(const wchar_t* n, std::size_t length) noexcept {
    // Goes by length because names in a handle listing have no terminating null.
    return (length == 1 && n[0] == L'.') || (length == 2 && n[0] == L'.' && n[1] == L'.');
}

}  // namespace

// True means the listing ran to its end. On false the sink may already have received some of the
// entries.
bool FolderLister::list(const OpenFolder& folder, ListingSink& sink, bool details) {
    EntryStat stat;
    // The size and time the listing holds; a zero time is none (some network file systems).
    const auto detailsOf = [&](std::int64_t size, std::int64_t writeTime, DWORD attributes) {
        // One object serves all entries of a listing. Without the reset a link's targetModified
        // would carry over to the next entry.
        stat = EntryStat{};
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && size >= 0)
            stat.size = static_cast<std::uint64_t>(size);
        if (writeTime > 0)
            stat.modified = unixSeconds(writeTime);
        return &stat;
    };
    if (folder.path_.empty())
        return false;
    if (folder.handle_) {
        // Allocated at the first listing by handle and kept for later folders.
        if (!buffer_) {
            buffer_ = std::make_unique<char[]>(kBufferBytes);
            capacity_ = kBufferBytes;
        }
        const HANDLE h = static_cast<HANDLE>(folder.handle_);
        bool first = true;
        // The handle remembers how far it was read, so listing the same folder again must start
        // with a restart.
        const bool again = std::exchange(folder.read_, true);
        for (;;) {
            // Only the first call may restart; doing it each time would return the first block
            // forever.
            const FILE_INFO_BY_HANDLE_CLASS kind =
                first && again ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
            if (!GetFileInformationByHandleEx(h, kind, buffer_.get(),
                                              static_cast<DWORD>(capacity_))) {
                const DWORD error = GetLastError();
                if (error == ERROR_NO_MORE_FILES)
                    return true;
                // Falling back to the path is allowed only before the first block, since later it
                // would report entries twice.
                if (first && (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                              error == ERROR_INVALID_FUNCTION))
                    break;  // a file system that lists only by path
                return false;
            }
            first = false;
            for (const char* at = buffer_.get();;) {
                const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
                // The field counts bytes: 10 bytes are 5 characters.
                const std::size_t length = e->FileNameLength / sizeof(wchar_t);
                // For an entry with the reparse attribute the system puts the reparse tag in
                // EaSize. For others the value means something else, and reportEntry does not look
                // at it.
                if (!isDotOrDotDot(e->FileName, length))
                    reportEntry(folder.path_, e->FileName, static_cast<int>(length),
                                e->FileAttributes, e->EaSize, name_, sink,
                                details ? detailsOf(e->EndOfFile.QuadPart,
                                                    e->LastWriteTime.QuadPart, e->FileAttributes)
                                        : nullptr);
                if (e->NextEntryOffset == 0)
                    break;
                // The offset counts from the current entry, not from the start of the buffer.
                at += e->NextEntryOffset;
            }
        }
    }
    const std::wstring pattern = folder.path_ + L"\\*";
    WIN32_FIND_DATAW data;
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here uses, and the large fetch
    // saves calls.
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive root has no "."
    bool ok = true;
    for (;;) {
        const std::size_t length = wcsnlen(data.cFileName, MAX_PATH);
        if (!isDotOrDotDot(data.cFileName, length))
            reportEntry(folder.path_, data.cFileName, static_cast<int>(length),
                        data.dwFileAttributes, data.dwReserved0, name_, sink,
                        details ? detailsOf(joined(data.nFileSizeHigh, data.nFileSizeLow),
                                            joined(data.ftLastWriteTime.dwHighDateTime,
                                                   data.ftLastWriteTime.dwLowDateTime),
                                            data.dwFileAttributes)
                                : nullptr);
        if (!FindNextFileW(find, &data)) {
            // The end of the listing and a failure both return false; only the error code tells
            // them apart, and it is read before FindClose can change it.
            ok = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
    }
    FindClose(find);
    return ok;
}

}  // namespace sorvinex::platform
