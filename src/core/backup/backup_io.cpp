/*
 * Reads and writes backup files in blocks and turns each platform result into a bool plus a German
 * reason text. A new file goes through create, write or copyFrom, finish and then replace, which
 * renames it over its target. While data is written, written_ and writtenBack_ mark the range not
 * yet handed to the system for write-back. WriteBack does this for the tails of finished files on
 * one worker thread, and flushFiles then flushes a whole group. The path helpers at the end report
 * a file's kind and mode through error codes.
 */
#include "core/backup/backup_io.h"

#include <algorithm>
#include <filesystem>

#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"

namespace sorvinex::backupio {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEndsEarly = "die Datei endet zu früh";

// The reason of a failed call, in the words the backup messages use.
std::string reasonOf(const platform::IoResult& r) {
    switch (r.error) {
        case platform::IoError::IsFolder:
            return "ein Ordner, keine Datei";
        case platform::IoError::NotRegularFile:
            return "keine reguläre Datei";
        default:
            return r.systemText;
    }
}

// Leaves `why` untouched on success, so its text has a meaning only after a false result.
bool succeeded(const platform::IoResult& r, std::string& why) {
    if (!r.ok())
        why = reasonOf(r);
    return r.ok();
}

}  // namespace

// ---- reading ------------------------------------------------------------------------

InFile::~InFile() {
    close();
}

bool InFile::open(const std::string& path, std::string& why) {
    if (!succeeded(file_.openForReading(path), why))
        return false;
    size_ = file_.sizeWhenOpened();
    return true;
}

long long InFile::read(char* buf, std::size_t n, std::string& why) {
    const platform::ReadResult r = file_.read(buf, n);
    if (!succeeded(r.status, why))
        return -1;
    return static_cast<long long>(r.bytes);
}

bool InFile::skip(std::uint64_t n, std::string& why) {
    return succeeded(file_.skip(n), why);
}

void InFile::close() noexcept {
    (void)file_.close();
}

// ---- writing ------------------------------------------------------------------------

OutFile::~OutFile() {
    close();
}

bool OutFile::copyByBuffer(InFile& in, std::uint64_t n, bool& shortRead, std::string& why) {
    if (n == 0)
        return true;
    // Allocated at the first fallback copy and reused by later ones until finish frees it.
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kBlockSize);
    while (n > 0) {
        // The minimum is taken in 64 bits before narrowing, so a large `n` cannot be cut off where
        // size_t has 32 bits. With full reads, 2.5 MiB arrive as 1, 1 and 0.5 MiB.
        const long long got = in.read(
            buffer_.get(), static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlockSize)), why);
        if (got < 0)
            return false;
        // The source ended with `n` bytes still owed; without this exit the loop would never
        // finish.
        if (got == 0) {
            shortRead = true;
            why = kEndsEarly;
            return false;
        }
        if (!write(buffer_.get(), static_cast<std::size_t>(got), why))
            return false;
        n -= static_cast<std::uint64_t>(got);
    }
    return true;
}

bool OutFile::create(const std::string& path, std::string& why, platform::NewFileAccess access) {
    // Locked: another process's cleaning leaves a file being written alone.
    path_ = path;
    // Both offsets belong to one file and must start at zero again for the next one.
    written_ = writtenBack_ = 0;
    return succeeded(file_.createNew(path, {.access = access, .locked = true, .sequential = true}),
                     why);
}

bool OutFile::write(const char* data, std::size_t n, std::string& why) {
    if (!succeeded(file_.writeAll(data, n), why))
        return false;
    written_ += n;
    startWriteBack();
    return true;
}

void OutFile::startWriteBack() {
    // Written back as it goes, so that the final flush has little left to wait for.
    constexpr std::uint64_t kChunk = std::uint64_t{8} << 20;
    // Only ranges of at least 8 MiB are started here: with writes of 1 MiB, the eighth hands over
    // bytes 0 to 8 MiB. A smaller tail stays for WriteBack or the flush.
    if (written_ - writtenBack_ >= kChunk) {
        file_.startWriteBack(writtenBack_, written_ - writtenBack_);
        writtenBack_ = written_;
    }
}

