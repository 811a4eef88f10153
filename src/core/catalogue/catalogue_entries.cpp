/*
 * Walks a catalogue and hands each entry to a callback one line late, when its details are known,
 * and lists a folder's catalogues in a stable order. The latest drive and root lines apply to the
 * entries after them until replaced.
 */
#include "core/catalogue/catalogue_entries.h"

#include <algorithm>
#include <optional>

#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_list.h"

namespace sorvinex {

bool readCatalogueEntries(const std::string& path,
                          const std::function<bool(const CatalogueEntryView&)>& visit,
                          const std::function<void(std::uint64_t read)>& read) {
    LineReader lines;
    if (!lines.openFile(path))
        return false;
    std::string drive, root, pending;
    // An entry waiting for the line after it, and whether it is a folder.
    bool waiting = false, pendingFolder = false;
    std::uint64_t bytes = 0, reported = 0;
    // The view points into drive, root and pending, which later lines overwrite, so visit must
    // copy whatever it keeps.
    auto emit = [&](const EntryDetails& details) {
        CatalogueEntryView v{drive, root, pending, pendingFolder, details};
        waiting = false;
        return visit(v);
    };
    std::string_view line;
    while (lines.next(line)) {
        // The added 1 stands for the line break, which the line itself does not hold.
        bytes += line.size() + 1;
        // Progress is reported at steps of at least 1 MiB: first at 1048576 bytes or just above,
        // then that much further on.
        if (read && bytes - reported >= (std::uint64_t{1} << 20)) {
            reported = bytes;
            read(bytes);
        }
        if (waiting) {
            const std::optional<EntryDetails> d = parseInfoLine(line);
            // A stop asked for by visit counts as success, not as a read failure.
            if (!emit(d ? *d : EntryDetails{}))
                return true;
            // Only a details line is used up here; any other line goes on to be classified, as it
            // may be the next entry.
            if (d)
                continue;
        }
        const ClassifiedLine c = classifyForSearch(line);
        switch (c.kind) {
            case LineKind::Drive:
                drive.assign(c.value);
                break;
            case LineKind::Root:
                root = withRootSeparator(c.value);
                break;
            case LineKind::Folder:
            case LineKind::File:
                pending.assign(c.value);
                waiting = true;
                pendingFolder = c.kind == LineKind::Folder;
                break;
            default:
                break;
        }
    }
    // An entry on the last line is still waiting here and goes out without details.
    if (waiting && !emit({}))
        return true;
    if (read)
        read(bytes);
    return !lines.failed();
}

std::vector<NamedCatalogue> cataloguesIn(const std::string& folder) {
    std::vector<NamedCatalogue> out;
    for (const CatalogueFileEntry& e : findCatalogueFiles(folder))
        if (e.regularFile)
            out.push_back({e.name, e.path});
    // The path breaks ties between equal names, so the order does not depend on how the files were
    // found.
    std::sort(out.begin(), out.end(), [](const NamedCatalogue& a, const NamedCatalogue& b) {
        return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    return out;
}

}  // namespace sorvinex
