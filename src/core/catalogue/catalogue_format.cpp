/*
 * Reads and writes the line format of catalogue files, where a bracketed tag opens each line and
 * entries hang below a root. The writer collects lines in a buffer, spills them in chunks into a
 * temporary file beside the target, and puts that file in the target's place at commit. The line
 * reader hands out views into its own buffer; the search, browser, comment and refresh readers
 * classify those lines and copy what must outlast them. Changing a comment joins both sides: the
 * old file streams through a rewriter into a new writer.
 */
#include "core/catalogue/catalogue_format.h"

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

// The line break the writer puts after each line; appendClean also uses it as the set of the two
// characters a value must not contain.
constexpr std::string_view kCrLf = "\r\n";

// The line from byte `offset` (0-based) on; empty when the line is shorter.
std::string_view from(std::string_view line, std::size_t offset) noexcept {
    // string_view::substr throws when the offset lies behind the end, so a bare tag such as "[V]"
    // asked for offset 4 has to be caught here; the noexcept callers depend on it.
    return offset < line.size() ? line.substr(offset) : std::string_view{};
}

bool isSeparator(char c) noexcept {
    return c == '\\' || c == '/';
}

// Folds a to z only. Going through unsigned char keeps bytes from 0x80 up positive and unchanged,
// so UTF-8 sequences survive.
unsigned char upperByte(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// Read-only for us: no write permission for the owner (the read-only attribute on Windows)
// or none for this process.
bool isReadOnly(const std::string& path, const fs::file_status& st) {
    // A file whose owner-write bit is set can still be closed to this process, which is why the
    // platform is asked as well.
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
        return true;
    return !platform::writeAllowed(path);
}

// "\\" -> "/" many bytes at a time, without branches (runs for every entry the search reads).
void backslashesToSlashes(char* p, char* const e) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    typedef char Bytes16 __attribute__((vector_size(16)));
    for (; e - p >= 16; p += 16) {
        // Comparing vectors gives 0xFF in each matching byte and 0 elsewhere. Masked with 0x5C ^
        // 0x2F = 0x73 and XORed in, that turns 0x5C into 0x2F and leaves other bytes alone. memcpy
        // is used because p need not be aligned.
        Bytes16 v;
        std::memcpy(&v, p, 16);
        v ^= (v == '\\') & ('\\' ^ '/');
        std::memcpy(p, &v, 16);
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (; e - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // A backslash becomes a zero byte in t. For such a byte the next step gives ~(0x7F | 0 |
        // 0x7F) = 0x80. The sum of two 7-bit values is at most 0xFE, so no carry reaches the
        // neighbouring byte.
        const std::uint64_t t = w ^ (kOnes * '\\');
        // High bit set exactly in the bytes of t that are zero, i.e. the backslashes.
        const std::uint64_t hit = ~(((t & kLow7) + kLow7) | t | kLow7);
        // Shifting brings 0x80 down to 0x01, times 0xFF fills that byte, and the mask leaves 0x73
        // to flip exactly the backslashes.
        w ^= ((hit >> 7) * 0xFF) & (kOnes * ('\\' ^ '/'));
        std::memcpy(p, &w, 8);
    }
    // The last bytes, fewer than eight, one at a time.
    for (; p != e; ++p) {
        if (*p == '\\') {
            *p = '/';
        }
    }
}

}  // namespace

// ---- writing ---------------------------------------------------------------------------

std::string driveLetterOf(std::string_view root) {
    // "c:\x" gives "C:". An empty root gives just ":".
    std::string r;
    if (!root.empty())
        r += static_cast<char>(upperByte(root.front()));
    r += ':';
    return r;
}

std::string rootLineText(std::string_view folder) {
    std::string r(folder);
    // The separator is taken from the folder as given, before any slash is replaced. Trailing
    // separators are then stripped and one is put back, so "D:\a\\" and "D:\a" give the same line;
    // a folder made of separators alone ends up as a single one.
    const char sep = catalogueSeparator(folder);
    if (sep == '\\')
        std::replace(r.begin(), r.end(), '/', '\\');
    while (!r.empty() && r.back() == sep)
        r.pop_back();
    r += sep;
    return r;
}

