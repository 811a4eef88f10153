#include "core/catalogue/catalogue_format.h"

#include "core/util/text.h"

namespace sorvinex {

namespace {

// The line from byte `offset` (0-based) on; empty when the line is shorter.
std::string_view from(std::string_view line, std::size_t offset) noexcept {
    return offset < line.size() ? line.substr(offset) : std::string_view{};
}

}  // namespace

// ---- search worker ---------------------------------------------------------------------

ClassifiedLine classifyForSearch(std::string_view line) noexcept {
    if (line.size() < 3 || line[0] != '[')
        return {};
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

BrowserOpenTarget findBrowserOpenTarget(LineReader& lines, std::string_view nodeText) {
    BrowserOpenTarget t;
    bool rootSeen = false;
    bool entrySeen = false;
    std::string_view line;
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
        if (line.starts_with("[K] "))
            return std::string(line.substr(4));
    }
    return std::nullopt;
}

// ---- refresh ---------------------------------------------------------------------------

RefreshHeader readRefreshHeader(LineReader& lines) {
    RefreshHeader h;
    std::string_view line;
    while (lines.next(line)) {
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

}  // namespace sorvinex
