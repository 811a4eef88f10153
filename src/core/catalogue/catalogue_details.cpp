/*
 * Streams a catalogue line by line, once to total its entries and once to report search hits. Both
 * passes rest on the same one-line delay: what an entry line found is settled only when the next
 * line shows whether details follow it. State such as the current drive and root carries forward,
 * so lines must be taken in file order.
 */
#include "core/catalogue/catalogue_details.h"

#include "core/catalogue/catalogue_format.h"
#include "core/search/hit_list.h"

namespace sorvinex {

std::optional<CatalogueSummary> summarizeCatalogue(const std::string& path) {
    LineReader lines;
    if (!lines.openFile(path))
        return std::nullopt;
    CatalogueSummary s;
    std::uint64_t bytes = 0;
    bool sizesKnown = true;
    bool fileBefore = false;  // the line before was a file line
    bool anyInfo = false;
    std::string_view line;
    while (lines.next(line)) {
        // This must run before fileBefore is overwritten below. Folder lines never set the flag,
        // so details after a folder do not enter the sum.
        if (fileBefore) {
            const std::optional<EntryDetails> info = parseInfoLine(line);
            if (info && info->bytes)
                bytes += *info->bytes;
            else
                sizesKnown = false;
            anyInfo = anyInfo || info.has_value();
        }
        // The line after a file is classified as well, because without details it may itself be
        // the next entry.
        const LineKind kind = classifyForSearch(line).kind;
        fileBefore = kind == LineKind::File;
        if (kind == LineKind::File || kind == LineKind::Folder) {
            ++s.entries;
            s.files += fileBefore ? 1 : 0;
        }
    }
    // A file on the last line has no line after it to give a size.
    if (fileBefore)
        sizesKnown = false;
    if (lines.failed())
        return std::nullopt;
    // Files of 100 and 50 bytes give 150; a third without a size leaves the sum empty while files
    // is 3. A catalogue without files gives 0, not unknown.
    if (sizesKnown && (anyInfo || s.files == 0))
        s.bytes = bytes;
    s.medium = readMediumInfo(path);
    return s;
}

bool searchCatalogueWithDetails(const std::string& path, const SearchQuery& query,
                                const SearchControl& control, const DetailedHit& hit) {
    LineReader lines;
    if (!lines.openFile(path))
        return false;
    // The search's own rules, line by line (the search itself does not look at "[I] "
    // lines): a hit waits for the line after it.
    HitList pending;
    // At most one hit waits at a time, since each new line flushes before it can add another;
    // hence only index 0 is read.
    const auto flush = [&](const EntryDetails& details) {
        if (!pending.empty())
            hit(pending[0], details);
        pending.clear();
    };
    std::string drive, root, text;
    std::string_view line;
    while (lines.next(line)) {
        if (!pending.empty()) {
            const std::optional<EntryDetails> info = parseInfoLine(line);
            flush(info.value_or(EntryDetails{}));
        }
        // Checked after the flush, so a hit already found still goes out with its details.
        // Cancelling returns true, as a complete search does.
        if (control.cancelled())
            return true;
        const ClassifiedLine c = classifyForSearch(line);
        switch (c.kind) {
            case LineKind::Drive:
                drive = c.value;
                break;
            case LineKind::Root:
                root = withRootSeparator(c.value);
                break;
            case LineKind::Folder:
                if (control.folderOption()) {
                    text.clear();
                    appendEntryPath(text, root, c.value);
                    text += catalogueSeparator(root);
                    if (query.folderMatches(text))
                        pending.appendResult(drive, text);
                }
                break;
            case LineKind::File:
                text.clear();
                appendEntryPath(text, root, c.value);
                // Without the folder option, the bare file name is both matched and reported.
                if (!control.folderOption())
                    text = std::string(fileNamePart(text));
                if (query.fileMatches(text))
                    pending.appendResult(drive, text);
                break;
            default:
                break;
        }
    }
    // A hit on the last line is reported with unknown details.
    flush(EntryDetails{});
    return !lines.failed();
}

}  // namespace sorvinex
