#pragma once
// Catalogue files: one UTF-8 text file (no byte-order mark) per read-in folder.
//
//   [Drive] E: FOTOS_2019         drive letter, blank, volume label (may be empty)
//   [Root] E:\Urlaub\             the read-in folder with one trailing separator
//   [K] Sommer, unsortiert        optional comment; may also stand after the entries
//                                 optional empty line after the header
//   [D] Anreise.jpg               file, path relative to the root
//   [V] Tag1                      folder
//   [V] Tag1\Abend                relative paths always use "\"
//   [D] Tag1\Abend\Essen.jpg
//
// With sizes and dates stored, an "[I] <bytes> <time>" line follows every entry line and
// one "[Medium] key=value ..." line the entries (medium_line.h); catalogue_format.md
// describes the whole format.
//
// Every line ends in CR LF; readers also take LF alone. Entries come in depth-first
// pre-order, siblings sorted by name. On POSIX the root is the absolute path ending in "/"
// (drive letter "/:"); relative paths keep "\" and are shown with "/" under such a root,
// so catalogues made on Windows stay readable everywhere.
//
// Each program part that reads catalogues has its own, slightly different reading rules
// (which prefixes it knows, from which byte a value starts, whether it trims); they are
// all here, one function or class per reader. Offsets are bytes; the prefixes are ASCII.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/atomic_file.h"
#include "platform/file_io.h"

namespace sorvinex {

struct EntryDetails;
struct MediumInfo;

// ---- line kinds ----------------------------------------------------------------------

enum class LineKind : std::uint8_t { Other, Drive, Root, Comment, Folder, File };

// ---- writing -------------------------------------------------------------------------

// A CR or LF byte inside a written value (name, label, root, comment) is stored as U+FFFD:
// a value can then never split its line or add one. Not a blank, because readers trim
// blanks and a blank would silently merge into the name; U+FFFD stays visible.
inline constexpr std::string_view kUnstorableByteMark = "\xEF\xBF\xBD";

// The first character of the root, upper-cased when it is a-z, followed by ":"
// ("e:\x" -> "E:", "/home" -> "/:"). An empty root gives ":".
std::string driveLetterOf(std::string_view root);

// The value of the root line for an absolute folder: a path starting with "/" keeps its
// form and ends in exactly one "/"; any other (a Windows path) gets "\" for "/" and ends
// in exactly one "\" ("E:\Urlaub" -> "E:\Urlaub\", "E:" -> "E:\", "/home/u//" -> "/home/u/").
std::string rootLineText(std::string_view folder);

// Relative path of `name` in the folder `parentRelative` ("" at the root): joined with "\".
// A "\" inside a POSIX name would read back as a separator, so it is stored as U+FFFD.
std::string childRelativePath(std::string_view parentRelative, std::string_view name);

// Formats catalogue lines, CR LF after each. Either collects everything in memory
// (default), or streams into a temporary file beside the target in big chunks and puts
// it in place only on commit(), so a stopped or failed walk never leaves a cut-short file.
class CatalogueWriter {
public:
    static constexpr std::size_t kDefaultChunkBytes = std::size_t{1} << 20;

    CatalogueWriter() = default;
    ~CatalogueWriter();  // abandons an uncommitted file
    CatalogueWriter(const CatalogueWriter&) = delete;
    CatalogueWriter& operator=(const CatalogueWriter&) = delete;

    // Switches to file mode; false (with the reason) when the temporary file cannot be made.
    // An existing target that is read-only is refused, since the rename would replace it
    // all the same; otherwise the new file gets the target's permissions. A target that is
    // a link is replaced where the link leads, so the link stays.
    bool openFile(const std::string& targetPath, std::string* error = nullptr,
                  std::size_t chunkBytes = kDefaultChunkBytes);

    void driveLine(std::string_view letter, std::string_view label);  // "[Drive] E: label"
    void rootLine(std::string_view root);                             // "[Root] " + root
    void commentLine(std::string_view comment);                       // "[K] " + comment
    void emptyLine();
    void folderLine(std::string_view relativePath);  // "[V] " + path
    void fileLine(std::string_view relativePath);    // "[D] " + path
    // "[I] <bytes> <time>" after an entry line ("-" for an unknown value).
    void infoLine(const EntryDetails& details);
    // "[Medium] key=value ..." after the entries.
    void mediumLine(const MediumInfo& info);
    // A line taken from an existing catalogue, written back as it is.
    void copyLine(std::string_view line);
    // Bytes of an existing catalogue, line breaks included, copied unchanged.
    void copyBytes(std::string_view bytes);

