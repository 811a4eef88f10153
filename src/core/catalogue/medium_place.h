#pragma once
// Where a catalogue's medium is mounted now. A root is stored as an absolute path, but the
// same medium appears at another place on another day: /media/alice/FOTOS on one computer,
// /run/media/bob/FOTOS or /media/alice/FOTOS1 on the next, another drive letter on
// Windows. A catalogue that knows its medium's identity (the id and path of its "[Medium] "
// line) is found only on the volume with that id, at the same folder below its mount point.
// Older catalogues know only the label, which other media may share: they are looked for by
// label, never at a guessed mount point.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volume_identity.h"

namespace sorvinex {

// What a catalogue says about its medium.
struct StoredMedium {
    std::string root;                 // as the root line holds it ("/media/a/FOTOS/Urlaub/")
    std::string label;                // as the drive line holds it
    std::string id;                   // the medium's identity; empty: not stored
    std::optional<std::string> path;  // the root below the mount point, "/" separated
};
// The stored medium of a catalogue file: its root and drive lines and its "[Medium] " line.
StoredMedium readStoredMedium(const std::string& cataloguePath);

struct MediumPlace {
    enum class Kind {
        Stored,    // the stored root is on the medium, or nothing tells the medium apart
        Found,     // exactly one current root in `roots`
        Choice,    // several media hold the folder: the user chooses
        NotFound,  // no mounted medium holds the folder
    };
    Kind kind = Kind::Stored;
    std::vector<std::string> roots;  // current roots in the stored root's form
    // Per root: the medium there has the stored identity; false where only its label matched.
    std::vector<bool> identified;
    // The stored root exists, but on another medium (an empty mount-point folder left behind,
    // another medium mounted there).
    bool storedRootElsewhere = false;
};

// A folder exists at `path`; text that names no possible path names none.
bool isExistingFolder(const std::string& path);

using FolderExists = std::function<bool(const std::string&)>;
using VolumeOf = std::function<std::optional<platform::VolumeIdentity>(const std::string&)>;

// The place of `stored` among `volumes` (mounted now). `volumeOf` names the volume holding an
// existing folder (empty: the stored root, when it exists, counts as on the medium); a
// candidate root counts when `folderExists` says it exists.
MediumPlace findMediumPlace(const StoredMedium& stored,
                            const std::vector<platform::VolumeIdentity>& volumes,
                            const FolderExists& folderExists, const VolumeOf& volumeOf);

// How the texts name the medium at a found root: "der Datenträger "FOTOS"" where its
// identity matched, "ein Datenträger mit der Bezeichnung "FOTOS"" where only its label did.
// `capital`: at the start of a sentence.
std::string mediumWords(const std::string& label, bool identified, bool capital);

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
                        const FolderExists& folderExists, const VolumeOf& volumeOf);
// The same, with the mounted volumes and folders of this computer.
MovedItem findMovedItem(const std::string& cataloguePath, std::string_view fullPath);

}  // namespace sorvinex
