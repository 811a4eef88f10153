#pragma once
// Where a catalogue's medium is mounted now. A root is stored as an absolute path, but the
// same medium appears at another place on another day: /media/alice/FOTOS on one computer,
// /run/media/bob/FOTOS or /media/alice/FOTOS1 on the next, another drive letter on
// Windows. The medium is recognised by its volume label.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volume_identity.h"

namespace sorvinex {

struct MediumPlace {
    enum class Kind {
        Stored,    // the stored root exists, or the catalogue has no label to look for
        Found,     // exactly one current root in `roots`
        Choice,    // several media with the label hold the folder: the user chooses
        NotFound,  // no mounted medium with the label holds the folder
    };
    Kind kind = Kind::Stored;
    std::vector<std::string> roots;  // current roots in the stored root's form
};

// A folder exists at `path`; text that names no possible path names none.
bool isExistingFolder(const std::string& path);

// `storedRoot` as the root line holds it ("/media/a/FOTOS/Urlaub/" or "E:\Urlaub\"),
// `storedLabel` as the drive line holds it. Only volumes whose label equals the stored
// label exactly are candidates; a candidate counts when `folderExists` says the resulting
// root exists.
MediumPlace findMediumPlace(std::string_view storedRoot, std::string_view storedLabel,
                            const std::vector<platform::VolumeIdentity>& volumes,
                            const std::function<bool(const std::string&)>& folderExists);

// The same, with the mounted volumes and folders of this computer.
MediumPlace findMediumPlace(std::string_view storedRoot, std::string_view storedLabel);

// An item of a catalogue at its medium's current place: `fullPath` (stored root + relative
// path, as the catalogue gives it) moved to each root found. `place.kind` Stored or
// NotFound: nothing to move. `label` is the catalogue's stored label.
struct MovedItem {
    MediumPlace place;
    std::string label;
    std::vector<std::string> paths;  // one per root of `place.roots`
};
MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath,
                        const std::vector<platform::VolumeIdentity>& volumes,
                        const std::function<bool(const std::string&)>& folderExists);
// The same, with the mounted volumes and folders of this computer.
MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath);

}  // namespace sorvinex
