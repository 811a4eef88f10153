#include "core/catalogue/medium_place.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sorvinex {
namespace {

using Kind = MediumPlace::Kind;
using Volumes = std::vector<platform::VolumeIdentity>;

platform::VolumeIdentity vol(const std::string& mountPoint, const std::string& label,
                             const std::string& id = "") {
    platform::VolumeIdentity v;
    v.mountPoint = mountPoint;
    v.label = label;
    v.id = id;
    return v;
}

struct Case {
    const char* what;
    const char* storedRoot;
    const char* storedLabel;
    Volumes volumes;
    std::set<std::string> folders;  // what exists now
    Kind kind;
    std::vector<std::string> roots;
};

TEST(MediumPlace, FindsTheFolderOnTheMediumWhereverItIsMountedNow) {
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
        {"mounted by hand at the root of the medium",
         "/mnt/platte/",
         "FOTOS",
         {vol("/media/alice/FOTOS", "FOTOS")},
         {"/media/alice/FOTOS/"},
         Kind::Found,
         {"/media/alice/FOTOS/"}},
        {"the label twice in the path: the part after the last one first",
         "/media/alice/FOTOS/FOTOS/2019/",
         "FOTOS",
         {vol("/media/bob/FOTOS", "FOTOS")},
         {"/media/bob/FOTOS/FOTOS/2019/"},
         Kind::Found,
         {"/media/bob/FOTOS/FOTOS/2019/"}},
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
        const MediumPlace place =
            findMediumPlace(c.storedRoot, c.storedLabel, c.volumes,
                            [&](const std::string& folder) { return c.folders.count(folder) > 0; });
        EXPECT_EQ(place.kind, c.kind) << c.what;
        EXPECT_EQ(place.roots, c.roots) << c.what;
    }
}

}  // namespace
}  // namespace sorvinex