    // Memory mode: all bytes so far. File mode: the bytes not yet handed to the file.
    const std::string& text() const { return buf_; }
    // False once a write to the file has failed (later lines are then dropped).
    bool ok() const { return error_.empty(); }

    // File mode: writes the rest, syncs and renames over the target. On failure the
    // target is untouched, the temporary file removed and `error` holds the reason.
    bool commit(std::string* error = nullptr);
    // File mode: removes the temporary file; the target stays as it was.
    void abandon();

private:
    void put(std::string_view prefix, std::string_view value);
    void appendClean(std::string_view value);
    void endLine();
    void flush();
    void writeOut(std::string_view bytes);
    void closeFile();

    std::string buf_;
    std::string target_;
    std::string temp_;
    std::string error_;
    std::size_t chunk_ = kDefaultChunkBytes;
    platform::File file_;
    std::uint64_t written_ = 0;            // bytes handed to the file so far
    std::unique_ptr<HeldTemporary> held_;  // the temporary file, while it is ours
};

// Whole catalogues at once (tests, small tools).
struct CatalogueHeader {
    std::string driveLetter;
    std::string driveLabel;
    std::string root;
    std::optional<std::string> comment;
    bool emptyLineAfterHeader = true;  // the read-in window writes it, the refresh does not
};
struct CatalogueEntry {
    bool folder = false;
    std::string relativePath;
};
std::string formatCatalogue(const CatalogueHeader& header,
                            const std::vector<CatalogueEntry>& entries);

// ---- sort order ----------------------------------------------------------------------

// Order of sibling names in a fresh read-in: bytes compared after mapping a-z to A-Z, the
// smaller byte first, a name before every longer name it begins. Names equal under that
// mapping are ordered by their raw bytes, so upper case comes first ("MUSIK" < "Musik" <
// "musik") and the order is repeatable. 0 only for identical names.
int compareEntryNames(std::string_view a, std::string_view b) noexcept;
inline bool entryNameLess(std::string_view a, std::string_view b) noexcept {
    return compareEntryNames(a, b) < 0;
}

// ---- lines ---------------------------------------------------------------------------

// Lines of a byte view or of a file. A line is the text before LF, without one CR that
// stands right before the LF; a last line needs no line break. A lone CR is not a line
// break. Lines are views into the reader's buffer, valid until the next call of next().
// A file is read in chunks; a line longer than a chunk grows the buffer, but never beyond
// the file's size plus one chunk.
class LineReader {
public:
    static constexpr std::size_t kDefaultChunkBytes = std::size_t{256} << 10;

    LineReader() = default;  // no lines
    explicit LineReader(std::string_view bytes) noexcept
        : cur_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads `path` from now on; false when it cannot be opened (then no lines).
    bool openFile(const std::string& path, std::size_t chunkBytes = kDefaultChunkBytes);

    bool next(std::string_view& line) {
        if (cur_ != end_) {
            const void* lf = std::memchr(cur_, '\n', static_cast<std::size_t>(end_ - cur_));
            if (lf) {
                const char* e = static_cast<const char*>(lf);
                const char* b = cur_;
                cur_ = e + 1;
                if (e != b && e[-1] == '\r')
                    --e;
                line = std::string_view(b, static_cast<std::size_t>(e - b));
                return true;
            }
        }
        return nextSlow(line);
    }

    // True when the file could not be read to its end.
    bool failed() const { return failed_; }
    // Size of the file buffer (0 for a byte view).
    std::size_t bufferCapacity() const { return cap_; }

private:
    bool nextSlow(std::string_view& line);
    bool refill();

    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_ = 0;
    std::size_t chunk_ = kDefaultChunkBytes;
    platform::File file_;
    std::uint64_t expected_ = 0;  // file size when opened
    std::uint64_t readSoFar_ = 0;
    bool eof_ = true;
    bool failed_ = false;
};

// ---- joined paths --------------------------------------------------------------------

// The separator of a catalogue's paths: "/" for a root starting with "/", else "\".
inline char catalogueSeparator(std::string_view root) {
    return !root.empty() && root.front() == '/' ? '/' : '\\';
}
// A root with a trailing separator added when it ends in neither "\" nor "/" (an empty
// root becomes "\").
std::string withRootSeparator(std::string_view root);
// out := root + relative path. The root gets a trailing separator when it has none (an
// empty root leaves the path relative); under a "/" root the path's "\" become "/".
void appendEntryPath(std::string& out, std::string_view root, std::string_view relativePath);
std::string entryPath(std::string_view root, std::string_view relativePath);
// The same written to `out`, which has room for entryPathSize() bytes; returns its end.
std::size_t entryPathSize(std::string_view root, std::string_view relativePath) noexcept;
char* writeEntryPath(char* out, std::string_view root, std::string_view relativePath) noexcept;

// Number of "\" in a relative path: 0 for an entry directly below the root.
std::size_t entryDepth(std::string_view relativePath) noexcept;
// The text after the last "\", "/" or ":".
std::string_view lastPathComponent(std::string_view path) noexcept;

// ---- search worker -------------------------------------------------------------------

// A line as the search sees it: "[Drive]", "[Root]", "[V]", "[D]" (exact case). Value:
// drive text from byte 9, root from byte 8, entry path from byte 5, each trimmed.
struct ClassifiedLine {
    LineKind kind = LineKind::Other;
    std::string_view value;
};
ClassifiedLine classifyForSearch(std::string_view line) noexcept;

// Walks a catalogue for the search, keeping its drive text and root.
class CatalogueSearchReader {
public:
    explicit CatalogueSearchReader(LineReader& lines) : lines_(lines) {}

