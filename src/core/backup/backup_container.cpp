#include "core/backup/backup_container.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/backup/backup_io.h"
#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/catalogue_names.h"
#include "core/config/debug_log.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "core/util/utf8.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameLenBytes = 2;
constexpr std::size_t kSizeBytes = 8;

// Lowest byte first, independent of the machine: 2C 01 gives 1 * 256 + 44 = 300. More than eight
// bytes would not fit the result.
std::uint64_t readLe(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

std::string inQuotes(std::string_view name) {
    return "„" + displayName(name) + "“";
}

std::string entryLabel(std::size_t number) {
    return "Eintrag " + std::to_string(number);
}

// C0 controls, DEL, and the C1 controls U+0080..U+009F (C2 80..C2 9F).
bool isControlAt(std::string_view s, std::size_t i, std::size_t len) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (len == 1)
        return c < 0x20 || c == 0x7F;
    // The length test makes the second byte readable. C2 A0, the no-break space, is no longer a
    // control character.
    return len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

// A backup file read through the reader while the content goes straight to its target.
class FileSource final : public ContainerSource {
public:
    // Keeps a reference only, so the opened file must outlive the source.
    explicit FileSource(backupio::InFile& in) : in_(in) {}
    std::uint64_t remaining() const override { return in_.size() - pos_; }
    bool readExact(char* buf, std::size_t n, std::string& why) override {
        std::size_t done = 0;
        // One read may deliver less than asked for, so it repeats until the amount is complete.
        // Zero bytes mean the end came earlier than the size promised.
        while (done < n) {
            const long long got = in_.read(buf + done, n - done, why);
            if (got < 0)
                return false;
            if (got == 0) {
                why = "die Sicherungsdatei wurde während des Lesens kürzer";
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        // Moves on only after full success. After a failure this count and the file's real
        // position may differ, so reading must stop there.
        pos_ += n;
        return true;
    }
    bool skip(std::uint64_t n, std::string& why) override {
        if (!in_.skip(n, why))
            return false;
        pos_ += n;
        return true;
    }
    // Counts the copied content as read; without that, remaining() would be too large and the
    // reader's checks against the file end would let damaged sizes through.
    bool copyTo(backupio::OutFile& out, std::uint64_t n, std::string& why) {
        bool shortRead = false;
        if (!out.copyFrom(in_, n, shortRead, why)) {
            if (shortRead)
                why = "die Sicherungsdatei wurde während des Lesens kürzer";
            return false;
        }
        pos_ += n;
        return true;
    }

private:
    backupio::InFile& in_;
    std::uint64_t pos_ = 0;
};

// A temporary in the catalogue folder that never ends in ".sorvx" and that a later write
// into the folder cleans up, whatever the restored name ends in (names near the limit get
// a short one from temporaryNameBeside).
std::string restoreTemporaryName(const std::string& folder, const std::string& name) {
    if (endsWithIgnoreAsciiCase(name, kCatalogueExtension))
        return temporaryNameBeside(joinPath(folder, name));
    return temporaryNameBeside(
        joinPath(folder, std::string("sorvinex-restore") + kCatalogueExtension));
}

// The owner's rights, which a backup always keeps, and all of them.
constexpr backupio::Mode kOwnerBits = 0700;
constexpr backupio::Mode kUnrestricted = 0777;

// A backup is no more readable than the most private catalogue it holds: a new one is
// readable where every catalogue is, and never writable by others. The file it replaces
// loses the bits it may not keep, since the rename hands its rights on to the new one.
void limitBackupRights(const std::string& tmp, const std::string& backupFile,
                       backupio::Mode allowed) {
    if (allowed == kUnrestricted)
        return;
    backupio::setFileMode(tmp, 0644 & allowed);
    if (const auto mode = backupio::fileMode(backupFile); mode && (*mode & ~allowed))
        backupio::setFileMode(backupFile, *mode & allowed);
}

// A restored catalogue is data: the rights of the catalogue it replaces, else those of the
// backup file, and never an execute bit. The replaced file loses its execute bits first,
// since the rename hands its rights on to the new one.
void giveRestoredRights(const std::string& tmp, const std::string& target,
                        std::optional<backupio::Mode> backupMode) {
    const std::optional<backupio::Mode> old = backupio::fileMode(target);
    if (old && (*old & backupio::kExecuteBits))
        backupio::setFileMode(target, *old & ~backupio::kExecuteBits);
    if (const std::optional<backupio::Mode> mode = old ? old : backupMode)
        backupio::setFileMode(tmp, *mode & ~backupio::kExecuteBits);
}

}  // namespace

std::string catalogueFolderUnreadableText(const std::string& folder, std::error_code why) {
    // Asks the folder again to choose between two messages; the separate error variable leaves the
    // reason passed in intact.
    std::error_code ec;
    if (!fs::is_directory(toPath(folder), ec))
        return "Der Archivordner\r\n" + folder +
               "\r\nwurde nicht gefunden. Ist das Laufwerk angeschlossen?" + kNoBackupMade;
    return "Der Archivordner\r\n" + folder + "\r\nkonnte nicht gelesen werden:\r\n" +
           why.message() + kNoBackupMade;
}

// For "a.sorvx" with 300 bytes: 07 00, the seven name bytes, then 2C 01 and six zero bytes, 17
// bytes in all.
std::string encodeEntryHeader(std::string_view name, std::int64_t size) {
    std::string h;
    h.reserve(kNameLenBytes + name.size() + kSizeBytes);
    // A name above 65535 bytes would lose its upper length bits here; writeCombinedBackup leaves
    // such names out beforehand.
    const auto len = static_cast<std::uint16_t>(name.size());
    h.push_back(static_cast<char>(len & 0xFF));
    h.push_back(static_cast<char>(len >> 8));
    h.append(name);
    const auto u = static_cast<std::uint64_t>(size);
    for (std::size_t i = 0; i < kSizeBytes; ++i)
        h.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return h;
}

bool MemorySource::readExact(char* buf, std::size_t n, std::string& why) {
    // Checked before copying, so a refused read changes neither the buffer nor the position.
    if (n > remaining()) {
        why = "zu wenige Bytes";
        return false;
    }
    std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool MemorySource::skip(std::uint64_t n, std::string& why) {
    // Compared in 64 bits before the cast below, which could cut a large value down to a harmless
    // one where size_t is smaller.
    if (n > remaining()) {
        why = "zu wenige Bytes";
        return false;
    }
    pos_ += static_cast<std::size_t>(n);
    return true;
}

// Returns less than asked for at the end instead of failing. The view points into the source's
// bytes and is valid only as long as they are.
std::string_view MemorySource::take(std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(remaining()));
    const std::string_view part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
}

// Reads one entry header and stops at the first content byte. After Entry the caller must copy or
// skip exactly header.size bytes before the next call, or content would be read as a header.
// `left` falls with each field, so every length is compared with what the file still holds before
// it is used. End is reported only at an exact entry boundary.
ReadStatus ContainerReader::next(EntryHeader& header, std::string& problem) {
    std::uint64_t left = source_.remaining();
    if (left == 0)
        return ReadStatus::End;
    header = EntryHeader{};
    // Counts from 1 and includes an entry that turns out damaged, so messages name its place in
    // the file.
    header.number = ++number_;
    const std::string label = entryLabel(header.number);
    if (left < kNameLenBytes) {
        problem = label + ": nach dem letzten vollständigen Eintrag folgt nur noch " +
                  std::to_string(left) + " Byte.";
        return ReadStatus::Damaged;
    }
    unsigned char lenBytes[kNameLenBytes];
    std::string why;
    if (!source_.readExact(reinterpret_cast<char*>(lenBytes), kNameLenBytes, why)) {
        problem = label + ": " + why;
        return ReadStatus::IoError;
    }
    left -= kNameLenBytes;
    const std::uint64_t nameLen = readLe(lenBytes, kNameLenBytes);
    // Checked before the resize and the read, so a length beyond the end is reported as damage and
    // not as a read error.
    if (nameLen > left) {
        problem = label + ": die Namenslänge (" + std::to_string(nameLen) +
                  " Bytes) reicht über das Dateiende hinaus.";
        return ReadStatus::Damaged;
    }
    header.name.resize(static_cast<std::size_t>(nameLen));
    // A length of zero is no damage here; it yields an empty name, which is for the caller to
    // judge.
    if (!source_.readExact(header.name.data(), header.name.size(), why)) {
        problem = label + ": " + why;
        return ReadStatus::IoError;
    }
    left -= nameLen;
    const std::string named = label + " (" + inQuotes(header.name) + ")";
    if (left < kSizeBytes) {
        problem = named + ": die Größenangabe fehlt oder ist unvollständig.";
        return ReadStatus::Damaged;
    }
    unsigned char sizeBytes[kSizeBytes];
    if (!source_.readExact(reinterpret_cast<char*>(sizeBytes), kSizeBytes, why)) {
        problem = named + ": " + why;
        return ReadStatus::IoError;
    }
    left -= kSizeBytes;
    // The size is signed in the format: a set top bit makes it negative, so eight FF bytes read as
    // -1.
    const auto size = static_cast<std::int64_t>(readLe(sizeBytes, kSizeBytes));
    if (size < 0) {
        problem = named + ": die Größe ist negativ (" + std::to_string(size) + ").";
        return ReadStatus::Damaged;
    }
    // Compared with the rest instead of added to the position, which could overflow.
    if (static_cast<std::uint64_t>(size) > left) {
        problem = named + ": die Größe (" + std::to_string(size) +
                  " Bytes) reicht über das Dateiende hinaus (nur noch " + std::to_string(left) +
                  " Bytes vorhanden).";
        return ReadStatus::Damaged;
    }
    header.size = static_cast<std::uint64_t>(size);
    return ReadStatus::Entry;
}

std::string displayName(std::string_view name) {
    constexpr std::size_t kMaxShown = 80;
    std::string out;
    std::size_t i = 0;
    // The limit counts bytes and is tested before each character, so a multi-byte one is never
    // cut: at 79 bytes a four-byte character still fits, making 83 before the dots.
    while (i < name.size() && out.size() < kMaxShown) {
        const std::size_t len = utf8SequenceLength(name, i);
        // An invalid byte advances by one, so a valid character right behind it is still shown.
        if (len == 0 || isControlAt(name, i, len)) {
            out.push_back('?');
            ++i;
        } else {
            out.append(name.substr(i, len));
            i += len;
        }
    }
    if (i < name.size())
        out += "...";
    return out;
}

namespace {

// The catalogues a backup copies, listed before the copy starts.
struct BackupSources {
    std::vector<std::pair<std::string, std::string>> catalogues;  // name, path
    backupio::Mode allowed = kUnrestricted;  // the rights every catalogue grants
};

// The names first: the listing is not kept open while the files are copied. False, with
// `report.problem`, when the folder or an entry's kind could not be read.
bool listBackupSources(const std::string& catalogueFolder, BackupReport& report,
                       BackupSources& sources) {
    auto& catalogues = sources.catalogues;
    std::string unreadable;  // the first catalogue whose kind could not be read, and why
    const std::error_code listed =
        forEachCatalogueEntry(catalogueFolder, [&](const fs::directory_entry& entry) {
            const std::string name = fromPath(entry.path().filename());
            std::error_code ec;
            const bool regular = entry.is_regular_file(ec);
            if (ec && unreadable.empty()) {
                // A link whose target is gone, an entry the system cannot describe.
                unreadable = "Das Archiv\r\n" + fromPath(entry.path()) +
                             "\r\nkonnte nicht gelesen werden:\r\n" + ec.message();
            }
            if (ec)
                return;
            if (!regular || name.size() > 0xFFFF) {
                report.notRegular.push_back(name);
                DebugLog("Aktiv: CreateCombinedBackup\r\nKeine Datei, nicht gesichert: " + name);
                return;
            }
            catalogues.emplace_back(name, fromPath(entry.path()));
            if (const auto mode = backupio::fileMode(catalogues.back().second, true))
                sources.allowed &= kOwnerBits | *mode;
        });
    // A backup that lacks catalogues of the folder must not pass for one of the folder: an
    // automatic backup would otherwise rotate good backups away.
    if (listed) {
        report.problem = catalogueFolderUnreadableText(catalogueFolder, listed);
        return false;
    }
    if (!unreadable.empty()) {
        report.problem = unreadable + kNoBackupMade;
        return false;
    }
    return true;
}

// Each catalogue as an entry of `out`: its header, then its bytes. The problem, empty when
// every one was written.
std::string writeBackupEntries(backupio::OutFile& out, const BackupSources& sources,
                               const std::string& writeFailed, BackupReport& report,
                               std::string& why) {
    for (const auto& [name, path] : sources.catalogues) {
        backupio::InFile in;
        if (!in.open(path, why))
            return "Das Archiv\r\n" + path + "\r\nkonnte nicht gelesen werden:\r\n" + why +
                   kNoBackupMade;
        const std::string header = encodeEntryHeader(name, static_cast<std::int64_t>(in.size()));
        if (!out.write(header.data(), header.size(), why))
            return writeFailed + why;
        bool shortRead = false;
        if (!out.copyFrom(in, in.size(), shortRead, why)) {
            if (shortRead)
                return "Das Archiv\r\n" + path +
                       "\r\nwurde während der Sicherung verkürzt. Die Sicherung wurde "
                       "abgebrochen.";
            return writeFailed + why;
        }
        report.written.push_back(name);
    }
    return {};
}

}  // namespace

BackupReport writeCombinedBackup(const std::string& catalogueFolder,
                                 const std::string& backupFile) {
    BackupReport report;
    BackupSources sources;
    if (!listBackupSources(catalogueFolder, report, sources))
        return report;

    // What a stopped, killed or crashed backup left beside this one goes first.
    const std::string backupFolder = fromPath(toPath(backupFile).parent_path());
    removeStaleTemporaries(backupFolder.empty() ? std::string(".") : backupFolder,
                           kBackupExtension);
    const std::string tmp = temporaryNameBeside(backupFile);
    backupio::OutFile out;
    std::string why;
    // Private catalogues are never readable by others, not even while they are copied.
    const auto access = sources.allowed == kUnrestricted ? platform::NewFileAccess::Readable
                                                         : platform::NewFileAccess::OwnerOnly;
    if (!out.create(tmp, why, access)) {
        report.problem =
            "Die Sicherungsdatei\r\n" + backupFile + "\r\nkonnte nicht angelegt werden:\r\n" + why;
        return report;
    }
    const auto fail = [&](std::string problem) {
        out.close();
        backupio::removeQuietly(tmp);
        report.problem = std::move(problem);
        report.written.clear();
        return report;
    };
    const std::string writeFailed =
        "Die Sicherungsdatei\r\n" + backupFile + "\r\nkonnte nicht geschrieben werden:\r\n";

    if (std::string problem = writeBackupEntries(out, sources, writeFailed, report, why);
        !problem.empty())
        return fail(std::move(problem));
    if (!out.finish(why))
        return fail(writeFailed + why);
    limitBackupRights(tmp, backupFile, sources.allowed);
    if (!out.replace(backupFile, why)) {
        out.close();
        backupio::removeQuietly(tmp);
        report.problem = writeFailed + why;
        report.written.clear();
        return report;
    }
    report.ok = true;
    return report;
}

namespace {

// Completed temporary files of a restore wait here and are flushed together: one flush per
// file would make the restore wait for the disk once per catalogue.
struct PendingRestores {
    struct Entry {
        std::string tmp, target, name;
        // Open, and so locked against cleaners in any process, until it is renamed.
        std::unique_ptr<backupio::OutFile> file;
    };
    // Every waiting file holds a descriptor: a batch stays far below the system's limit.
    static constexpr std::size_t kLimit = 64;
    std::vector<Entry> entries;
    backupio::WriteBack writeBack;  // of the waiting files, while the next ones are copied
    std::string renamedOne;         // a file moved into place since the folder was last flushed

    // Flushes the waiting files with one wait for all of them and moves them into place;
    // false once one failed (the report says which). The folder is flushed by syncFolder.
    bool commit(const std::string& folder, RestoreReport& report, std::string& why) {
        if (entries.empty())
            return true;
        writeBack.wait();
        std::vector<backupio::OutFile*> files;
        for (const Entry& p : entries)
            files.push_back(p.file.get());
        bool ok = backupio::flushFiles(folder, files, why);
        if (!ok)
            report.problem =
                "Die wiederhergestellten Archive konnten nicht in den Archivordner\r\n" + folder +
                "\r\ngeschrieben werden:\r\n" + why;
        for (Entry& p : entries) {
            const auto drop = [&p] {
                p.file->close();
                backupio::removeQuietly(p.tmp);
            };
            // Something may have been put in the way while the content was copied.
            const backupio::PathKind kind = backupio::pathKind(p.target);
            const bool free =
                kind == backupio::PathKind::Missing || kind == backupio::PathKind::RegularFile;
            if (!ok || !free) {
                drop();
                if (ok)
                    report.skipped.push_back(displayName(p.name));
                continue;
            }
            // Freeing the storage of the catalogue it replaces is left to the helper thread.
            platform::File replaced;
            if (!p.file->replace(p.target, why, false, &replaced)) {
                drop();
                report.problem =
                    "Die Datei\r\n" + p.target + "\r\nkonnte nicht ersetzt werden:\r\n" + why;
                ok = false;
                continue;
            }
            writeBack.release(std::move(replaced));
            renamedOne = p.target;
            report.restored.push_back(p.name);
        }
        entries.clear();
        return ok;
    }

    // One flush of the folder for the renames of every batch, before the restore reports.
    void syncFolder() {
        if (!renamedOne.empty())
            syncFolderOf(renamedOne);
        renamedOne.clear();
    }
};

std::string aboutFile(const std::string& target, const std::string& tail) {
    return "Die Datei\r\n" + target + "\r\n" + tail;
}

// Why an entry of the backup is passed over, nullptr when it may be restored to `target`.
const char* whyNotRestored(const EntryHeader& entry, const std::string& target) {
    if (restorableNameProblem(entry.name) != NameProblem::None)
        return "Kein gültiger Archivname, nicht wiederhergestellt";
    const backupio::PathKind kind = backupio::pathKind(target);
    if (kind != backupio::PathKind::Missing && kind != backupio::PathKind::RegularFile)
        return "Ziel ist keine Datei, nicht wiederhergestellt";
    return nullptr;
}

// Copies the entry's bytes into a complete temporary beside `target`, which then waits in
// `pending`; the problem, empty when it was staged.
std::string stageRestoredEntry(FileSource& source, const EntryHeader& entry,
                               const std::string& target, const std::string& catalogueFolder,
                               std::optional<backupio::Mode> backupMode, PendingRestores& pending,
                               std::string& why) {
    const std::string tmp = restoreTemporaryName(catalogueFolder, entry.name);
    auto out = std::make_unique<backupio::OutFile>();
    // Its rights are given once it is complete: until then it is the owner's alone.
    if (!out->create(tmp, why, platform::NewFileAccess::OwnerOnly))
        return aboutFile(target, "konnte nicht angelegt werden:\r\n" + why);
    if (!source.copyTo(*out, entry.size, why) || !out->finish(why, false)) {
        out->close();
        backupio::removeQuietly(tmp);
        return aboutFile(target, "konnte nicht wiederhergestellt werden:\r\n" + why);
    }
    giveRestoredRights(tmp, target, backupMode);
    pending.writeBack.add(*out);
    pending.entries.push_back({tmp, target, entry.name, std::move(out)});
    return {};
}

}  // namespace

RestoreReport restoreCombinedBackup(const std::string& backupFile,
                                    const std::string& catalogueFolder) {
    RestoreReport report;
    removeStaleTemporaries(catalogueFolder, kCatalogueExtension);
    PendingRestores pending;
    std::string why;
    const auto commitPending = [&]() {
        const bool committed = pending.commit(catalogueFolder, report, why);
        pending.syncFolder();
        return committed;
    };
    const auto failed = [&](RestoreReport::Outcome o, std::string problem) {
        const bool committed = commitPending();
        report.outcome = committed ? o : RestoreReport::Outcome::Failed;
        if (committed)
            report.problem = std::move(problem);
        return report;
    };
    const auto aboutBackup = [&](const std::string& tail) {
        return "Die Sicherungsdatei\r\n" + backupFile + "\r\n" + tail;
    };
    backupio::InFile in;
    if (!in.open(backupFile, why))
        return failed(RestoreReport::Outcome::Failed,
                      aboutBackup("konnte nicht geöffnet werden:\r\n" + why));
    const std::optional<backupio::Mode> backupMode = backupio::fileMode(backupFile, true);
    FileSource source(in);
    ContainerReader reader(source);
    EntryHeader entry;
    std::string problem;
    for (;;) {
        const ReadStatus status = reader.next(entry, problem);
        if (status == ReadStatus::End)
            break;
        if (status == ReadStatus::Damaged)
            return failed(RestoreReport::Outcome::Damaged,
                          aboutBackup("ist beschädigt.\r\n\r\n" + problem +
                                      "\r\n\r\nDie Einträge davor wurden wiederhergestellt, "
                                      "dieser und alle folgenden nicht."));
        if (status == ReadStatus::IoError)
            return failed(RestoreReport::Outcome::Failed,
                          aboutBackup("konnte nicht gelesen werden.\r\n\r\n" + problem));

        const std::string target = joinPath(catalogueFolder, entry.name);
        if (const char* reason = whyNotRestored(entry, target)) {
            report.skipped.push_back(displayName(entry.name));
            DebugLog("Aktiv: StartRestore\r\n" + std::string(reason) + ": " +
                     displayName(entry.name));
            if (!source.skip(entry.size, why))
                return failed(RestoreReport::Outcome::Failed,
                              aboutBackup("konnte nicht gelesen werden:\r\n" + why));
            continue;
        }
        if (std::string failure = stageRestoredEntry(source, entry, target, catalogueFolder,
                                                     backupMode, pending, why);
            !failure.empty())
            return failed(RestoreReport::Outcome::Failed, std::move(failure));
        if (pending.entries.size() >= PendingRestores::kLimit &&
            !pending.commit(catalogueFolder, report, why)) {
            pending.syncFolder();
            report.outcome = RestoreReport::Outcome::Failed;
            return report;
        }
    }
    if (!commitPending())
        report.outcome = RestoreReport::Outcome::Failed;
    return report;
}

}  // namespace sorvinex
