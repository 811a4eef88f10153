#include "core/catalogue/catalogue_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/catalogue/medium_line.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";

unsigned char upperByte(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// Read-only for us: no write permission for the owner (the read-only attribute on Windows)
// or none for this process.
bool isReadOnly(const std::string& path, const fs::file_status& st) {
    // The permission bits come first because a privileged process may be allowed to write even
    // where the owner's write bit is missing.
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
        return true;
    return !platform::writeAllowed(path);
}

}  // namespace

// Takes the first byte whatever it is: "e:\data" gives "E:", "/mnt" gives "/:" and an empty root
// ":".
std::string driveLetterOf(std::string_view root) {
    std::string r;
    if (!root.empty())
        r += static_cast<char>(upperByte(root.front()));
    r += ':';
    return r;
}

std::string rootLineText(std::string_view folder) {
    std::string r(folder);
    const char sep = catalogueSeparator(folder);
    // Slashes are unified only for backslash roots; under a "/" root a backslash can be part of a
    // folder's name and must stay.
    if (sep == '\\')
        std::replace(r.begin(), r.end(), '/', '\\');
    // The result ends in exactly one separator: "E:\a/b\\" becomes "E:\a\b\". A plain "/" is
    // emptied here and gets its separator back below.
    while (!r.empty() && r.back() == sep)
        r.pop_back();
    r += sep;
    return r;
}

std::string childRelativePath(std::string_view parentRelative, std::string_view name) {
    std::string r;
    r.reserve(parentRelative.size() + 1 + name.size());
    if (!parentRelative.empty()) {
        r.append(parentRelative);
        r += '\\';
    }
#ifndef _WIN32
    // On POSIX a name may contain a backslash, which in a stored path would read as one more
    // folder level. Each is replaced by the mark, so "a\b" stays a single component.
    for (std::size_t k; (k = name.find('\\')) != std::string_view::npos;) {
        r.append(name.substr(0, k));
        r.append(kUnstorableByteMark);
        name.remove_prefix(k + 1);
    }
#endif
    r.append(name);
    return r;
}

CatalogueWriter::~CatalogueWriter() {
    abandon();
}

bool CatalogueWriter::openFile(const std::string& targetPath, std::string* error,
                               std::size_t chunkBytes) {
    abandon();
    error_.clear();
    target_ = targetPath;
    std::error_code ec;
    if (fs::is_symlink(toPath(targetPath), ec)) {
        const fs::path real = fs::canonical(toPath(targetPath), ec);
        if (!ec)
            target_ = fromPath(real);
    }
    const fs::file_status old = fs::status(toPath(target_), ec);
    const bool replacing = !ec && fs::exists(old);
    if (replacing && isReadOnly(target_, old)) {
        if (error)
            *error = "\"" + targetPath + "\" ist schreibgeschützt.";
        return false;
    }
    // What a stopped, killed or crashed writer left here goes before a new one starts.
    const fs::path folder = toPath(target_).parent_path();
    const std::string extension = fromPath(toPath(target_).extension());
    if (!extension.empty())
        removeStaleTemporaries(folder.empty() ? std::string(".") : fromPath(folder), extension);
    temp_ = temporaryNameBeside(target_);
    chunk_ = std::max<std::size_t>(chunkBytes, 1);
    const platform::IoResult created = file_.createNew(temp_, {.locked = true});
    written_ = 0;
    if (!created.ok()) {
        if (error)
            *error = created.systemText;
        temp_.clear();
        return false;
    }
    if (replacing)
        fs::permissions(toPath(temp_), old.permissions(), fs::perm_options::replace, ec);
    return true;
}

void CatalogueWriter::appendClean(std::string_view value) {
    if (value.empty())
        return;
    // find_first_of scans byte by byte; two memchr passes keep the common case fast.
    if (!std::memchr(value.data(), '\n', value.size()) &&
        !std::memchr(value.data(), '\r', value.size())) {
        buf_.append(value);
        return;
    }
    // Line breaks inside a value would split the entry into two lines, so every such byte becomes
    // one mark: "a\r\nb" is stored as "a", two marks and "b".
    for (;;) {
        const std::size_t k = value.find_first_of(kCrLf);
        if (k == std::string_view::npos) {
            buf_.append(value);
            return;
        }
        buf_.append(value.substr(0, k));
        buf_.append(kUnstorableByteMark);
        value.remove_prefix(k + 1);
    }
}

void CatalogueWriter::endLine() {
    buf_.append(kCrLf);
    // Tested at line ends only, so a chunk can exceed chunk_ by part of a line.
    if (file_.isOpen() && buf_.size() >= chunk_)
        flush();
}

