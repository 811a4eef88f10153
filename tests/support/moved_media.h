#pragma once
// Real media read in at one place and found again at another: the cases where finding the
// medium by its label alone went wrong. Each case mounts its loop media, writes the
// catalogue as the read-in left it, moves the media and says which folder is the right one
// now, or that none is. The command line, the browser and the refresh run the same table.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/medium_line.h"
#include "support/loop_medium.h"
#include "support/temp_dir.h"

namespace sorvinex::test {

enum class MovedCase {
    // Read in below a hand-made mount point; mounted elsewhere with the folder renamed.
    SubFolderRenamed,
    SubFolderRenamedWithId,
    // The medium holds a folder named like itself: …/L/L/2020 beside …/L/2020.
    FolderNamedLikeLabel,
    // Mounted by hand at a folder that stays behind empty when the medium is unmounted.
    HandMountEmptyFolderLeft,
    // Another medium of the same label is mounted, the catalogue's own one is not …
    SameLabelOnlyTheOther,
    // … or both are.
    SameLabelBoth,
    // The other medium of the same label sits at the old mount point.
    OtherMediumAtTheOldPlace,
};

inline const char* movedCaseName(MovedCase c) {
    switch (c) {
        case MovedCase::SubFolderRenamed:
            return "SubFolderRenamed";
        case MovedCase::SubFolderRenamedWithId:
            return "SubFolderRenamedWithId";
        case MovedCase::FolderNamedLikeLabel:
            return "FolderNamedLikeLabel";
        case MovedCase::HandMountEmptyFolderLeft:
            return "HandMountEmptyFolderLeft";
        case MovedCase::SameLabelOnlyTheOther:
            return "SameLabelOnlyTheOther";
        case MovedCase::SameLabelBoth:
            return "SameLabelBoth";
        case MovedCase::OtherMediumAtTheOldPlace:
            return "OtherMediumAtTheOldPlace";
    }
    return "";
}

inline const std::vector<MovedCase>& allMovedCases() {
    static const std::vector<MovedCase> all = {
        MovedCase::SubFolderRenamed,         MovedCase::SubFolderRenamedWithId,
        MovedCase::FolderNamedLikeLabel,     MovedCase::HandMountEmptyFolderLeft,
        MovedCase::SameLabelOnlyTheOther,    MovedCase::SameLabelBoth,
        MovedCase::OtherMediumAtTheOldPlace,
    };
    return all;
}

class MovedMedia {
public:
    using Fs = LoopMedium::Fs;

    // `tag` keeps the labels of test programs running side by side apart (the mount table
    // is the whole system's): one letter per program.
    MovedMedia(MovedCase c, Fs fs, char tag) : fs_(fs) {
        char text[16];
        std::snprintf(text, sizeof text, "SVX%c%d%04X", tag, static_cast<int>(c),
                      static_cast<unsigned>(::getpid()) & 0xFFFFu);
        label = text;
        ready = arrange(c);
    }

    bool ready = false;
    std::string label;
    std::string catalogue;  // the catalogue file's bytes: one file, "Foto.jpg", in its root
    std::optional<std::string> expectedRoot;  // with the trailing "/"; nullopt: none is right
    TempDir media;

    std::string at(const std::string& name) const { return media.file(name); }

private:
    LoopMedium& medium() {
        media_.push_back(std::make_unique<LoopMedium>(media, label, fs_));
        return *media_.back();
    }
    void write(const std::string& root, const std::optional<MediumInfo>& info) {
        catalogue = "[Drive] /: " + label + "\r\n[Root] " + root + "\r\n\r\n[D] Foto.jpg\r\n";
        if (info)
            catalogue += formatMediumLine(*info) + "\r\n";
    }
    static MediumInfo identity(const LoopMedium& m, const std::string& path) {
        MediumInfo info;
        info.id = m.id();
        info.fs = m.fsType();
        info.path = path;
        return info;
    }

