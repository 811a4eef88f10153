#include "core/catalogue/catalogue_format.h"

#include "core/util/text.h"

namespace sorvinex {

namespace {

// The line from byte `offset` (0-based) on; empty when the line is shorter.
std::string_view from(std::string_view line, std::size_t offset) noexcept {
    // substr throws when the offset lies beyond the end, which would terminate the program in the
    // noexcept callers.
    return offset < line.size() ? line.substr(offset) : std::string_view{};
}

}  // namespace

// ---- search worker ---------------------------------------------------------------------

ClassifiedLine classifyForSearch(std::string_view line) noexcept {
    // Three characters are the least a tag such as "[V]" needs; the check also covers the access
    // to line[2] below.
    if (line.size() < 3 || line[0] != '[')
        return {};
    // The tag has seven characters and the offset is 8, so the character after the tag is skipped
    // unseen: "[Drive] E: FOTOS" gives "E: FOTOS".
    if (line.starts_with("[Drive]"))
        return {LineKind::Drive, trimView(from(line, 8))};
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

// Drive and root stay in force until another such line replaces them, so a root line must be read
// before the entries whose absolute path is wanted.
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
        drive_.assign(value_);
    } else if (kind_ == LineKind::Root) {
        root_ = withRootSeparator(value_);
    }
    return true;
}

// Returns the reused member path_, so the next call overwrites the text. It is empty unless the
// current line is a folder or a file, and a folder's path ends in the root's separator.
const std::string& CatalogueSearchReader::absolutePath() {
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
    // Root and comment values begin right behind the bracket here: "[Root]E:\X" gives "E:\X",
    // while the search rule would drop the "E".
    if (line.starts_with("[Root]"))
        return {LineKind::Root, trimView(from(line, 6))};
    if (line[2] != ']')
        return {};
    if (line[1] == 'K')
        return {LineKind::Comment, trimView(from(line, 3))};
    if (line[1] == 'V')
        return {LineKind::Folder, trimView(from(line, 4))};
    if (line[1] == 'D')
        return {LineKind::File, trimView(from(line, 4))};
    return {};
}

std::string_view browserFolderName(std::string_view part) noexcept {
    // Without the cast, bytes of multi-byte characters could be negative where char is signed and
    // would be trimmed as blanks.
    while (!part.empty() && static_cast<unsigned char>(part.back()) <= 0x20)
        part.remove_suffix(1);
    return lastPathComponent(part);
}

bool browserPathNames(std::string_view relativePath, const BrowserEntry& entry) {
    if (entry.names.empty())
        return false;
    std::string_view rest = relativePath;
    // Names and path are compared from the end upwards. For "A\B\C", the names B, C match only if
    // the entry is not complete, since "A" is left over; A, B, C match either way; a fourth name
    // above them fails because the path runs out first.
    for (std::size_t k = entry.names.size(); k-- > 0;) {
        const std::size_t cut = rest.rfind('\\');
        const std::string_view part = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
        // The last part is the whole path's end, trimmed already.
        if ((k + 1 == entry.names.size() ? lastPathComponent(part) : browserFolderName(part)) !=
            entry.names[k])
            return false;
        if (cut == std::string_view::npos)
            return k == 0;
        rest = rest.substr(0, cut);
    }
    // Parts are left above the names: only a path whose top is unknown may have them.
    return !entry.complete;
}

BrowserOpenTarget findBrowserOpenTarget(LineReader& lines, const BrowserEntry& entry) {
    BrowserOpenTarget t;
    const std::string_view prefix = entry.folder ? "[V]" : "[D]";
    bool rootSeen = false;
    bool found = false;
    // A naming line found at or after the entry's own line settles it; the root may
    // still come later.
    bool settled = entry.names.empty();
    std::string_view line;
    for (std::uint64_t i = 0; !(rootSeen && settled) && lines.next(line); ++i) {
        // The tag's case is ignored here, and only the first root line counts.
        if (!rootSeen && line.size() >= 6 && equalsIgnoreAsciiCase(line.substr(0, 6), "[ROOT]")) {
            rootSeen = true;
            t.root = trim(from(line, 6));
        }
        if (!settled && line.starts_with(prefix)) {
            const std::string_view rel = trimView(from(line, 4));
            if ((!found || i == entry.line) && browserPathNames(rel, entry)) {
                t.relativePath.assign(rel);
                found = true;
            }
        }
        // Without a known line number the first match settles the search. Otherwise it goes on to
        // at least entry.line, and past it while nothing has matched.
        settled = settled || (found && (entry.line == BrowserEntry::kNoLine || i >= entry.line));
    }
    if (found)
        t.kind = entry.folder ? LineKind::Folder : LineKind::File;
    return t;
}

// ---- comment dialog --------------------------------------------------------------------

std::optional<std::string> readDialogComment(LineReader& lines) {
    std::string_view line;
    while (lines.next(line)) {
        // The blank is part of the tag here and the text stays untrimmed. "[K] " alone gives an
        // empty comment, which differs from no comment at all.
        if (line.starts_with("[K] "))
            return std::string(line.substr(4));
    }
    return std::nullopt;
}

// ---- refresh ---------------------------------------------------------------------------

namespace {

RefreshHeader readHeaderLines(LineReader& lines, bool headerOnly) {
    RefreshHeader h;
    std::string_view line;
    while (lines.next(line)) {
        if (headerOnly && (line.starts_with("[V]") || line.starts_with("[D]")))
            break;
        if (line.starts_with("[Drive] ")) {
            const std::string_view text = trimView(line.substr(7));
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

}  // namespace

RefreshHeader readRefreshHeader(LineReader& lines) {
    return readHeaderLines(lines, false);
}

std::optional<RefreshHeader> readCatalogueHeader(const std::string& path) {
    // The header is a few short lines: a small buffer, grown only for a long comment.
    constexpr std::size_t kHeaderChunkBytes = std::size_t{16} << 10;
    LineReader lines;
    if (!lines.openFile(path, kHeaderChunkBytes, kMaxHeaderBytes))
        return std::nullopt;
    return readHeaderLines(lines, true);
}

}  // namespace sorvinex
