#pragma once
// The backup file (".svbak"): the catalogue files one after the other, each preceded by
// its name and length, nothing before, between or after. Layout and reader rules:
// container_format.md beside this file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sorvinex {

inline constexpr const char* kBackupExtension = ".svbak";

// The bytes in front of an entry's content.
std::string encodeEntryHeader(std::string_view name, std::int64_t size);

// Where a reader takes its bytes from: a backup file or, for tests and fuzzing, memory.
class ContainerSource {
public:
    virtual ~ContainerSource() = default;
    // Bytes from the read position to the end.
    virtual std::uint64_t remaining() const = 0;
    // Reads exactly `n` bytes (never more than remaining()); false on a read error.
    virtual bool readExact(char* buf, std::size_t n, std::string& why) = 0;
    virtual bool skip(std::uint64_t n, std::string& why) = 0;
};

class MemorySource final : public ContainerSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t remaining() const override { return bytes_.size() - pos_; }
    bool readExact(char* buf, std::size_t n, std::string& why) override;
    bool skip(std::uint64_t n, std::string& why) override;
    // The content bytes at the read position (n <= remaining()), read past.
    std::string_view take(std::size_t n);

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct EntryHeader {
    std::size_t number = 0;  // 1 for the first entry
    std::string name;        // as stored: not checked, may hold any bytes
    std::uint64_t size = 0;  // content length, known to fit in what remains
};

enum class ReadStatus {
    Entry,    // a header was read; its content follows and must be consumed next
    End,      // the read position reached the end exactly between entries
    Damaged,  // a length does not fit: nothing of this entry may be used
    IoError,  // the source could not be read
};

// Reads entry headers. Every length is checked against the bytes that remain before
// anything is allocated, so a hostile file cannot make it reserve more than it holds.
class ContainerReader {
public:
    explicit ContainerReader(ContainerSource& source) : source_(source) {}
    // After `Entry` the caller consumes exactly `header.size` content bytes from the
    // source. After `Damaged` or `IoError`, `problem` says what and where.
    ReadStatus next(EntryHeader& header, std::string& problem);

private:
    ContainerSource& source_;
    std::size_t number_ = 0;
};

// A name for messages: control bytes and broken UTF-8 become "?", long names are cut.
std::string displayName(std::string_view name);

// ---- writing and restoring ----------------------------------------------------------

// Ends every message of a backup that failed before its file was written.
inline constexpr const char* kNoBackupMade = "\r\n\r\nEs wurde keine Sicherung erstellt.";

// Why the catalogue folder `folder` could not be backed up: not there (as a folder), or
// not readable for the reason `why`.
std::string catalogueFolderUnreadableText(const std::string& folder, std::error_code why);

struct BackupReport {
    bool ok = false;
    std::string problem;                  // why it failed (German, for the user)
    std::vector<std::string> written;     // names stored
    std::vector<std::string> notRegular;  // "*.sorvx" entries that are no file, left out
};

// Writes every "*.sorvx" file of `catalogueFolder` into `backupFile`, through a temporary
// file beside it that replaces `backupFile` only when complete. Each entry holds exactly
// the size it announces; a catalogue that shrinks while it is copied fails the backup, and
// so does a folder that cannot be opened or read to its end, or an entry that cannot be
// read: a backup that succeeds holds every catalogue. Entries that are no file (a folder
// named like a catalogue) are left out and named in `notRegular`. The backup keeps the group
// and others bits only where every catalogue has them.
BackupReport writeCombinedBackup(const std::string& catalogueFolder, const std::string& backupFile);

struct RestoreReport {
    enum class Outcome { Completed, Damaged, Failed };
    Outcome outcome = Outcome::Completed;
    std::string problem;                // for Damaged and Failed (German, for the user)
    std::vector<std::string> restored;  // names written
    std::vector<std::string> skipped;   // display names of entries not written
};

// Restores every entry of `backupFile` into `catalogueFolder`. Each catalogue is written to
// a temporary file in that folder and renamed into place; an entry that is no catalogue
// (restorableNameProblem), or whose target is a link, a folder or anything but a file, is
// skipped. A restored catalogue takes the rights of the one it replaces, else those of the
// backup file, never with an execute bit.
// A damaged entry ends the restore: entries before it stay restored, it is not created.
RestoreReport restoreCombinedBackup(const std::string& backupFile,
                                    const std::string& catalogueFolder);

}  // namespace sorvinex