std::string childRelativePath(std::string_view parentRelative, std::string_view name) {
    std::string r;
    r.reserve(parentRelative.size() + 1 + name.size());
    // A parent of empty text means the entry lies directly in the root and gets no leading
    // backslash. Relative paths are joined with a backslash on every platform; appendEntryPath
    // turns them to the root's separator later.
    if (!parentRelative.empty()) {
        r.append(parentRelative);
        r += '\\';
    }
#ifndef _WIN32
    // Outside Windows a name may itself contain a backslash, which in a relative path would read
    // as a folder boundary. Each one is replaced by the mark, so the stored name differs from the
    // one on disk.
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
    // A writer may be reused: an unfinished file and its buffered lines are dropped first, and the
    // sticky error is cleared so that lines are accepted again.
    abandon();
    error_.clear();
    target_ = targetPath;
    std::error_code ec;
    // Renaming over a symbolic link would replace the link itself. Writing to the resolved path
    // keeps the link and changes the file it points to; if it can't be resolved, the given path
    // stays the target.
    if (fs::is_symlink(toPath(targetPath), ec)) {
        const fs::path real = fs::canonical(toPath(targetPath), ec);
        if (!ec)
            target_ = fromPath(real);
    }
    const fs::file_status old = fs::status(toPath(target_), ec);
    const bool replacing = !ec && fs::exists(old);
    // Checked explicitly because replacing a file by rename may succeed even where the file itself
    // is read-only.
    if (replacing && isReadOnly(target_, old)) {
        if (error)
            *error = "\"" + targetPath + "\" ist schreibgeschützt.";
        return false;
    }
    // What a stopped, killed or crashed writer left here goes before a new one starts.
    const fs::path folder = toPath(target_).parent_path();
    const std::string extension = fromPath(toPath(target_).extension());
    // Without an extension there is nothing to recognise the leftovers by, so the sweep is
    // skipped. An empty parent path means the current directory.
    if (!extension.empty())
        removeStaleTemporaries(folder.empty() ? std::string(".") : fromPath(folder), extension);
    temp_ = temporaryNameBeside(target_);
    // The name is held before the file is created and let go only after the file is closed and
    // renamed or removed.
    held_ = std::make_unique<HeldTemporary>(temp_);
    chunk_ = std::max<std::size_t>(chunkBytes, 1);
    const platform::IoResult created = file_.createNew(temp_, {.locked = true});
    written_ = 0;
    if (!created.ok()) {
        if (error)
            *error = created.systemText;
        // Cleared because this writer created nothing; otherwise closeFile would remove whatever
        // bears that name.
        temp_.clear();
        held_.reset();
        return false;
    }
    // The new file takes the place of the old one, so it gets the old permissions. A failure here
    // is not treated as an error: ec is not looked at afterwards.
    if (replacing)
        fs::permissions(toPath(temp_), old.permissions(), fs::perm_options::replace, ec);
    return true;
}

// Keeps one value on one line. Every CR and every LF is replaced by its own mark, so "a\r\nb"
// becomes a, two marks, b.
void CatalogueWriter::appendClean(std::string_view value) {
    if (value.empty())
        return;
    // find_first_of scans byte by byte; two memchr passes keep the common case fast.
    if (!std::memchr(value.data(), '\n', value.size()) &&
        !std::memchr(value.data(), '\r', value.size())) {
        buf_.append(value);
        return;
    }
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
    // Without an open file the lines simply pile up in the buffer, which is how formatCatalogue
    // gets its text.
    if (file_.isOpen() && buf_.size() >= chunk_)
        flush();
}

