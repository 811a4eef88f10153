#pragma once
// Plain files for the backup and restore: read and written in blocks, never whole, and
// opened so that a folder, a pipe or a link in the way is noticed instead of followed.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"

namespace sorvinex::backupio {

// Copy buffers are this big; memory use does not grow with the files.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 20;

class InFile {
public:
    InFile() = default;
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens a regular file (a link to one counts) without waiting on pipes or devices;
    // `size` is its length at the moment of opening.
    bool open(const std::string& path, std::string& why);
    std::uint64_t size() const { return size_; }
    // Reads up to `n` bytes; 0 at the end of the file, -1 on an error.
    long long read(char* buf, std::size_t n, std::string& why);
    bool skip(std::uint64_t n, std::string& why);
    void close() noexcept;

private:
    friend class OutFile;
    platform::File file_;
    std::uint64_t size_ = 0;
};

class OutFile {
public:
    OutFile() = default;
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates a new file; fails when anything, a link included, has that name already. It is
    // locked against cleaners from then on until it is closed. `OwnerOnly` keeps it from other
    // users while what it holds is not yet theirs to read.
    bool create(const std::string& path, std::string& why,
                platform::NewFileAccess access = platform::NewFileAccess::Readable);
    bool write(const char* data, std::size_t n, std::string& why);
    // Copies exactly `n` bytes from the current position of `in`; fails when `in` ends
    // earlier (`shortRead` is then set) or on an error.
    bool copyFrom(InFile& in, std::uint64_t n, bool& shortRead, std::string& why);
    // The whole file written: flushed to the disk when `sync`, else later by flushFiles. It
    // stays open, and so locked, until replace or close.
    bool finish(std::string& why, bool sync = true);
    // Renames the finished file over `target` while it is still open (a link at `target` is
    // replaced, not followed), then closes it; the folder is flushed afterwards unless the
    // caller does it once for several renames. With `replaced`, the file that was at `target`
    // is kept open there (see platform::File::replaceWhileOpen).
    bool replace(const std::string& target, std::string& why, bool syncFolder = true,
                 platform::File* replaced = nullptr);
    void close() noexcept;

private:
    friend class WriteBack;
    bool copyByBuffer(InFile& in, std::uint64_t n, bool& shortRead, std::string& why);
    void startWriteBack();
    friend bool flushFiles(const std::string&, const std::vector<OutFile*>&, std::string&);
    platform::File file_;
    std::string path_;
    std::uint64_t written_ = 0;
    std::uint64_t writtenBack_ = 0;
    std::unique_ptr<char[]> buffer_;
};

// Starts writing finished files back to the disk on a thread of its own, so that copying the
// next ones goes on meanwhile and a later flushFiles has little left to wait for.
class WriteBack {
public:
    WriteBack() = default;
    ~WriteBack();
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // `file` must stay open until wait() has returned.
    void add(OutFile& file);
    // Closes `replaced` there too: a file that was renamed over frees its storage then.
    void release(platform::File replaced);
    // Returns once every added file's write-back has been started and every released file
    // closed.
    void wait();

private:
    struct Job {
        OutFile* file = nullptr;
        platform::File replaced;
    };
    void push(Job job);
    void run();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// Flushes finished files, all directly in `folder`, to the disk with one wait for all.
bool flushFiles(const std::string& folder, const std::vector<OutFile*>& files, std::string& why);

// What lies at `path` without following a link.
enum class PathKind { Missing, RegularFile, Link, Folder, Other };
PathKind pathKind(const std::string& path);

void removeQuietly(const std::string& path);

// The read, write and execute bits of owner, group and others (0777 at most) of the regular
// file at `path` (a link followed only when `followLink`); nothing where there is no such
// file, and on Windows, whose access lists the platform hands on (replaceFile).
using Mode = unsigned;
inline constexpr Mode kExecuteBits = 0111;
std::optional<Mode> fileMode(const std::string& path, bool followLink = false);
// Sets those bits of the regular file at `path` (a link is left alone); best effort, as a
// file system without modes refuses it. Nothing on Windows.
void setFileMode(const std::string& path, Mode mode);

}  // namespace sorvinex::backupio