void CatalogueWriter::put(std::string_view prefix, std::string_view value) {
    if (!error_.empty())
        return;
    buf_.append(prefix);
    appendClean(value);
    endLine();
}

void CatalogueWriter::driveLine(std::string_view letter, std::string_view label) {
    if (!error_.empty())
        return;
    buf_.append("[Drive] ");
    appendClean(letter);
    buf_ += ' ';
    appendClean(label);
    endLine();
}

void CatalogueWriter::rootLine(std::string_view root) {
    put("[Root] ", root);
}
void CatalogueWriter::commentLine(std::string_view comment) {
    put("[K] ", comment);
}
void CatalogueWriter::emptyLine() {
    put({}, {});
}
void CatalogueWriter::folderLine(std::string_view relativePath) {
    put("[V] ", relativePath);
}
void CatalogueWriter::fileLine(std::string_view relativePath) {
    put("[D] ", relativePath);
}
void CatalogueWriter::infoLine(const EntryDetails& details) {
    if (!error_.empty())
        return;
    // One line per entry of a big tree: formatted in place, without a string of its own.
    char line[64];
    std::memcpy(line, kInfoPrefix.data(), kInfoPrefix.size());
    char* at = line + kInfoPrefix.size();
    if (details.bytes)
        at = std::to_chars(at, line + sizeof line, *details.bytes).ptr;
    else
        *at++ = '-';
    *at++ = ' ';
    if (!details.modified || !writeUtcTime(*details.modified, at))
        *at++ = '-';
    else
        at += kUtcTimeBytes;
    buf_.append(line, static_cast<std::size_t>(at - line));
    endLine();
}
void CatalogueWriter::mediumLine(const MediumInfo& info) {
    put({}, formatMediumLine(info));
}
void CatalogueWriter::copyLine(std::string_view line) {
    put({}, line);
}
void CatalogueWriter::copyBytes(std::string_view bytes) {
    if (!error_.empty() || bytes.empty())
        return;
    if (file_.isOpen() && bytes.size() >= chunk_ / 2) {
        flush();  // a big block goes to the file as it is, behind what came before
        if (file_.isOpen())
            writeOut(bytes);
        return;
    }
    buf_.append(bytes);
    if (file_.isOpen() && buf_.size() >= chunk_)
        flush();
}

void CatalogueWriter::flush() {
    if (!file_.isOpen() || buf_.empty())
        return;
    writeOut(buf_);
    buf_.clear();
}

void CatalogueWriter::writeOut(std::string_view bytes) {
    const platform::IoResult r = file_.writeAll(bytes.data(), bytes.size());
    if (!r.ok()) {
        error_ = r.systemText;
        // An empty error_ means success everywhere else, so a failure without system text needs
        // some text.
        if (error_.empty())
            error_ = "write failed";
        closeFile();
        return;
    }
    // Start writing this chunk back now, so the final flush has little left to wait for.
    file_.startWriteBack(written_, bytes.size());
    written_ += bytes.size();
}

void CatalogueWriter::closeFile() {
    (void)file_.close();
    if (!temp_.empty()) {
        std::error_code ignored;
        fs::remove(toPath(temp_), ignored);
        temp_.clear();
    }
}

bool CatalogueWriter::commit(std::string* error) {
    auto fail = [&](std::string why) {
        closeFile();
        if (error)
            *error = why;
        error_ = std::move(why);
        return false;
    };
    if (!error_.empty())
        return fail(error_);
    if (!file_.isOpen())
        return fail("no file is open");
    flush();
    if (!error_.empty())
        return fail(error_);
    if (platform::IoResult r = file_.flushToDisk(); !r.ok())
        return fail(r.systemText);
    // Renamed while still open: the lock keeps cleaners of other processes off until then.
    if (platform::IoResult r = file_.replaceWhileOpen(temp_, target_); !r.ok())
        return fail(r.systemText);
    temp_.clear();
    (void)file_.close();  // the content is on the disk: closing has nothing left to report
    syncFolderOf(target_);
    return true;
}

void CatalogueWriter::abandon() {
    closeFile();
    buf_.clear();
}

std::string formatCatalogue(const CatalogueHeader& header,
                            const std::vector<CatalogueEntry>& entries) {
    // Never opened, so endLine does not flush and the whole text is still in the buffer at the
    // end.
    CatalogueWriter w;
    w.driveLine(header.driveLetter, header.driveLabel);
    w.rootLine(header.root);
    if (header.comment)
        w.commentLine(*header.comment);
    if (header.emptyLineAfterHeader)
        w.emptyLine();
    for (const auto& e : entries) {
        if (e.folder) {
            w.folderLine(e.relativePath);
        } else {
            w.fileLine(e.relativePath);
        }
    }
    return w.text();
}

}  // namespace sorvinex
