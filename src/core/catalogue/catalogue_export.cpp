/*
 * Writes the entries of several catalogues as one table, in CSV or in the file-list format.
 * exportCatalogues opens a StreamedFile, appends the heading, then lets readCatalogueEntries call
 * back for each entry; that callback builds one row and appends it. A second callback reports
 * progress, and both share the stop flag through which a cancel reaches the reader. Only commit()
 * at the very end touches the target; the other ways out leave it to abandon() to remove the
 * temporary.
 */
#include "core/catalogue/catalogue_export.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/catalogue/catalogue_format.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

std::string csvField(std::string_view value) {
    // The empty test guards front() and back(). A quote inside is doubled below, so a"b becomes
    // "a""b".
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote)
        return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::uint64_t windowsFileTime(std::int64_t unixSeconds) {
    constexpr std::int64_t kFrom1601 = 11644473600;
    // Clamped before the cast: a time before 1601 gives 0, where a negative value would turn into
    // a huge unsigned one. Unix time 0 gives 11644473600 * 10000000 = 116444736000000000.
    const std::int64_t s = std::max<std::int64_t>(unixSeconds + kFrom1601, 0);
    return static_cast<std::uint64_t>(s) * 10000000u;
}

namespace {

// A file written front to back into a temporary beside its target, renamed over the target
// by commit(); anything else removes the temporary. The temporary is locked while it is open
// (no cleaner in any process takes it) and renamed before it is closed.
class StreamedFile {
public:
    explicit StreamedFile(std::string target) : target_(std::move(target)) {}
    // After a successful commit() the file is closed and temp_ is empty, so this does nothing; on
    // an early return it removes the temporary.
    ~StreamedFile() { abandon(); }

    bool open(std::string& error) {
        temp_ = temporaryNameBeside(target_);
        const platform::IoResult r = file_.createNew(temp_, {.locked = true, .sequential = true});
        if (!r.ok()) {
            error = r.systemText;
            // Cleared so that abandon() does not delete a file this object failed to create.
            temp_.clear();
            return false;
        }
        return true;
    }
    // Reports no error itself: a failed write is kept in error_ and comes out at commit().
    void append(std::string_view bytes) {
        buf_.append(bytes);
        if (buf_.size() >= kChunk)
            flush();
    }
    bool commit(std::string& error) {
        flush();
        // The first write error wins over a later reason, since it is the cause.
        auto fail = [&](const std::string& why) {
            error = error_.empty() ? why : error_;
            abandon();
            return false;
        };
        if (!error_.empty())
            return fail(error_);
        // The bytes go to disk before the rename, so the target's name does not come to stand for
        // contents still unwritten.
        if (platform::IoResult r = file_.flushToDisk(); !r.ok())
            return fail(r.systemText);
        if (platform::IoResult r = file_.replaceWhileOpen(temp_, target_); !r.ok())
            return fail(r.systemText);
        // The temporary's name is gone after the rename; forgetting it keeps abandon() from
        // removing anything under it.
        temp_.clear();
        (void)file_.close();
        syncFolderOf(target_);
        return true;
    }
    void abandon() {
        if (file_.isOpen())
            (void)file_.close();
        if (!temp_.empty()) {
            // With an error_code the removal itself does not throw, which matters because the
            // destructor runs this.
            std::error_code ec;
            fs::remove(toPath(temp_), ec);
            temp_.clear();
        }
    }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    void flush() {
        if (buf_.empty() || !error_.empty())
            return;
        if (platform::IoResult r = file_.writeAll(buf_.data(), buf_.size()); !r.ok())
            error_ = r.systemText;
        buf_.clear();
    }

    std::string target_, temp_, buf_, error_;
    platform::File file_;
};

std::uint64_t fileBytes(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(toPath(path), ec);
    // An unknown size counts as 0, which only shifts the progress shown.
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

}  // namespace

ExportReport exportCatalogues(const std::vector<NamedCatalogue>& catalogues,
                              const std::string& target, ExportFormat format,
                              const std::function<bool(int permille)>& progress) {
    ExportReport report;
    StreamedFile out(target);
    if (!out.open(report.error))
        return report;
    if (format == ExportFormat::Csv)
        out.append(
            "\xEF\xBB\xBF"
            "Archiv,Laufwerk,Pfad,Art,Größe,Geändert\r\n");
    else
        out.append("Filename,Size,Date Modified,Date Created,Attributes\r\n");

    std::uint64_t total = 0;
    for (const NamedCatalogue& c : catalogues)
        total += fileBytes(c.path);
    // At least 1, because the progress share divides by it.
    total = std::max<std::uint64_t>(total, 1);
    std::uint64_t done = 0;
    bool stop = false;
    std::string row;
    for (const NamedCatalogue& c : catalogues) {
        // Quoted once per catalogue, as it is the same in each of its rows.
        const std::string name = csvField(c.name);
        const bool complete = readCatalogueEntries(
            c.path,
            [&](const CatalogueEntryView& e) {
                row.clear();
                const std::string path = csvField(entryPath(e.root, e.relativePath));
                const EntryDetails& d = e.details;
                if (format == ExportFormat::Csv) {
                    row += name;
                    row += ',';
                    row += csvField(e.drive);
                    row += ',';
                    row += path;
                    row += e.folder ? ",Ordner," : ",Datei,";
                    // A folder's size stays an empty field, as does an unknown size or date, so
                    // the columns keep their places.
                    if (d.bytes && !e.folder)
                        row += std::to_string(*d.bytes);
                    row += ',';
                    if (d.modified)
                        row += germanDateTime(*d.modified);
                } else {
                    row += path;
                    row += ',';
                    if (d.bytes && !e.folder)
                        row += std::to_string(*d.bytes);
                    row += ',';
                    if (d.modified)
                        row += std::to_string(windowsFileTime(*d.modified));
                    // The empty field between the two commas is "Date Created". A 5-byte file
                    // E:\a.jpg changed at Unix time 0 gives E:\a.jpg,5,116444736000000000,,0.
                    row += e.folder ? ",,16" : ",,0";
                }
                row += "\r\n";
                out.append(row);
                ++report.rows;
                return !stop;
            },
            [&](std::uint64_t read) {
                // Once cancelled, progress is not asked again. With catalogues of 300 and 700
                // bytes, 350 bytes into the second give (300 + 350) * 1000 / 1000 = 650; the cap
                // holds when more is read than was measured.
                if (progress && !stop &&
                    !progress(static_cast<int>(
                        std::min<std::uint64_t>(1000, (done + read) * 1000 / total))))
                    stop = true;
            });
        // A catalogue that breaks off does not fail the export: its rows stay and the next one
        // follows.
        if (!complete)
            report.unreadable.push_back(c.path);
        done += fileBytes(c.path);
        // Checked here too, since a cancel may come after the last row, when no row callback
        // follows. report.rows then counts rows that were thrown away with the temporary.
        if (stop) {
            report.cancelled = true;
            out.abandon();
            return report;
        }
    }
    report.ok = out.commit(report.error);
    // The answer is ignored: the target is already replaced, so it is too late to cancel.
    if (report.ok && progress)
        progress(1000);
    return report;
}

}  // namespace sorvinex
