/*
 * Finds the catalogue files of a folder and makes the texts shown for them. forEachCatalogueEntry
 * walks the folder and picks by name alone; findCatalogueFiles clears leftover temporaries first,
 * then turns each visited entry into a row. The entry count, tooltip and date text are separate
 * helpers that keep no state.
 */
#include "core/catalogue/catalogue_list.h"

#include <filesystem>

#include "core/catalogue/catalogue_details.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/medium_line.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/local_time.h"

namespace sorvinex {

namespace fs = std::filesystem;

std::error_code forEachCatalogueEntry(
    const std::string& folder,
    const std::function<void(const std::filesystem::directory_entry&)>& visit) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path("/").root_path() : toPath(folder), ec);
    // The error_code forms end the loop on a failure instead of throwing, and the same ec becomes
    // the result.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (endsWithIgnoreAsciiCase(fromPath(it->path().filename()), kCatalogueExtension))
            visit(*it);
    }
    return ec;
}

std::vector<CatalogueFileEntry> findCatalogueFiles(const std::string& folder) {
    // A read-in or refresh that was killed or crashed left its temporary file here.
    removeStaleTemporaries(folder.empty() ? fromPath(fs::path("/").root_path()) : folder,
                           kCatalogueExtension);
    std::vector<CatalogueFileEntry> out;
    // What could be read is listed.
    (void)forEachCatalogueEntry(folder, [&out](const fs::directory_entry& entry) {
        const std::string fileName = fromPath(entry.path().filename());
        CatalogueFileEntry e;
        // Cannot underflow, as the walk visits only names with this ending: "Urlaub.SORVX" has 12
        // bytes, less 6 leaves "Urlaub". A file called just ".sorvx" gets an empty name.
        e.name = fileName.substr(0, fileName.size() - std::string_view(kCatalogueExtension).size());
        e.modified = platform::fileModificationTime(fromPath(entry.path()));
        e.path = fromPath(entry.path());
        // A failed query, such as for a dangling link, gives false, and the entry is still listed.
        std::error_code ec;
        e.regularFile = entry.is_regular_file(ec);
        out.push_back(std::move(e));
    });
    return out;
}

std::optional<std::uint64_t> countCatalogueEntries(const std::string& path) {
    const std::optional<CatalogueSummary> s = summarizeCatalogue(path);
    return s ? std::optional<std::uint64_t>(s->entries) : std::nullopt;
}

std::string catalogueRowTip(std::optional<std::uint64_t> entries, const MediumInfo* medium,
                            std::string_view lineBreak) {
    std::string tip;
    // Puts the break before each line but the first, so the tip neither starts nor ends with one.
    auto line = [&](const std::string& text) {
        if (!tip.empty())
            tip += lineBreak;
        tip += text;
    };
    if (entries)
        line("Einträge: " + germanCount(*entries));
    if (!medium)
        return tip;
    // The total size appears only together with the file count; bytes without files are left out.
    if (medium->files)
        line("Dateien: " + germanCount(*medium->files) +
             (medium->bytes ? ", zusammen " + germanSize(*medium->bytes) : std::string()));
    // Free space follows the medium's size when that is known and otherwise gets a line of its
    // own.
    if (medium->size)
        line("Datenträger: " + germanSize(*medium->size) +
             (medium->free ? ", davon frei: " + germanSize(*medium->free) : std::string()));
    else if (medium->free)
        line("Frei auf dem Datenträger: " + germanSize(*medium->free));
    if (const auto read = parseUtcTime(medium->read))
        line("Zuletzt eingelesen: " + germanDateTime(*read));
    return tip;
}

std::string catalogueDateText(std::time_t modified) {
    platform::LocalTime t = platform::localTimeOf(modified);
    // Rounds down to an even second, 13:45:07 to 13:45:06. This comes before the midnight test, so
    // 00:00:01 also shows the date alone.
    t.second -= t.second % 2;
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        return formatDateTime(t, "dd.mm.yyyy");
    return formatDateTime(t, "dd.mm.yyyy hh:nn:ss");
}

}  // namespace sorvinex