    bool arrange(MovedCase c) {
        const std::string L = label;
        switch (c) {
            case MovedCase::SubFolderRenamed:
            case MovedCase::SubFolderRenamedWithId: {
                LoopMedium& m = medium();
                if (!m.mountAt(at("hand")))
                    return false;
                media.write("hand/Bilder/Italien/Foto.jpg", "x");
                media.write("hand/Foto.jpg", "am Wurzelverzeichnis");
                write(at("hand/Bilder/Italien") + "/",
                      c == MovedCase::SubFolderRenamedWithId
                          ? std::optional<MediumInfo>(identity(m, "Bilder/Italien"))
                          : std::nullopt);
                if (!m.mountAt(at("bob/" + L + " Ärger")))
                    return false;
                std::filesystem::rename(at("bob/" + L + " Ärger/Bilder/Italien"),
                                        at("bob/" + L + " Ärger/Bilder/Rom"));
                return true;
            }
            case MovedCase::FolderNamedLikeLabel: {
                LoopMedium& m = medium();
                if (!m.mountAt(at("alice/" + L)))
                    return false;
                media.write("alice/" + L + "/" + L + "/2020/Foto.jpg", "x");
                media.write("alice/" + L + "/2020/Foto.jpg", "y");
                write(at("alice/" + L + "/" + L + "/2020") + "/", std::nullopt);
                if (!m.mountAt(at("bob/" + L)))
                    return false;
                expectedRoot = at("bob/" + L + "/" + L + "/2020") + "/";
                return true;
            }
            case MovedCase::HandMountEmptyFolderLeft: {
                LoopMedium& m = medium();
                if (!m.mountAt(at("hand")))
                    return false;
                media.write("hand/Foto.jpg", "x");
                write(at("hand") + "/", identity(m, ""));
                if (!m.mountAt(at("anders")))
                    return false;
                expectedRoot = at("anders") + "/";
                return true;
            }
            case MovedCase::SameLabelOnlyTheOther:
            case MovedCase::SameLabelBoth: {
                LoopMedium& own = medium();
                LoopMedium& other = medium();
                if (!own.mountAt(at("alice/" + L)))
                    return false;
                media.write("alice/" + L + "/Urlaub/Foto.jpg", "x");
                write(at("alice/" + L + "/Urlaub") + "/", identity(own, "Urlaub"));
                own.unmount();
                if (!other.mountAt(at("bob/" + L)))
                    return false;
                media.write("bob/" + L + "/Urlaub/Foto.jpg", "y");
                if (c == MovedCase::SameLabelBoth) {
                    if (!own.mountAt(at("bob/" + L + "1")))
                        return false;
                    expectedRoot = at("bob/" + L + "1/Urlaub") + "/";
                }
                return true;
            }
            case MovedCase::OtherMediumAtTheOldPlace: {
                LoopMedium& own = medium();
                LoopMedium& other = medium();
                if (!own.mountAt(at("alice/" + L)))
                    return false;
                media.write("alice/" + L + "/Foto.jpg", "x");
                write(at("alice/" + L) + "/", identity(own, ""));
                if (!own.mountAt(at("bob/" + L)) || !other.mountAt(at("alice/" + L)))
                    return false;
                media.write("alice/" + L + "/Foto.jpg", "y");
                expectedRoot = at("bob/" + L) + "/";
                return true;
            }
        }
        return false;
    }

    Fs fs_;
    // Declared after `media`: unmounted before the folders are removed.
    std::vector<std::unique_ptr<LoopMedium>> media_;
};

// Every case on each file system with an identity: ext4, FAT ("XXXX-XXXX") and btrfs.
struct MovedMediaParam {
    MovedCase which;
    LoopMedium::Fs fs;
};
inline std::vector<MovedMediaParam> movedMediaParams() {
    std::vector<MovedMediaParam> all;
    for (const LoopMedium::Fs fs :
         {LoopMedium::Fs::Ext4, LoopMedium::Fs::Vfat, LoopMedium::Fs::Btrfs})
        for (const MovedCase c : allMovedCases())
            all.push_back({c, fs});
    return all;
}
inline std::string movedMediaParamName(const MovedMediaParam& p) {
    const char* fs = p.fs == LoopMedium::Fs::Ext4    ? "Ext4"
                     : p.fs == LoopMedium::Fs::Btrfs ? "Btrfs"
                                                     : "Vfat";
    return std::string(movedCaseName(p.which)) + fs;
}

}  // namespace sorvinex::test
