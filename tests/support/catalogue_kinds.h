#pragma once
// Which entries of the catalogue folder are catalogues: one table for every place that
// lists them (the catalogue list, the search, the browser tree, the backup writer).
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/temp_dir.h"

namespace sorvinex::test {

enum class EntryKind { File, Folder, LinkToFile, LinkToFolder, DanglingLink, Pipe };

// What the search does with an entry it was handed.
enum class Searched { No, Read, Skipped };
// What the backup writer does with it.
enum class BackedUp { No, Stored, LeftOut, Refused };

struct CatalogueKindCase {
    const char* label;
    const char* name;  // in the catalogue folder; "/" puts it into a sub-folder
    EntryKind kind;
    const char* row;  // the catalogue list's row, nullptr when not listed
    Searched searched;
    bool inTree;  // a catalogue of the browser's tree, under the row's text
    BackedUp backedUp;
};

inline void PrintTo(const CatalogueKindCase& c, std::ostream* os) {
    *os << c.label;
}

// A catalogue with one file line, "[D] treffer.txt".
inline constexpr const char* kKindCatalogue =
    "[Drive] E: \r\n[Root] E:\\\r\n\r\n[D] treffer.txt\r\n";

inline std::vector<CatalogueKindCase> catalogueKindTable() {
    using enum EntryKind;
    std::vector<CatalogueKindCase> cases = {
        {"Plain", "Urlaub 2020.sorvx", File, "Urlaub 2020", Searched::Read, true, BackedUp::Stored},
        {"UpperCase", "x.SORVX", File, "x", Searched::Read, true, BackedUp::Stored},
        {"MixedCase", "Gemischt.SorVx", File, "Gemischt", Searched::Read, true, BackedUp::Stored},
        {"TwoDots", "a.b.sorvx", File, "a.b", Searched::Read, true, BackedUp::Stored},
        {"Twice", "a.sorvx.sorvx", File, "a.sorvx", Searched::Read, true, BackedUp::Stored},
        {"Hidden", ".versteckt.sorvx", File, ".versteckt", Searched::Read, true, BackedUp::Stored},
        {"OnlyExtension", ".sorvx", File, "", Searched::Read, true, BackedUp::Stored},
        {"Umlaut", "Übersicht.sorvx", File, "Übersicht", Searched::Read, true, BackedUp::Stored},
        {"OtherEnding", "x.sorvx.bak", File, nullptr, Searched::No, false, BackedUp::No},
        {"NoDot", "xsorvx", File, nullptr, Searched::No, false, BackedUp::No},
        {"Text", "notiz.txt", File, nullptr, Searched::No, false, BackedUp::No},
        {"Temporary", "a.sorvx.0123456789abcdef.tmp", File, nullptr, Searched::No, false,
         BackedUp::No},
        {"InSubFolder", "unter/c.sorvx", File, nullptr, Searched::No, false, BackedUp::No},
        {"Folder", "Ordner.sorvx", Folder, "Ordner", Searched::No, false, BackedUp::LeftOut},
    };
#ifndef _WIN32
    const std::vector<CatalogueKindCase> links = {
        {"LinkToFile", "Verweis.sorvx", LinkToFile, "Verweis", Searched::Read, true,
         BackedUp::Stored},
        {"LinkToFolder", "Ordnerverweis.sorvx", LinkToFolder, "Ordnerverweis", Searched::No, false,
         BackedUp::LeftOut},
        {"DanglingLink", "Weg.sorvx", DanglingLink, "Weg", Searched::Skipped, false,
         BackedUp::Refused},
        {"Pipe", "Rohr.sorvx", Pipe, "Rohr", Searched::Skipped, false, BackedUp::LeftOut},
    };
    cases.insert(cases.end(), links.begin(), links.end());
#endif
    return cases;
}

// Makes the entry of `c` in `folder`; links point into `elsewhere`.
inline void makeCatalogueKind(const CatalogueKindCase& c, const TempDir& folder,
                              const TempDir& elsewhere) {
    namespace fs = std::filesystem;
    const fs::path at = folder.path() / utf8Path(c.name);
    switch (c.kind) {
        case EntryKind::File:
            folder.write(c.name, kKindCatalogue);
            break;
        case EntryKind::Folder:
            fs::create_directories(at);
            break;
        case EntryKind::LinkToFile:
            fs::create_symlink(elsewhere.write("ziel.txt", kKindCatalogue), at);
            break;
        case EntryKind::LinkToFolder:
            fs::create_directories(elsewhere.path() / "ordner");
            fs::create_directory_symlink(elsewhere.path() / "ordner", at);
            break;
        case EntryKind::DanglingLink:
            fs::create_symlink(elsewhere.path() / "fehlt", at);
            break;
        case EntryKind::Pipe:
#ifndef _WIN32
            ::mkfifo(at.c_str(), 0600);
#endif
            break;
    }
}

}  // namespace sorvinex::test