    // The next line; false at the end. Comment, empty and unknown lines come as Other.
    bool next();
    LineKind kind() const { return kind_; }
    // Drive text of the last drive line so far ("" before one).
    const std::string& drive() const { return drive_; }
    // Root of the last root line so far, ending in a separator ("" before one).
    const std::string& root() const { return root_; }
    // Folder and file lines: the relative path.
    std::string_view relativePath() const { return value_; }
    // Folder and file lines: root + relative path; a folder's ends in a separator.
    const std::string& absolutePath();

private:
    LineReader& lines_;
    LineKind kind_ = LineKind::Other;
    std::string_view value_;
    std::string drive_;
    std::string root_;
    std::string path_;
};

// ---- catalogue browser ---------------------------------------------------------------

// A line as the browser's tree sees it: "[Drive]", "[Root]", "[K]", "[V]", "[D]" (exact
// case). Value: drive text from byte 9, root from byte 7, comment from byte 4, entry path
// from byte 5, each trimmed.
ClassifiedLine classifyForBrowserTree(std::string_view line) noexcept;

// A folder or file node of the browser's tree, as a double-click looks it up: the names of
// its folders from the top and its own name last, as the tree shows them.
struct BrowserEntry {
    static constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;
    std::vector<std::string_view> names;
    // The names start at the catalogue's top; false when a malformed catalogue left the
    // node's upper folders unknown (then the names are the end of the path).
    bool complete = true;
    bool folder = false;
    // The 0-based line the node came from: while it still names the entry it is taken, so
    // an unchanged catalogue opens exactly that line.
    std::uint32_t line = kNoLine;
};

// The name a folder node shows for one "\"-separated part of a path below it: the part
// after its last "/" or ":". Its folder line was trimmed as a whole, so the blanks at the
// part's end, which the paths below still carry, are not in the name.
std::string_view browserFolderName(std::string_view part) noexcept;

// Whether the relative path of a "[V]"/"[D]" line (from byte 5, trimmed) names `entry`:
// its last part (after its last "/" or ":") is the entry's name, each part above it the
// browserFolderName of the folder at that level.
bool browserPathNames(std::string_view relativePath, const BrowserEntry& entry);

// What a double-click in the browser opens.
struct BrowserOpenTarget {
    // From the first line starting with "[ROOT]" in any letter case, from byte 7, trimmed;
    // empty when there is none.
    std::string root;
    // Folder or File for the line of the entry's kind whose path names it (the entry's own
    // line first); Other when none does, or for an entry without names.
    LineKind kind = LineKind::Other;
    std::string relativePath;
    std::string fullPath() const { return entryPath(withRootSeparator(root), relativePath); }
};
BrowserOpenTarget findBrowserOpenTarget(LineReader& lines, const BrowserEntry& entry);

// ---- comment dialog ------------------------------------------------------------------

// The text after "[K] " of the first line starting with it (exact case), not trimmed;
// nullopt when there is none. "[K] " alone is a present, empty comment.
std::optional<std::string> readDialogComment(LineReader& lines);

// Rewrites the catalogue with "[K] " + comment in place of its first comment line, or
// appended after the last line; every other byte of the file stays as it was.
bool writeDialogComment(const std::string& path, std::string_view comment,
                        std::string* error = nullptr);

// ---- refresh -------------------------------------------------------------------------

struct RefreshHeader {
    std::string driveLetter;             // first two bytes of the drive text
    std::string driveLabel;              // drive text from byte 4, trimmed
    std::string root;                    // "[Root] " line from byte 8, trimmed
    std::optional<std::string> comment;  // first "[K] " line, after the prefix
};
// Drive and root: the last "[Drive] " / "[Root] " line (with the blank, exact case) wins.
RefreshHeader readRefreshHeader(LineReader& lines);

}  // namespace sorvinex
