#pragma once
// Reading and writing files as the program's writers and readers need it: a new file made
// exclusively beside its target, written in full, flushed to the disk and put in place by
// one rename; an existing file read front to back without ever waiting on a pipe or device
// of that name. Paths are UTF-8. Errors come back as values with the system's own text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvinex::platform {

enum class IoError {
    None,
    IsFolder,        // opened for reading, but a folder
    NotRegularFile,  // opened for reading, but a pipe, device, socket, ...
    Unsupported,     // a copy inside the system that this system or file system cannot do
    System,          // anything else: systemText says what
};

struct IoResult {
    IoError error = IoError::None;
    std::string systemText;  // the system's own description of a System error
    bool ok() const noexcept { return error == IoError::None; }
};

struct ReadResult {
    std::size_t bytes = 0;  // 0 with ok(): the end of the file
    IoResult status;
    bool ok() const noexcept { return status.ok(); }
};

// Who may read a new file besides its owner (POSIX 0644 or 0600, less the umask; Windows
// files get the folder's rights either way).
enum class NewFileAccess { Readable, OwnerOnly };

struct NewFileOptions {
    NewFileAccess access = NewFileAccess::Readable;
    // An exclusive advisory lock from the moment the file has its name for as long as it is
    // open, so that a cleaner in any process (removeUnlessLocked) leaves a file being written
    // alone. Windows needs none: a file open without sharing cannot be deleted.
    bool locked = false;
    // Written front to back: the Windows cache is told so.
    bool sequential = false;
};

// One open file. Move-only; the destructor closes without flushing.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a regular file (a link to one counts) to be read front to back. A pipe or
    // device of that name is refused without waiting on it.
    IoResult openForReading(const std::string& path);
    // Creates `path` as a new file to write; fails when anything, a link (dangling or not)
    // included, has that name. Never opens an existing file.
    IoResult createNew(const std::string& path, const NewFileOptions& options = {});

    bool isOpen() const noexcept {
#ifdef _WIN32
        return handle_ != nullptr;
#else
        return fd_ >= 0;
#endif
    }
    // Opened for reading: the file's length at that moment.
    std::uint64_t sizeWhenOpened() const noexcept {
        return size_;
    }

    // Reads up to `n` bytes from the current position.
    ReadResult read(char* to, std::size_t n);
    IoResult skip(std::uint64_t n);
    // Writes all `n` bytes or reports why not.
    IoResult writeAll(const char* data, std::size_t n);
    // Copies up to `n` bytes from the current position of `from` within the system, without
    // passing them through this process; 0 bytes: `from` is at its end. Unsupported where the
    // system or file system cannot (the caller then copies through a buffer); nothing is
    // copied then.
    ReadResult copyFrom(File& from, std::size_t n);
    // Starts writing the given range back to the disk without waiting for it, so that a later
    // flushToDisk has little left to do (Linux; elsewhere nothing).
    void startWriteBack(std::uint64_t offset, std::uint64_t length) noexcept;
    // Puts this file, made by createNew under `ownPath`, in place of `target` as replaceFile
    // does, and keeps it open: its lock lasts across the rename, so that no cleaner can take
    // the temporary in between. Windows renames through the open handle.
    IoResult replaceWhileOpen(const std::string& ownPath, const std::string& target);
    // The same, and the regular file it replaces stays open in `replaced` (POSIX): the system
    // frees its storage only once that is closed, which the caller can then do off its own
    // path. Windows leaves `replaced` closed.
    IoResult replaceWhileOpen(const std::string& ownPath, const std::string& target,
                              File& replaced);
    // Returns once everything written is on the disk.
    IoResult flushToDisk();
    // Closes, reporting an error the system kept for the last writes.
    IoResult close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uint64_t size_ = 0;
};

// Flushes the closed file at `path` to the disk. POSIX: a link there is not followed.
IoResult flushFile(const std::string& path);

// Flushes the open files `files`, all directly in `folder`, to the disk and returns once
// every one is there: a batch waits for the disk once, not once per file. POSIX flushes the
// folder's file system in one go and then asks each file for an error its writing left;
// Windows flushes each file.
IoResult flushOpenFilesIn(const std::string& folder, const std::vector<File*>& files);

// Puts the complete file `from` in place of `to` in one step, replacing what is there (a
// link at `to` is replaced, not followed). A regular file at `to` hands its rights on to
// `from` first: its POSIX mode; on Windows its access list and its hidden, system and
// not-indexed attributes. Windows writes the rename through.
IoResult replaceFile(const std::string& from, const std::string& to);
// Gives `file` the rights of the regular file `model` (as replaceFile hands them on); a copy
// of a file holds what the original holds. Best effort: nothing happens where the rights
// cannot be read or set.
void giveRightsOf(const std::string& model, const std::string& file);

// Flushes the entries of `folder`, so that a rename into it survives a power loss. POSIX;
// Windows needs none (its renames write through) and reports success.
IoResult flushFolder(const std::string& folder);

// Removes the regular file `path` unless a writer holds it (an advisory lock on POSIX, an
// open file on Windows). A link or folder of that name is never touched. True when removed.
bool removeUnlessLocked(const std::string& path);

// False when this process may not write the existing file `path`: POSIX asks the system
// (rights, read-only mounts); Windows looks at the read-only attribute.
bool writeAllowed(const std::string& path);

}  // namespace sorvinex::platform
