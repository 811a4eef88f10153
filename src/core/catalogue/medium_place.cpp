#include "core/catalogue/medium_place.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/medium_line.h"
#include "core/util/fs_path.h"

namespace sorvinex {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool hasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Splits at either separator and drops empty parts, so "/media//a/" gives "media" and "a".
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (end > pos)
            parts.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// A root below `mountPoint` in the mount point's own form, ending in one separator.
std::string rootBelow(const std::string& mountPoint, const std::vector<std::string>& parts,
                      std::size_t from) {
    const char sep = hasDriveLetter(mountPoint) ? '\\' : '/';
    // Trailing separators are removed first, so "E:\" with "Urlaub" gives "E:\Urlaub\" without a
    // doubled one, and the mount point "/" becomes empty and gets its single "/" back.
    std::string root = mountPoint;
    while (!root.empty() && isSeparator(root.back()))
        root.pop_back();
    root += sep;
    for (std::size_t i = from; i < parts.size(); ++i) {
        root += parts[i];
        root += sep;
    }
    return root;
}

// The roots to try on one volume of the stored label, most specific first. The bare mount
// point only where the stored root was the medium's root: a drive root, or an automatic
// mount point named for the label.
std::vector<std::string> rootsToTry(std::string_view storedRoot, std::string_view label,
                                    const std::string& mountPoint) {
    const bool storedOnLetter = hasDriveLetter(storedRoot);
    const std::vector<std::string> parts =
        components(storedOnLetter ? storedRoot.substr(2) : storedRoot);
    // Below a drive letter the path is the path on the medium.
    if (storedOnLetter)
        return {rootBelow(mountPoint, parts, 0)};

    std::vector<std::string> tries;
    // Automatic mount points end in the label: the root's place inside the medium is what
    // follows it; after its first occurrence first, for a medium holding a folder named
    // like itself.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == label)
            tries.push_back(rootBelow(mountPoint, parts, i + 1));
    if (!tries.empty())
        return tries;
    // Mounted by hand at a folder of another name: the longest ending that exists, never the
    // empty one (the mount point exists whatever the medium holds).
    for (std::size_t from = 0; from < parts.size(); ++from)
        tries.push_back(rootBelow(mountPoint, parts, from));
    return tries;
}

// The volume is the stored medium: by identity where both are known, else by label.
bool isStoredMedium(const platform::VolumeIdentity& volume, const StoredMedium& stored,
                    bool* identified) {
    *identified = !stored.id.empty() && !volume.id.empty();
    if (*identified)
        return volume.id == stored.id;
    return !stored.label.empty() && volume.label == stored.label;
}

void addRoot(MediumPlace& place, const std::string& root, bool identified) {
    if (std::find(place.roots.begin(), place.roots.end(), root) != place.roots.end())
        return;
    place.roots.push_back(root);
    place.identified.push_back(identified);
}

}  // namespace

bool isExistingFolder(const std::string& path) {
    try {
        std::error_code ec;
        // The error_code overload turns a failed query into false; the catch deals with what the
        // path conversion throws.
        return std::filesystem::is_directory(toPath(path), ec);
    } catch (const std::exception&) {
        return false;  // text that names no possible path
    }
}

StoredMedium readStoredMedium(const std::string& cataloguePath) {
    StoredMedium stored;
    // The header alone, and the medium line from the end: never the whole listing.
    const std::optional<RefreshHeader> header = readCatalogueHeader(cataloguePath);
    if (!header)
        return stored;
    stored.root = header->root;
    stored.label = header->driveLabel;
    if (const auto info = readMediumInfo(cataloguePath)) {
        stored.id = info->id;
        stored.path = info->path;
    }
    return stored;
}

MediumPlace findMediumPlace(const StoredMedium& stored,
                            const std::vector<platform::VolumeIdentity>& volumes,
                            const FolderExists& folderExists, const VolumeOf& volumeOf) {
    MediumPlace place;
    if (stored.root.empty() || (stored.label.empty() && stored.id.empty()))
        return place;
    if (folderExists(stored.root)) {
        const auto holder = volumeOf ? volumeOf(stored.root) : std::nullopt;
        bool identified = false;
        // Without an identity or a label to compare, nothing tells the medium apart.
        if (!holder || isStoredMedium(*holder, stored, &identified) ||
            (!identified && stored.label.empty()))
            return place;
        place.storedRootElsewhere = true;
    }
    for (const platform::VolumeIdentity& volume : volumes) {
        bool identified = false;
        if (!isStoredMedium(volume, stored, &identified))
            continue;
        const std::vector<std::string> tries =
            stored.path ? std::vector<std::string>{rootBelow(volume.mountPoint,
                                                             components(*stored.path), 0)}
                        : rootsToTry(stored.root, stored.label, volume.mountPoint);
        for (const std::string& root : tries) {
            if (folderExists(root)) {
                addRoot(place, root, identified);
                break;
            }
        }
    }
    // The medium itself is there: others that only share its label are no candidates.
    if (std::find(place.identified.begin(), place.identified.end(), true) !=
        place.identified.end()) {
        for (std::size_t i = place.roots.size(); i-- > 0;) {
            if (!place.identified[i]) {
                place.roots.erase(place.roots.begin() + static_cast<std::ptrdiff_t>(i));
                place.identified.erase(place.identified.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    place.kind = place.roots.empty()       ? MediumPlace::Kind::NotFound
                 : place.roots.size() == 1 ? MediumPlace::Kind::Found
                                           : MediumPlace::Kind::Choice;
    return place;
}

std::string mediumWords(const std::string& label, bool identified, bool capital) {
    if (!identified)
        return std::string(capital ? "Ein" : "ein") + " Datenträger mit der Bezeichnung \"" +
               label + "\"";
    const std::string article = capital ? "Der" : "der";
    return label.empty() ? article + " Datenträger des Archivs"
                         : article + " Datenträger \"" + label + "\"";
}

namespace {

MovedItem movedItem(const StoredMedium& stored, std::string_view fullPath,
                    const std::vector<platform::VolumeIdentity>& volumes,
                    const FolderExists& folderExists, const VolumeOf& volumeOf) {
    MovedItem item;
    const std::string storedRoot = withRootSeparator(stored.root);
    if (stored.root.empty() || !fullPath.starts_with(storedRoot))
        return item;
    // Back to the catalogue's own form of a relative path, whatever the root's form.
    std::string relative(fullPath.substr(storedRoot.size()));
    std::replace(relative.begin(), relative.end(), '/', '\\');
    item.label = stored.label;
    item.place = findMediumPlace(stored, volumes, folderExists, volumeOf);
    for (const std::string& root : item.place.roots)
        item.paths.push_back(entryPath(root, relative));
    return item;
}

}  // namespace

MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath,
                        const std::vector<platform::VolumeIdentity>& volumes,
                        const FolderExists& folderExists, const VolumeOf& volumeOf) {
    return movedItem(readStoredMedium(cataloguePath), fullPath, volumes, folderExists, volumeOf);
}

MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath) {
    const StoredMedium stored = readStoredMedium(cataloguePath);
    if (stored.root.empty() || (stored.label.empty() && stored.id.empty()))
        return {};
    return movedItem(stored, fullPath, platform::mountedVolumes(), isExistingFolder,
                     platform::volumeOfPath);
}

}  // namespace sorvinex
