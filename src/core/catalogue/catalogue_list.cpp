/*
 * Walks one folder, without entering its subfolders, and turns the matching entries into list
 * rows. The walk reports trouble as an error code, which the row builder drops, so a folder that
 * fails midway still yields the rows gathered before. Date formatting stands apart and works on
 * the time alone.
 */
#include "core/catalogue/catalogue_list.h"

#include <filesystem>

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
    // Testing ec first also covers a failed open, and increment(ec) reports a read error there
    // where ++ would throw.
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
        // The walk guarantees the suffix, so the subtraction cannot wrap. Cutting by length
        // ignores letter case: "Urlaub.SORVX" gives "Urlaub".
        e.name = fileName.substr(0, fileName.size() - std::string_view(kCatalogueExtension).size());
        e.modified = platform::fileModificationTime(fromPath(entry.path()));
        e.path = fromPath(entry.path());
        std::error_code ec;
        // If the type cannot be read this gives false, and the row is still listed.
        e.regularFile = entry.is_regular_file(ec);
        out.push_back(std::move(e));
    });
    return out;
}

std::string catalogueDateText(std::time_t modified) {
    platform::LocalTime t = platform::localTimeOf(modified);
    // Rounding down comes before the midnight test: 13:45:07 shows as 13:45:06, and 00:00:01 loses
    // its time.
    t.second -= t.second % 2;
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        return formatDateTime(t, "dd.mm.yyyy");
    return formatDateTime(t, "dd.mm.yyyy hh:nn:ss");
}

}  // namespace sorvinex