bool OutFile::copyFrom(InFile& in, std::uint64_t n, bool& shortRead, std::string& why) {
    shortRead = false;
    // The system copies without a round trip through our memory where it can; otherwise
    // the buffer does.
    while (n > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, std::uint64_t{8} << 20));
        const platform::ReadResult r = file_.copyFrom(in.file_, chunk);
        // `n` still holds the uncopied rest at this point, so the buffer copy goes on where the
        // system copy stopped.
        if (r.status.error == platform::IoError::Unsupported)
            break;
        if (!succeeded(r.status, why))
            return false;
        if (r.bytes == 0) {
            shortRead = true;
            why = kEndsEarly;
            return false;
        }
        n -= r.bytes;
        written_ += r.bytes;
        startWriteBack();
    }
    // After a complete system copy `n` is 0, and this returns true without allocating a buffer.
    return copyByBuffer(in, n, shortRead, why);
}

bool OutFile::finish(std::string& why, bool sync) {
    buffer_.reset();  // a restore keeps many finished files open at once
    return !sync || succeeded(file_.flushToDisk(), why);
}

bool OutFile::replace(const std::string& target, std::string& why, bool syncFolder,
                      platform::File* replaced) {
    // On failure the file stays open under path_; closing and removing it is the caller's part, as
    // copyWhole does.
    if (!succeeded(replaced ? file_.replaceWhileOpen(path_, target, *replaced)
                            : file_.replaceWhileOpen(path_, target),
                   why))
        return false;
    // Its content is on the disk already: what closing could report came out of the flush.
    close();
    if (syncFolder)
        syncFolderOf(target);
    return true;
}

void OutFile::close() noexcept {
    (void)file_.close();
}

WriteBack::~WriteBack() {
    {
        // Set under the lock, so that run cannot miss it between testing its condition and going
        // to sleep. Jobs still queued are carried out before the join returns.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WriteBack::add(OutFile& file) {
    push({&file, {}});
}

void WriteBack::release(platform::File replaced) {
    if (replaced.isOpen())
        push({nullptr, std::move(replaced)});
}

void WriteBack::push(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // The thread starts with the first job, so an unused object has none. It waits for the
        // mutex in run until this block ends.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    // Worker and waiters share one condition variable; waking a single thread could pick one in
    // wait and leave the worker asleep.
    changed_.notify_all();
}

void WriteBack::wait() {
    std::unique_lock lock(mutex_);
    // A job leaves the queue before it is carried out, so an empty queue alone does not mean that
    // its file is no longer in use.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void WriteBack::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Waking with an empty queue means stop_ is set; with jobs left, the loop goes on even
        // after the stop.
        if (queue_.empty())
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The file work runs without the lock, so push does not wait for the disk.
        lock.unlock();
        // The file's counters are read outside the lock: its owner must not write to it between
        // add and wait.
        if (OutFile* f = job.file; f && f->written_ > f->writtenBack_)
            f->file_.startWriteBack(f->writtenBack_, f->written_ - f->writtenBack_);
        (void)job.replaced.close();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

bool flushFiles(const std::string& folder, const std::vector<OutFile*>& files, std::string& why) {
    std::vector<platform::File*> open;
    open.reserve(files.size());
    for (OutFile* f : files)
        open.push_back(&f->file_);
    return succeeded(platform::flushOpenFilesIn(folder, open), why);
}

PathKind pathKind(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toPath(path), ec);
    // A missing name can come with or without an error code. Other errors, such as denied access,
    // give Other, so that an unreadable name is not taken for a free one.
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

// A missing file is no error here. A link is removed itself, not what it points to.
void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(toPath(path), ec);
}

std::optional<Mode> fileMode([[maybe_unused]] const std::string& path,
                             [[maybe_unused]] bool followLink) {
#ifdef _WIN32
    return std::nullopt;
#else
    std::error_code ec;
    const fs::file_status st =
        followLink ? fs::status(toPath(path), ec) : fs::symlink_status(toPath(path), ec);
    if (ec || st.type() != fs::file_type::regular)
        return std::nullopt;
    // The mask drops set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
    return static_cast<Mode>(st.permissions() & fs::perms::all);
#endif
}

void setFileMode([[maybe_unused]] const std::string& path, [[maybe_unused]] Mode mode) {
#ifndef _WIN32
    // fs::permissions follows links by default, so a link has to be turned away first.
    if (pathKind(path) != PathKind::RegularFile)
        return;
    std::error_code ec;
    fs::permissions(toPath(path), static_cast<fs::perms>(mode) & fs::perms::all,
                    fs::perm_options::replace, ec);
#endif
}

}  // namespace sorvinex::backupio