void CatalogueWriter::put(std::string_view prefix, std::string_view value) {
    // After a write error further lines are dropped silently; callers may go on writing and learn
    // of the failure from commit.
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
void CatalogueWriter::copyLine(std::string_view line) {
    put({}, line);
}
// Unlike the line methods this one neither cleans the bytes nor ends the line, so the caller
// answers for the line breaks in them.
void CatalogueWriter::copyBytes(std::string_view bytes) {
    if (!error_.empty() || bytes.empty())
        return;
    if (file_.isOpen() && bytes.size() >= chunk_ / 2) {
        flush();  // a big block goes to the file as it is, behind what came before
        // The flush may have failed and closed the file, so it is asked again before the block is
        // written.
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
    // The buffer is emptied even when this write fails; by then error_ is set and the file is
    // given up.
    writeOut(buf_);
    buf_.clear();
}

void CatalogueWriter::writeOut(std::string_view bytes) {
    const platform::IoResult r = file_.writeAll(bytes.data(), bytes.size());
    if (!r.ok()) {
        error_ = r.systemText;
        // An empty error_ means "no error" to the other methods, so a failure without a system
        // text still needs some words.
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
    // A name left in temp_ means the file was not committed, so it is removed. The close comes
    // first because Windows may refuse to delete an open file.
    if (!temp_.empty()) {
        std::error_code ignored;
        fs::remove(toPath(temp_), ignored);
        temp_.clear();
    }
    held_.reset();
}

// The order matters: the bytes must be on disk before the rename makes them the catalogue, and the
// file must be closed for the rename on Windows. Any failure up to the rename removes the
// temporary file and leaves the old catalogue as it was.
bool CatalogueWriter::commit(std::string* error) {
    // Takes its text by value because it is called with error_ itself, which it then assigns.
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
    if (platform::IoResult r = file_.close(); !r.ok())
        return fail(r.systemText);
    if (platform::IoResult r = platform::replaceFile(temp_, target_); !r.ok())
        return fail(r.systemText);
    // The file now bears the target's name. Forgetting the old name keeps the destructor from
    // removing anything under it.
    temp_.clear();
    syncFolderOf(target_);
    held_.reset();
    return true;
}

void CatalogueWriter::abandon() {
    closeFile();
    buf_.clear();
}

std::string formatCatalogue(const CatalogueHeader& header,
                            const std::vector<CatalogueEntry>& entries) {
    // No file is opened, so nothing is flushed and text() holds the whole catalogue. Both header
    // options add a line only when set.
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

// ---- sort order ------------------------------------------------------------------------

int compareEntryNames(std::string_view a, std::string_view b) noexcept {
    // Compares in three steps: folded bytes, then length, then raw bytes. Folding to upper case
    // places '_' (0x5F) behind every letter: "aB" comes before "a_". The last step orders names
    // that differ only in case, "README" before "Readme", so 0 means identical bytes.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = upperByte(a[i]);
        const unsigned char y = upperByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Both names are empty here; their data pointers may be null, which memcmp must not be given.
    if (n == 0)
        return 0;
    const int raw = std::memcmp(a.data(), b.data(), n);
    return (raw > 0) - (raw < 0);
}

// ---- lines -----------------------------------------------------------------------------

LineReader::~LineReader() = default;

bool LineReader::openFile(const std::string& path, std::size_t chunkBytes) {
    (void)file_.close();
    buf_.reset();
    cap_ = 0;
    cur_ = end_ = nullptr;
    // Stays at the end until the buffer exists, so a reader that could not be opened yields no
    // lines.
    eof_ = true;
    failed_ = false;
    readSoFar_ = 0;

    if (!file_.openForReading(path).ok())
        return false;
    expected_ = file_.sizeWhenOpened();
    chunk_ = std::max<std::size_t>(chunkBytes, 1);
    // A small file fits in one buffer of its own size (+1 to see the end in one read).
    cap_ = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, expected_ + 1));
    try {
        buf_.reset(new char[cap_]);
    } catch (const std::bad_alloc&) {
        (void)file_.close();
        cap_ = 0;
        failed_ = true;
        return false;
    }
    cur_ = end_ = buf_.get();
    eof_ = false;
    return true;
}

// Moves the unread tail to the front of the buffer and reads more behind it. False means that
// nothing was added: end of file, read error or no memory. Views of earlier lines point into this
// buffer and are invalid afterwards.
bool LineReader::refill() {
    const auto keep = static_cast<std::size_t>(end_ - cur_);
    if (keep == cap_) {
        // One line fills the buffer: grow, but not beyond what the file can still hold.
        const std::uint64_t left = expected_ > readSoFar_ ? expected_ - readSoFar_ : 0;
        // Doubles, capped at what is left plus one byte to notice the end. A 14-byte file without
        // a line break and a chunk of 4 goes from 4 to 8 (10 left), then to 15 (6 left). With
        // nothing left by the size at opening, the file has grown meanwhile and one more chunk is
        // added.
        const std::uint64_t grown =
            left > 0 ? std::min<std::uint64_t>(std::uint64_t{cap_} * 2, cap_ + left + 1)
                     : std::uint64_t{cap_} + chunk_;
        try {
            std::unique_ptr<char[]> bigger(new char[static_cast<std::size_t>(grown)]);
            std::memcpy(bigger.get(), cur_, keep);
            buf_ = std::move(bigger);
            cap_ = static_cast<std::size_t>(grown);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            eof_ = true;
            (void)file_.close();
            return false;
        }
    } else if (keep > 0 && cur_ != buf_.get()) {
        // Old and new place may overlap, hence memmove.
        std::memmove(buf_.get(), cur_, keep);
    }
    cur_ = buf_.get();
    end_ = cur_ + keep;
    const platform::ReadResult r = file_.read(buf_.get() + keep, cap_ - keep);
    readSoFar_ += r.bytes;
    end_ += r.bytes;
    if (r.bytes == 0) {
        // Ending before the size seen at opening counts as a failure too, so a file cut short is
        // not taken for a complete one.
        if (!r.ok() || readSoFar_ < expected_)
            failed_ = true;
        eof_ = true;
        (void)file_.close();
        return false;
    }
    return true;
}

// Reads on until a line break is in the buffer and leaves the splitting to next(). What remains at
// the end of the file without a break is the last line, given once and without a trailing CR.
bool LineReader::nextSlow(std::string_view& line) {
    while (file_.isOpen() && !eof_) {
        if (!refill())
            break;
        if (cur_ != end_ && std::memchr(cur_, '\n', static_cast<std::size_t>(end_ - cur_))) {
            return next(line);
        }
    }
    if (cur_ == end_)
        return false;
    const char* b = cur_;
    const char* e = end_;
    cur_ = end_;
    if (e[-1] == '\r')
        --e;
    line = std::string_view(b, static_cast<std::size_t>(e - b));
    return true;
}

// ---- joined paths ----------------------------------------------------------------------

std::string withRootSeparator(std::string_view root) {
    std::string r(root);
    // Either kind of separator is accepted as the ending. An empty root becomes a lone separator,
    // whereas appendEntryPath adds none for it.
    if (r.empty() || !isSeparator(r.back()))
        r += catalogueSeparator(root);
    return r;
}

void appendEntryPath(std::string& out, std::string_view root, std::string_view relativePath) {
    const char sep = catalogueSeparator(root);
    out.append(root);
    if (!root.empty() && !isSeparator(root.back()))
        out += sep;
    if (sep == '\\') {
        out.append(relativePath);
        return;
    }
    // Only the part just appended is converted; the root and whatever the caller already had in
    // out keep their backslashes.
    const std::size_t start = out.size();
    out.append(relativePath);
    backslashesToSlashes(out.data() + start, out.data() + out.size());
}

std::string entryPath(std::string_view root, std::string_view relativePath) {
    std::string r;
    appendEntryPath(r, root, relativePath);
    return r;
}

std::size_t entryDepth(std::string_view relativePath) noexcept {
    // Counts the folders above the entry: "a\b\c" gives 2, an entry directly in the root 0.
    return static_cast<std::size_t>(std::count(relativePath.begin(), relativePath.end(), '\\'));
}

std::string_view lastPathComponent(std::string_view path) noexcept {
    // The colon counts as a boundary too, so "C:" gives an empty name, as does a path ending in a
    // separator.
    const std::size_t k = path.find_last_of("\\/:");
    return k == std::string_view::npos ? path : path.substr(k + 1);
}

// ---- search worker ---------------------------------------------------------------------

ClassifiedLine classifyForSearch(std::string_view line) noexcept {
    // The length check covers the access to line[2] below. Tags are matched in exact case, and
    // comment lines fall through to the default result because the search has no use for them.
    if (line.size() < 3 || line[0] != '[')
        return {};
    if (line.starts_with("[Drive]"))
        return {LineKind::Drive, trimView(from(line, 8))};
    // The value starts behind the blank that follows the tag. classifyForBrowserTree starts one
    // byte earlier, so for "[Root]X" it gives "X" and this function an empty value.
    if (line.starts_with("[Root]"))
        return {LineKind::Root, trimView(from(line, 7))};
    if (line[2] != ']')
        return {};
    if (line[1] == 'V')
        return {LineKind::Folder, trimView(from(line, 4))};
    if (line[1] == 'D')
        return {LineKind::File, trimView(from(line, 4))};
    return {};
}

bool CatalogueSearchReader::next() {
    std::string_view line;
    if (!lines_.next(line)) {
        kind_ = LineKind::Other;
        value_ = {};
        return false;
    }
    const ClassifiedLine c = classifyForSearch(line);
    kind_ = c.kind;
    value_ = c.value;
    if (kind_ == LineKind::Drive) {
        // Drive and root are copied because they apply to the entries after them, long after their
        // own line has left the buffer.
        drive_.assign(value_);
    } else if (kind_ == LineKind::Root) {
        root_ = withRootSeparator(value_);
    }
    return true;
}

const std::string& CatalogueSearchReader::absolutePath() {
    // The string is reused from call to call, so the returned reference shows the path of the
    // latest call. Lines other than folders and files give an empty path; folders end in a
    // separator.
    path_.clear();
    if (kind_ != LineKind::Folder && kind_ != LineKind::File)
        return path_;
    appendEntryPath(path_, root_, value_);
    if (kind_ == LineKind::Folder)
        path_ += catalogueSeparator(root_);
    return path_;
}

// ---- catalogue browser -----------------------------------------------------------------

ClassifiedLine classifyForBrowserTree(std::string_view line) noexcept {
    if (line.size() < 3 || line[0] != '[')
        return {};
    if (line.starts_with("[Drive]"))
        return {LineKind::Drive, trimView(from(line, 8))};
    if (line.starts_with("[Root]"))
        return {LineKind::Root, trimView(from(line, 6))};
    if (line[2] != ']')
        return {};
    // Comments are recognised here, unlike in the search, and their text begins right behind the
    // bracket, so "[K]x" gives "x".
    if (line[1] == 'K')
        return {LineKind::Comment, trimView(from(line, 3))};
    if (line[1] == 'V')
        return {LineKind::Folder, trimView(from(line, 4))};
    if (line[1] == 'D')
        return {LineKind::File, trimView(from(line, 4))};
    return {};
}

BrowserOpenTarget findBrowserOpenTarget(LineReader& lines, std::string_view nodeText) {
    BrowserOpenTarget t;
    bool rootSeen = false;
    bool entrySeen = false;
    std::string_view line;
    // Reads until both the root and the entry are known, in whichever order they come. The root
    // tag is accepted in any letter case, the entry tags are not.
    while (!(rootSeen && entrySeen) && lines.next(line)) {
        if (!rootSeen && line.size() >= 6 && equalsIgnoreAsciiCase(line.substr(0, 6), "[ROOT]")) {
            rootSeen = true;
            t.root = trim(from(line, 6));
        }
        if (entrySeen)
            continue;
        const bool folder = line.starts_with("[V]");
        if (!folder && !line.starts_with("[D]"))
            continue;
        const std::string_view rel = trimView(from(line, 4));
        // Only the last component is compared, so of several entries with the same name in
        // different folders the first in the file wins.
        if (lastPathComponent(rel) != nodeText)
            continue;
        entrySeen = true;
        t.kind = folder ? LineKind::Folder : LineKind::File;
        t.relativePath.assign(rel);
    }
    return t;
}

// ---- comment dialog --------------------------------------------------------------------

std::optional<std::string> readDialogComment(LineReader& lines) {
    std::string_view line;
    while (lines.next(line)) {
        // The first comment line counts, and its text is returned untrimmed. "[K] " with nothing
        // behind it gives an empty string, which differs from no comment at all.
        if (line.starts_with("[K] "))
            return std::string(line.substr(4));
    }
    return std::nullopt;
}

namespace {

// Copies a catalogue chunk by chunk with its first comment line replaced. The bytes of every
// other line pass unchanged; only a line break that is a bare LF becomes CR LF, and a last
// line without one gets it.
class CommentRewrite {
public:
    CommentRewrite(CatalogueWriter& out, std::string_view comment) : out_(out), comment_(comment) {}

    // Expects at least one byte, since it takes data.back(). The state between calls lets a line,
    // the tag or a CR LF pair be split across chunks at any place.
    void feed(std::string_view data) {
        constexpr std::string_view kPrefix = "[K] ";
        empty_ = false;
        lastByte_ = data.back();
        if (!pending_.empty()) {
            pending_.append(data);
            data = pending_;
        }
        // Collected apart from pending_, because data may be a view of pending_ until the final
        // copy is done.
        std::string carry;
        std::size_t pos = 0;
        std::size_t seg = 0;  // data[seg, pos) is still to be written
        while (pos < data.size()) {
            if (skipping_) {
                const void* lf = std::memchr(data.data() + pos, '\n', data.size() - pos);
                if (!lf) {
                    // The old comment goes on into the next chunk; moving seg to the end keeps
                    // this part from being copied.
                    pos = seg = data.size();
                    break;
                }
                pos = seg =
                    static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) + 1;
                out_.commentLine(comment_);
                skipping_ = false;
                replaced_ = true;
                lineStart_ = true;
                continue;
            }
            if (lineStart_ && !replaced_) {
                const std::string_view head = data.substr(pos, kPrefix.size());
                // A chunk ending in "[K" can't be judged yet. Those two bytes wait in carry, and
                // with a next chunk of "] old" the line is seen as "[K] old".
                if (head.size() < kPrefix.size() && kPrefix.starts_with(head)) {
                    carry.assign(data.substr(pos));
                    break;
                }
                if (head == kPrefix) {
                    out_.copyBytes(data.substr(seg, pos - seg));
                    seg = pos;
                    // pos stays at the tag; the next round of the loop searches for the end of
                    // this line.
                    skipping_ = true;
                    continue;
                }
            }
            const void* lf = std::memchr(data.data() + pos, '\n', data.size() - pos);
            if (!lf) {
                pos = data.size();
                lineStart_ = false;
                break;
            }
            const auto q = static_cast<std::size_t>(static_cast<const char*>(lf) - data.data());
            // For an LF in the first byte the CR may have been the last byte of the previous
            // chunk, so the remembered flag decides.
            if (!(q > 0 ? data[q - 1] == '\r' : lastWasCr_)) {
                out_.copyBytes(data.substr(seg, q - seg));
                out_.copyBytes(kCrLf);
                seg = q + 1;
            }
            pos = q + 1;
            lineStart_ = true;
        }
        const std::size_t end = carry.empty() ? data.size() : pos;
        out_.copyBytes(data.substr(seg, end - seg));
        lastWasCr_ = end > 0 && data[end - 1] == '\r';
        pending_.swap(carry);
    }

    void finish() {
        // The old comment was the last line and had no line break, so feed never came to write the
        // new one.
        if (skipping_) {
            out_.commentLine(comment_);
            replaced_ = true;
        } else {
            out_.copyBytes(pending_);
            // An empty file gets no line break, so its only line will be the comment. A file
            // holding just "x" becomes "x", CR LF and the comment line.
            if (!empty_ && lastByte_ != '\n')
                out_.copyBytes(kCrLf);
        }
        if (!replaced_)
            out_.commentLine(comment_);
    }

private:
    CatalogueWriter& out_;
    std::string_view comment_;
    std::string pending_;  // a line start too short to judge, put before the next chunk
    bool lineStart_ = true;
    bool skipping_ = false;  // inside the comment line being replaced
    bool replaced_ = false;
    bool lastWasCr_ = false;
    bool empty_ = true;
    char lastByte_ = '\n';
};

}  // namespace

bool writeDialogComment(const std::string& path, std::string_view comment, std::string* error) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const std::string unreadable = "\"" + path + "\" kann nicht gelesen werden.";
    platform::File in;
    if (!in.openForReading(path).ok()) {
        if (error)
            *error = unreadable;
        return false;
    }
    CatalogueWriter out;
    // Goes to a temporary file, so the catalogue can be read while its successor is written. Each
    // return before commit leaves the old file in place, as the writer's destructor drops the
    // temporary one.
    if (!out.openFile(path, error))
        return false;

    CommentRewrite rewrite(out, comment);
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (;;) {
        const platform::ReadResult r = in.read(chunk.get(), kChunk);
        if (!r.ok()) {
            out.abandon();
            if (error)
                *error = unreadable;
            return false;
        }
        if (r.bytes == 0)
            break;
        rewrite.feed(std::string_view(chunk.get(), r.bytes));
    }
    rewrite.finish();
    // Windows cannot rename over a file that is still open.
    (void)in.close();
    return out.commit(error);
}

// ---- refresh ---------------------------------------------------------------------------

RefreshHeader readRefreshHeader(LineReader& lines) {
    RefreshHeader h;
    std::string_view line;
    // Reads to the end of the catalogue: a later drive or root line overrides an earlier one,
    // while the first comment stays.
    while (lines.next(line)) {
        if (line.starts_with("[Drive] ")) {
            const std::string_view text = trimView(line.substr(7));
            // For "[Drive] C: Data" the text is "C: Data": two characters of letter, a blank, and
            // the label from position 3. Shorter text gives an empty label.
            h.driveLetter.assign(text.substr(0, 2));
            h.driveLabel.assign(trimView(from(text, 3)));
        } else if (line.starts_with("[Root] ")) {
            h.root.assign(trimView(line.substr(7)));
        } else if (!h.comment && line.starts_with("[K] ")) {
            h.comment.emplace(line.substr(4));
        }
    }
    return h;
}

}  // namespace sorvinex
