/*
 * Checks how findMediumPlace decides where a catalogued folder is now. Each case hands it the
 * stored medium, the volumes mounted now, a test for whether a folder exists and a lookup of the
 * volume holding a folder, so no real disk is touched. The answer is that the stored root stays,
 * that one folder or several were found on mounted volumes, or that none was. The first test goes
 * by root and label alone, the second mainly by identity and path below the mount point, and the
 * third covers roots that must stay where they are.
 */
#include "core/catalogue/medium_place.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sorvinex {
namespace {

using Kind = MediumPlace::Kind;
using Volumes = std::vector<platform::VolumeIdentity>;

// Without an id the volume stands for one whose identity cannot be read now.
platform::VolumeIdentity vol(const std::string& mountPoint, const std::string& label,
                             const std::string& id = "") {
    platform::VolumeIdentity v;
    v.mountPoint = mountPoint;
    v.label = label;
    v.id = id;
    return v;
}

// The volume holding a folder: the one of the longest mount point above it.
VolumeOf holderIn(const Volumes& volumes) {
    // Captures the volumes by value, so the returned function stays valid after the caller's list
    // is gone.
    return [volumes](const std::string& folder) -> std::optional<platform::VolumeIdentity> {
        // Points into the captured list and stays null until a volume matches.
        const platform::VolumeIdentity* best = nullptr;
        for (const auto& v : volumes) {
            // The closing separator keeps "/media/bob/FOTOS" from claiming folders below
            // "/media/bob/FOTOS1". "/" and "F:\" already end in one and stay as they are. A mount
            // point must not be empty, since back() needs a character.
            const std::string point = v.mountPoint.back() == '/' || v.mountPoint.back() == '\\'
                                          ? v.mountPoint
                                          : v.mountPoint + "/";
            // For "/media/a/FOTOS/Urlaub/" both "/" (1 character) and "/media/a/FOTOS" (14) match,
            // and the longer wins. A folder needs its own closing separator to match when it is
            // the mount point itself.
            if (folder.starts_with(point) &&
                (!best || v.mountPoint.size() > best->mountPoint.size()))
                best = &v;
        }
        // No value when no volume lies above the folder, as for "/mnt/platte/" when only
        // "/media/alice/FOTOS" is mounted.
        return best ? std::optional<platform::VolumeIdentity>(*best) : std::nullopt;
    };
}

struct Case {
    const char* what;
    const char* storedRoot;
    const char* storedLabel;
    Volumes volumes;
    // Looked up as exact strings, so each folder is written with its closing separator and in the
    // separators of its volume.
    std::set<std::string> folders;  // what exists now
    Kind kind;
    // The folders expected in the answer, in order; empty for Stored as well as for NotFound.
    std::vector<std::string> roots;
};

TEST(MediumPlace, FindsTheFolderOnTheMediumWhereverItIsMountedNow) {
    // What follows the label in the stored root is looked for below each volume of that label.
    // "/media/alice/FOTOS1/Urlaub/Tag1/" counts FOTOS1 as the label with a number, so
    // "Urlaub/Tag1/" is tried and found; the shorter "Tag1/" exists too but is not reported. A
    // drive root such as "E:\" may become the mount point itself, while "/mnt/platte/" may not.
    // Stored does not mean the folder exists: with an empty label the root stays although it is
    // absent.
    const Case cases[] = {
        {"mount point of another user",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/", "SYSTEM"), vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/", "/media/bob/FOTOS/Urlaub/"},
         Kind::Found,
         {"/media/bob/FOTOS/Urlaub/"}},
        {"another distribution's place",
         "/media/alice/FOTOS/",
         "FOTOS",
         {vol("/run/media/alice/FOTOS", "FOTOS")},
         {"/run/media/alice/FOTOS/"},
         Kind::Found,
         {"/run/media/alice/FOTOS/"}},
        {"numbered mount point of a duplicate label, now plain",
         "/media/alice/FOTOS1/Urlaub/Tag1/",
         "FOTOS",
         {vol("/media/alice/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/Urlaub/Tag1/", "/media/alice/FOTOS/Tag1/"},
         Kind::Found,
         {"/media/alice/FOTOS/Urlaub/Tag1/"}},
        {"plain mount point, now numbered",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/alice/FOTOS1", "FOTOS")},
         {"/media/alice/FOTOS1/Urlaub/"},
         Kind::Found,
         {"/media/alice/FOTOS1/Urlaub/"}},
        {"mounted by hand, then automatically",
         "/mnt/platte/Urlaub/",
         "FOTOS",
         {vol("/media/alice/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/Urlaub/"},
         Kind::Found,
         {"/media/alice/FOTOS/Urlaub/"}},
        // Nothing says the stored root was the medium's root: its mount point is no guess.
        {"mounted by hand at the root of the medium",
         "/mnt/platte/",
         "FOTOS",
         {vol("/media/alice/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/"},
         Kind::NotFound,
         {}},
        {"mounted by hand, the folder renamed: never the mount point",
         "/mnt/platte/Bilder/Italien/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/", "/media/bob/FOTOS/Bilder/"},
         Kind::NotFound,
         {}},
        {"the label twice in the path: what follows the first one",
         "/media/alice/FOTOS/FOTOS/2019/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/FOTOS/2019/"},
         Kind::Found,
         {"/media/bob/FOTOS/FOTOS/2019/"}},
        {"a folder named like the medium: the most specific folder first",
         "/media/alice/AUD7DUP/AUD7DUP/2020/",
         "AUD7DUP",
         {vol("/media/bob/AUD7DUP", "AUD7DUP")},
         {"/media/bob/AUD7DUP/2020/", "/media/bob/AUD7DUP/AUD7DUP/2020/"},
         Kind::Found,
         {"/media/bob/AUD7DUP/AUD7DUP/2020/"}},
        {"drive letter changed",
         "E:\\Urlaub\\",
         "FOTOS",
         {vol("C:\\", "SYSTEM"), vol("F:\\", "FOTOS")},
         {"F:\\Urlaub\\"},
         Kind::Found,
         {"F:\\Urlaub\\"}},
        {"drive root, letter changed",
         "E:\\",
         "FOTOS",
         {vol("G:\\", "FOTOS")},
         {"G:\\"},
         Kind::Found,
         {"G:\\"}},
        {"a catalogue made on Windows, the medium mounted on Linux",
         "E:\\Urlaub\\",
         "FOTOS",
         {vol("/media/alice/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/Urlaub/"},
         Kind::Found,
         {"/media/alice/FOTOS/Urlaub/"}},
        {"two media with the label hold the folder: the user chooses",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS"), vol("/media/bob/FOTOS1", "FOTOS")},
         {"/media/bob/FOTOS/Urlaub/", "/media/bob/FOTOS1/Urlaub/"},
         Kind::Choice,
         {"/media/bob/FOTOS/Urlaub/", "/media/bob/FOTOS1/Urlaub/"}},
        {"two media with the label, one holds the folder",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS"), vol("/media/bob/FOTOS1", "FOTOS")},
         {"/media/bob/FOTOS1/Urlaub/"},
         Kind::Found,
         {"/media/bob/FOTOS1/Urlaub/"}},
        {"the medium is there, the folder is not",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/"},
         Kind::NotFound,
         {}},
        {"label compared exactly",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/bob/fotos", "fotos"), vol("/media/bob/FOTOS ", "FOTOS ")},
         {"/media/bob/fotos/Urlaub/", "/media/bob/FOTOS /Urlaub/"},
         Kind::NotFound,
         {}},
        {"no medium with the label",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/", "SYSTEM")},
         {"/Urlaub/"},
         Kind::NotFound,
         {}},
        {"empty label: never relocated",
         "/media/alice/STICK/",
         "",
         {vol("/media/bob/STICK", "")},
         {"/media/bob/STICK/"},
         Kind::Stored,
         {}},
        {"stored root present: never relocated",
         "/media/alice/FOTOS/Urlaub/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/Urlaub/", "/media/bob/FOTOS/Urlaub/"},
         Kind::Stored,
         {}},
    };
    for (const Case& c : cases) {
        // An empty id and no path leave only the stored root's text and the label to go by. No
        // path means it is unknown, unlike an empty path, which names the medium's root.
        const MediumPlace place = findMediumPlace(
            {c.storedRoot, c.storedLabel, "", std::nullopt}, c.volumes,
            [&](const std::string& folder) { return c.folders.count(folder) > 0; },
            holderIn(c.volumes));
        EXPECT_EQ(place.kind, c.kind) << c.what;
        // Compares whole lists, so an extra candidate fails the case as much as a missing one.
        EXPECT_EQ(place.roots, c.roots) << c.what;
    }
}

// A catalogue that knows its medium's identity and path: found only on that medium, at that
// path. A medium whose identity cannot be read now is judged by its label, at the path.
struct IdentityCase {
    const char* what;
    // In order: the stored root, the label, the identity and the path below the mount point, which
    // uses "/" even where the root has backslashes.
    StoredMedium stored;
    Volumes volumes;
    std::set<std::string> folders;   // what exists now
    std::vector<std::string> roots;  // empty: NotFound
    // One flag for each of the roots: true where the identity matched, false where only the label
    // did.
    std::vector<bool> identified;
    // True where the stored root exists now but lies on a different medium, so it must not be
    // used.
    bool elsewhere = false;
};

TEST(MediumPlace, ACatalogueWithTheMediumsIdentityIsFoundOnlyOnThatMedium) {
    // Mounted at "/", it holds any POSIX path that no longer mount point claims. This is how a
    // left-behind "/mnt/hand/" is seen to lie on the wrong medium.
    const platform::VolumeIdentity system = vol("/", "", "system-id");
    // Several rows offer a tempting wrong folder. With the path "Bilder/Italien" stored, neither
    // "Italien/" nor "Bilder/" nor the mount point is accepted. A volume with a different id is
    // refused even if its label matches, but one with no id may still match by label. With an
    // identity, an empty label does not prevent the search.
    const IdentityCase cases[] = {
        {"the medium at another mount point",
         {"/media/alice/FOTOS/Urlaub/", "FOTOS", "A", "Urlaub"},
         {system, vol("/media/bob/FOTOS", "FOTOS", "A")},
         {"/media/bob/FOTOS/Urlaub/"},
         {"/media/bob/FOTOS/Urlaub/"},
         {true}},
        {"another medium of the label is not taken",
         {"/media/alice/FOTOS/Urlaub/", "FOTOS", "A", "Urlaub"},
         {system, vol("/media/bob/FOTOS", "FOTOS", "B")},
         {"/media/bob/FOTOS/Urlaub/"},
         {},
         {}},
        {"beside another medium of the label: only the medium",
         {"/media/alice/FOTOS/Urlaub/", "FOTOS", "A", "Urlaub"},
         {vol("/media/bob/FOTOS", "FOTOS", "B"), vol("/media/bob/FOTOS1", "FOTOS", "A")},
         {"/media/bob/FOTOS/Urlaub/", "/media/bob/FOTOS1/Urlaub/"},
         {"/media/bob/FOTOS1/Urlaub/"},
         {true}},
        {"the folder renamed: no guessing at its last name or the mount point",
         {"/mnt/hand/Bilder/Italien/", "FOTOS", "A", "Bilder/Italien"},
         {vol("/media/bob/FOTOS", "FOTOS", "A")},
         {"/media/bob/FOTOS/", "/media/bob/FOTOS/Italien/", "/media/bob/FOTOS/Bilder/"},
         {},
         {}},
        {"the old mount point stays behind as an empty folder on the system disk",
         {"/mnt/hand/", "FOTOS", "A", ""},
         {system, vol("/media/x", "FOTOS", "A")},
         {"/mnt/hand/", "/media/x/"},
         {"/media/x/"},
         {true},
         true},
        {"another medium of the label at the old mount point",
         {"/media/alice/FOTOS/", "FOTOS", "A", ""},
         {system, vol("/media/alice/FOTOS", "FOTOS", "B"), vol("/media/bob/FOTOS", "FOTOS", "A")},
         {"/media/alice/FOTOS/", "/media/bob/FOTOS/"},
         {"/media/bob/FOTOS/"},
         {true},
         true},
        {"an unlabelled medium",
         {"/media/alice/3F2A-1B4C/Urlaub/", "", "3F2A-1B4C", "Urlaub"},
         {system, vol("/media/bob/3F2A-1B4C", "", "3F2A-1B4C")},
         {"/media/bob/3F2A-1B4C/Urlaub/"},
         {"/media/bob/3F2A-1B4C/Urlaub/"},
         {true}},
        {"identities unknown now: the label decides, at the stored path",
         {"/mnt/hand/Urlaub/", "FOTOS", "A", "Urlaub"},
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/Urlaub/", "/media/bob/FOTOS/mnt/hand/Urlaub/"},
         {"/media/bob/FOTOS/Urlaub/"},
         {false}},
        {"the medium itself wins over one of the label whose identity is unknown",
         {"/media/alice/FOTOS/Urlaub/", "FOTOS", "A", "Urlaub"},
         {vol("/media/bob/FOTOS", "FOTOS"), vol("/media/bob/FOTOS1", "FOTOS", "A")},
         {"/media/bob/FOTOS/Urlaub/", "/media/bob/FOTOS1/Urlaub/"},
         {"/media/bob/FOTOS1/Urlaub/"},
         {true}},
        {"drive letter changed",
         {"E:\\Urlaub\\", "FOTOS", "1A2B-3C4D", "Urlaub"},
         {vol("C:\\", "SYSTEM", "0000-0001"), vol("F:\\", "FOTOS", "1A2B-3C4D")},
         {"F:\\Urlaub\\"},
         {"F:\\Urlaub\\"},
         {true}},
        {"without an identity: a stored root on a volume of another label counts as absent",
         {"/mnt/hand/Urlaub/", "FOTOS", "", std::nullopt},
         {vol("/", "SYSTEM"), vol("/media/bob/FOTOS", "FOTOS")},
         {"/mnt/hand/Urlaub/", "/media/bob/FOTOS/Urlaub/"},
         {"/media/bob/FOTOS/Urlaub/"},
         {false},
         true},
    };
    for (const IdentityCase& c : cases) {
        const MediumPlace place = findMediumPlace(
            c.stored, c.volumes, [&](const std::string& f) { return c.folders.count(f) > 0; },
            holderIn(c.volumes));
        // The expected kind follows from the number of roots: none, one or more. Stored is never
        // expected here, so a root wrongly left in place fails its row.
        EXPECT_EQ(place.kind, c.roots.empty()       ? Kind::NotFound
                              : c.roots.size() == 1 ? Kind::Found
                                                    : Kind::Choice)
            << c.what;
        EXPECT_EQ(place.roots, c.roots) << c.what;
        // The flags must match in number as well as in value, so a row without roots expects none.
        EXPECT_EQ(place.identified, c.identified) << c.what;
        EXPECT_EQ(place.storedRootElsewhere, c.elsewhere) << c.what;
    }
}

TEST(MediumPlace, AStoredRootOnItsMediumStays) {
    // Two volumes share the label FOTOS and both hold "Urlaub/", so there is a rival folder that a
    // needless search could offer.
    const Volumes volumes = {vol("/", "SYSTEM", "system-id"), vol("/media/a/FOTOS", "FOTOS", "A"),
                             vol("/media/b/FOTOS", "FOTOS", "A2")};
    const std::set<std::string> folders = {"/media/a/FOTOS/Urlaub/", "/media/b/FOTOS/Urlaub/",
                                           "/home/u/Bilder/"};
    // The stored root is kept when its volume matches by identity, or by label when no identity is
    // stored. "/home/u/Bilder/" belongs to the volume at "/", so its path is "home/u/Bilder",
    // without a leading slash.
    const StoredMedium stays[] = {
        {"/media/a/FOTOS/Urlaub/", "FOTOS", "A", "Urlaub"},
        {"/media/a/FOTOS/Urlaub/", "FOTOS", "", std::nullopt},
        {"/home/u/Bilder/", "SYSTEM", "system-id", "home/u/Bilder"},
        {"/home/u/Bilder/", "", "", std::nullopt},  // nothing to tell a medium by
    };
    for (const StoredMedium& s : stays) {
        const MediumPlace place = findMediumPlace(
            s, volumes, [&](const std::string& f) { return folders.count(f) > 0; },
            holderIn(volumes));
        // Only the kind is checked; the message names root and id because two rows share each
        // root.
        EXPECT_EQ(place.kind, Kind::Stored) << s.root << " " << s.id;
    }
}

}  // namespace
}  // namespace sorvinex
