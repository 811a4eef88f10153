#pragma once
// Listing the entries of one folder, made for walking big trees: a folder is opened
// relative to its open parent (no long path resolved again per level), all its entries are
// read with few system calls, and each open folder can say which folder it is and on which
// kind of file system it lies, so a walk can tell a folder it has listed before (reached
// through a link or a second mount) and keep out of the kernel's pseudo file systems.
//
// Every entry but "." and ".." is reported, hidden and system entries too. An entry is a
// directory when it is a folder or a link to one (a broken link counts as a file).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex::platform {

// The same folder, whatever path or link led to it.
struct FolderIdentity {
    std::uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
    std::uint64_t index = 0;   // inode (POSIX) or file index (Windows)
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
    // Some network and user-mode file systems report 0 for every file: such an identity
    // tells nothing and must never be taken for the same folder.
    bool known() const noexcept { return index != 0; }
};

// Where an open folder really lies, links resolved.
struct FolderLocation {
    // The folder itself, then each folder above it; ends at the top of the file system tree,
    // at `stopAt`, or where the system cannot tell.
    std::vector<FolderIdentity> chain;
    std::string path;  // absolute path (UTF-8), links resolved; empty when unknown
};

// A walk asks every folder it opens which folder it is. A held folder is a path on Windows
// and a file descriptor on POSIX; descriptors are limited per process, so a walk holds at
// most this many.
#ifdef _WIN32
inline constexpr std::size_t kHeldFolderLimit = static_cast<std::size_t>(-1);
#else
inline constexpr std::size_t kHeldFolderLimit = 64;
#endif

// The kind of file system a folder lies on.
struct FileSystemType {
    std::uint64_t magic = 0;  // Linux: f_type of statfs; 0 when unknown
    std::string name;         // type in the mount table ("devtmpfs"); empty when not looked up
    friend bool operator==(const FileSystemType&, const FileSystemType&) = default;
};

// File systems that show the kernel's state rather than stored files (proc, sysfs, devpts,
// cgroup, debugfs, ...): endless or huge through their links, and of no use in a catalogue.
// Decided by the name when there is one, else by the magic number.
bool isPseudoFileSystem(const FileSystemType& type);

// Size and last modification of an entry, from the same read of its folder: the entry
// itself, a link not followed (its own size and time).
struct EntryStat {
    std::optional<std::uint64_t> size;           // bytes; nullopt when the system cannot tell
    std::optional<std::int64_t> modified;        // seconds since 1970-01-01 UTC
    std::optional<std::int64_t> targetModified;  // a link to a folder: the folder's time
};

// Receives the entries of a listing; `name` is valid only during the call.
class ListingSink {
public:
    virtual void entry(std::string_view name, bool isDirectory, bool isLink) = 0;
    // A listing with details calls this instead of entry(); here the details are dropped.
    virtual void detailedEntry(std::string_view name, bool isDirectory, bool isLink,
                               const EntryStat& stat) {
        (void)stat;
        entry(name, isDirectory, isLink);
    }

protected:
    ~ListingSink() = default;
};

// A folder opened for listing (following links). Move-only.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // Opens the folder at `path` (UTF-8); false when it is no folder or cannot be opened.
    bool open(const std::string& path);
    // Opens the folder `name` inside `parent`, relative to it.
    bool openChild(const OpenFolder& parent, std::string_view name);
    bool isOpen() const noexcept;
    void close() noexcept;

    // Which folder this is; nullopt when closed or the system cannot tell.
    std::optional<FolderIdentity> identity() const;
    // Where this folder lies; the chain stops early at a folder of identity `stopAt`.
    FolderLocation location(const std::optional<FolderIdentity>& stopAt = std::nullopt) const;
    // The file system the folder lies on; nullopt when closed or the system cannot tell
    // (always on Windows, which has no pseudo file systems to tell apart).
    std::optional<FileSystemType> fileSystemType() const;

private:
    friend class FolderLister;
#ifdef _WIN32
    std::wstring path_;          // "\\?\" form without a trailing separator; empty when closed
    void* handle_ = nullptr;     // the folder opened for listing; null when that failed
    mutable bool read_ = false;  // listed before: the next listing starts over
#else
    int fd_ = -1;
    mutable bool read_ = false;  // listed before: the next listing starts over
#endif
};

// Lists open folders, reusing one big buffer.
class FolderLister {
public:
    FolderLister();
    ~FolderLister();
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // Reports every entry of `folder` to `sink`, in the order of the file system. False
    // when the folder cannot be read; entries reported before a failure stay reported.
    // With `details`, every entry comes through detailedEntry (one status call per entry on
    // POSIX; Windows finds them in the listing itself).
    bool list(const OpenFolder& folder, ListingSink& sink, bool details = false);

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
#ifdef _WIN32
    std::string name_;  // UTF-8 of the current entry
#endif
};

// One entry of `listFolder`.
struct FolderEntry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
};

// The entries of the folder at `path` (UTF-8), unsorted; false (and no entries) when it
// cannot be opened or read.
bool listFolder(const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace sorvinex::platform
