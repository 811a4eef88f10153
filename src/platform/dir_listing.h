#pragma once
// Listing the entries of one folder, made for walking big trees: a folder is opened
// relative to its open parent (no long path resolved again per level), all its entries are
// read with few system calls, and each open folder can say which folder it is, so a walk
// can tell when a link leads back into a folder it is already in.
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
};

#ifdef _WIN32
// Windows: the identity needs an extra open of the folder, so ask only where a link can
// lead back (reparse points). A held folder is just its path.
inline constexpr bool kFolderIdentityIsCheap = false;
inline constexpr std::size_t kHeldFolderLimit = static_cast<std::size_t>(-1);
#else
// POSIX: one fstat of the open folder, still a tenth of a walk's system time, so it is
// asked only where a link leads somewhere (bind mounts cannot form loops). A held folder is
// a file descriptor, and these are limited per process, so a walk holds at most this many.
inline constexpr bool kFolderIdentityIsCheap = false;
inline constexpr std::size_t kHeldFolderLimit = 64;
#endif

// Receives the entries of a listing; `name` is valid only during the call.
class ListingSink {
public:
    virtual void entry(std::string_view name, bool isDirectory, bool isLink) = 0;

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
    // Opens the folder `name` inside `parent`, relative to it. Windows opens lazily: a
    // missing child shows when it is listed.
    bool openChild(const OpenFolder& parent, std::string_view name);
    bool isOpen() const noexcept;
    void close() noexcept;

    // Which folder this is; nullopt when closed or the system cannot tell.
    std::optional<FolderIdentity> identity() const;

private:
    friend class FolderLister;
#ifdef _WIN32
    std::wstring path_;  // "\\?\" form without a trailing separator; empty when closed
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
    bool list(const OpenFolder& folder, ListingSink& sink);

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
