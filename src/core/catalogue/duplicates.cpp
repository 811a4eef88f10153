/*
 * Finds files that share name and size across the catalogues and turns them into printable lines.
 * findDuplicates reads each catalogue for hashed keys, sorts these to learn which occur more than
 * once, then reads the catalogues again to collect only the entries behind those keys. A final
 * sort puts equal files side by side, so a group is just a range of the sorted file list.
 * duplicateLines and duplicateGroupLine format such a report, and they rely on the file order in
 * which the group ranges were made.
 */
#include "core/catalogue/duplicates.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

// FNV-1a over the name, then the size mixed in: equal files give equal keys, and with
// 64 bits unequal ones rarely do (the second pass compares them exactly).
std::uint64_t keyOf(std::string_view name, std::uint64_t bytes) noexcept {
    // The cast to unsigned char keeps bytes above 127 from being sign-extended where char is
    // signed, so the key does not depend on the platform.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    h ^= bytes + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// The name after the last "\": a name of a POSIX file system may hold a ":".
std::string_view nameOf(std::string_view relativePath) noexcept {
    // "a\b.txt" gives "b.txt"; a path without a backslash is a name already and is returned whole.
    // The result points into the argument and lives no longer than it.
    const std::size_t k = relativePath.rfind('\\');
    return k == std::string_view::npos ? relativePath : relativePath.substr(k + 1);
}

std::uint64_t fileBytes(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(toPath(path), ec);
    // The size feeds the progress share only, so a failure may count as 0 without changing which
    // duplicates are found.
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

}  // namespace

DuplicateReport findDuplicates(const std::vector<NamedCatalogue>& catalogues,
                               std::uint64_t minBytes,
                               const std::function<bool(int permille)>& progress) {
    DuplicateReport report;
    std::uint64_t total = 0;
    for (const NamedCatalogue& c : catalogues)
        total += fileBytes(c.path);
    // Doubled because every catalogue is read twice, and at least 1 so that the division in tell
    // is defined. Catalogues of 100 and 300 bytes give 800, so the first pass ends at 400 * 1000 /
    // 800 = 500.
    total = std::max<std::uint64_t>(total * 2, 1);
    std::uint64_t done = 0;
    bool stop = false;
    auto tell = [&](std::uint64_t readInFile) {
        // Once progress has returned false it is not called again; the entry callbacks then return
        // false through stop.
        if (progress && !stop &&
            !progress(static_cast<int>(
                std::min<std::uint64_t>(1000, (done + readInFile) * 1000 / total))))
            stop = true;
    };
    auto wanted = [&](const CatalogueEntryView& e) {
        // An entry without a size fails even when minBytes is 0, while a file of 0 bytes passes
        // then. Both passes must use this same test, or the candidate count would not fit.
        return !e.folder && e.details.bytes && *e.details.bytes >= minBytes;
    };

    // First pass: one key per file.
    std::vector<std::uint64_t> keys;
    for (const NamedCatalogue& c : catalogues) {
        const bool complete = readCatalogueEntries(
            c.path,
            [&](const CatalogueEntryView& e) {
                if (wanted(e))
                    keys.push_back(keyOf(nameOf(e.relativePath), *e.details.bytes));
                return !stop;
            },
            tell);
        if (!complete)
            report.unreadable.push_back(c.path);
        done += fileBytes(c.path);
        if (stop) {
            report.cancelled = true;
            return report;
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint64_t> twice;
    std::size_t candidates = 0;
    // Equal keys are neighbours now, and j runs to the end of each run. Keys 3, 3, 5, 7, 7, 7 give
    // twice = {3, 7} and candidates = 5. As the runs come in ascending order, twice is sorted,
    // which the binary search below needs.
    for (std::size_t i = 0, j; i < keys.size(); i = j) {
        for (j = i + 1; j < keys.size() && keys[j] == keys[i];)
            ++j;
        if (j - i >= 2) {
            twice.push_back(keys[i]);
            candidates += j - i;
        }
    }
    // Swapping with an empty vector gives the memory back before the second pass; clear() would
    // keep the capacity.
    std::vector<std::uint64_t>().swap(keys);

    // Second pass: the files whose key came twice, room for exactly those.
    std::vector<DuplicateFile>& found = report.files;
    found.reserve(candidates);
    report.lines.reserve(candidates);
    for (std::size_t ci = 0; ci < catalogues.size() && !twice.empty(); ++ci) {
        const NamedCatalogue& c = catalogues[ci];
        readCatalogueEntries(
            c.path,
            [&](const CatalogueEntryView& e) {
                if (!wanted(e))
                    return !stop;
                const std::string_view name = nameOf(e.relativePath);
                const std::uint64_t key = keyOf(name, *e.details.bytes);
                // The bound keeps the list within the reserved room even if a catalogue has gained
                // entries since the first pass.
                if (found.size() >= candidates ||
                    !std::binary_search(twice.begin(), twice.end(), key))
                    return !stop;
                const std::string path = entryPath(e.root, e.relativePath);
                DuplicateFile f;
                f.bytes = *e.details.bytes;
                f.key = key;
                if (e.details.modified)
                    f.modified = *e.details.modified;
                // Taken before the line is appended, so it is the index that line is about to get.
                // Sorting the files later does not disturb it.
                f.line = static_cast<std::uint32_t>(report.lines.size());
                f.nameBytes = static_cast<std::uint32_t>(name.size());
                report.lines.appendResult(e.drive, path);
                found.push_back(f);
                return !stop;
            },
            tell);
        done += fileBytes(c.path);
        if (stop) {
            // A partial list would show groups with copies missing, so a stop here drops
            // everything but the cancelled flag.
            report = {};
            report.cancelled = true;
            return report;
        }
    }
    std::vector<std::uint64_t>().swap(twice);
    // Numbers first: names are compared only where a key is shared, which two different
    // names do once in billions.
    std::sort(found.begin(), found.end(), [&](const DuplicateFile& a, const DuplicateFile& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        if (a.key != b.key)
            return a.key < b.key;
        if (const int c = report.name(a).compare(report.name(b)); c != 0)
            return c < 0;
        return a.line < b.line;
    });
    // Each range holds files of equal size, key and name. A file left alone, for instance because
    // only its key matched another name, stays in files but belongs to no group.
    for (std::size_t i = 0; i < found.size();) {
        std::size_t j = i + 1;
        while (j < found.size() && found[j].bytes == found[i].bytes &&
               found[j].key == found[i].key && report.name(found[j]) == report.name(found[i]))
            ++j;
        if (j - i >= 2)
            report.groups.push_back({found[i].bytes, i, j - i});
        i = j;
    }
    if (progress)
        progress(1000);
    return report;
}

std::string duplicateGroupLine(const DuplicateReport& report, const DuplicateGroup& group) {
    // The escaped bytes are the multiplication sign in UTF-8. The size is that of one copy, not
    // the sum of the group.
    return std::to_string(group.count) + " \xC3\x97 " + std::string(report.name(group)) + ", je " +
           germanSize(group.bytes);
}

std::vector<std::string> duplicateLines(const DuplicateReport& report) {
    std::vector<std::string> lines;
    for (const DuplicateGroup& g : report.groups) {
        lines.push_back(duplicateGroupLine(report, g));
        for (std::size_t k = g.first; k < g.first + g.count; ++k)
            lines.emplace_back(report.line(report.files[k]));
        lines.emplace_back();
    }
    return lines;
}

}  // namespace sorvinex
