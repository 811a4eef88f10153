#include "core/catalogue/medium_place.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/catalogue/catalogue_format.h"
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

// The roots to try on one volume, most likely first.
std::vector<std::string> rootsToTry(std::string_view storedRoot, std::string_view label,
                                    const std::string& mountPoint) {
    const bool storedOnLetter = hasDriveLetter(storedRoot);
    const std::vector<std::string> parts =
        components(storedOnLetter ? storedRoot.substr(2) : storedRoot);
    // A letter moved: the same folders on the new letter.
    if (storedOnLetter && hasDriveLetter(mountPoint))
        return {rootBelow(mountPoint, parts, 0)};

    std::vector<std::string> tries;
    // Automatic mount points end in the label: the root's place inside the medium is what
    // follows it.
    for (std::size_t i = parts.size(); i-- > 0;)
        if (parts[i] == label)
            tries.push_back(rootBelow(mountPoint, parts, i + 1));
    if (!tries.empty())
        return tries;
    // Mounted by hand at a folder of another name: the longest ending that exists.
    for (std::size_t from = 0; from <= parts.size(); ++from)
        tries.push_back(rootBelow(mountPoint, parts, from));
    return tries;
}

}  // namespace

bool isExistingFolder(const std::string& path) {
    try {
        std::error_code ec;
        return std::filesystem::is_directory(toPath(path), ec);
    } catch (const std::exception&) {
        return false;  // text that names no possible path
    }
}

MediumPlace findMediumPlace(std::string_view storedRoot, std::string_view storedLabel,
                            const std::vector<platform::VolumeIdentity>& volumes,
                            const std::function<bool(const std::string&)>& folderExists) {
    MediumPlace place;
    if (storedLabel.empty() || storedRoot.empty() || folderExists(std::string(storedRoot)))
        return place;
    for (const platform::VolumeIdentity& volume : volumes) {
        if (volume.label != storedLabel)
            continue;
        for (const std::string& root : rootsToTry(storedRoot, storedLabel, volume.mountPoint)) {
            if (!folderExists(root))
                continue;
            if (std::find(place.roots.begin(), place.roots.end(), root) == place.roots.end())
                place.roots.push_back(root);
            break;
        }
    }
    place.kind = place.roots.empty()       ? MediumPlace::Kind::NotFound
                 : place.roots.size() == 1 ? MediumPlace::Kind::Found
                                           : MediumPlace::Kind::Choice;
    return place;
}

MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath,
                        const std::vector<platform::VolumeIdentity>& volumes,
                        const std::function<bool(const std::string&)>& folderExists) {
    MovedItem item;
    LineReader lines;
    if (!lines.openFile(cataloguePath))
        return item;
    const RefreshHeader header = readRefreshHeader(lines);
    const std::string storedRoot = withRootSeparator(header.root);
    if (header.root.empty() || !fullPath.starts_with(storedRoot))
        return item;
    // Back to the catalogue's own form of a relative path, whatever the root's form.
    std::string relative(fullPath.substr(storedRoot.size()));
    std::replace(relative.begin(), relative.end(), '/', '\\');
    item.label = header.driveLabel;
    item.place = findMediumPlace(header.root, header.driveLabel, volumes, folderExists);
    for (const std::string& root : item.place.roots)
        item.paths.push_back(entryPath(root, relative));
    return item;
}

MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath) {
    return findMovedItem(cataloguePath, fullPath, platform::mountedVolumes(), isExistingFolder);
}

MediumPlace findMediumPlace(std::string_view storedRoot, std::string_view storedLabel) {
    if (storedLabel.empty() || isExistingFolder(std::string(storedRoot)))
        return {};
    return findMediumPlace(storedRoot, storedLabel, platform::mountedVolumes(), isExistingFolder);
}

}  // namespace sorvinex
