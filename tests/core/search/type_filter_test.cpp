#include "core/search/type_filter.h"

#include <gtest/gtest.h>

namespace sorvinex {
namespace {

TEST(FileTypeFilter, CaptionsAreTheSixGroupsInOrder) {
    EXPECT_EQ(fileTypeFilterCaptions(), (std::vector<std::string>{"Alle Dateien", "Texte", "Bilder",
                                                                  "Videos", "E-Books", "Musik"}));
}

TEST(FileTypeFilter, SelectedGroupGivesItsExtensionList) {
    struct Case {
        int index;
        const char* list;
    } cases[] = {
        {0, "*.*"},
        {1, ".txt;.doc;.docx;.pdf;.tmdx;.odt;.rtf;.tex;.md;.log;.csv"},
        {2,
         ".bmp;.jpg;.jpeg;.gif;.ico;.mac;.pcx;.png;.psp;.tga;.tif;.webp;.heic;.jp2;.raw;.nef;"
         ".cr2"},
        {3, ".avi;.mpg;.mp4;.divx;.mkv;.mov;.mpeg;.wmv;.3gp;.vob"},
        {4, ".epub;.mobi;.azw;.azw3;.fb2;.cbz;.cbr;.pdf"},
        {5, ".wav;.mp3;.mid;.ogg;.flac;.wma;.aac;.m4a;.aiff;.mod;.xm;.s3m"},
        {-1, ""},  // no selection
        {6, ""},   // no part at that position
        {1000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetAktiverFilterWert(kFileTypeFilter, c.index), c.list) << c.index;
    }
}

TEST(FileTypeFilter, OnlyTheBarSeparates) {
    EXPECT_EQ(GetAktiverFilterWert("A | \"x\"|B||C|.c", 0), " \"x\"");
    EXPECT_EQ(GetAktiverFilterWert("A | \"x\"|B||C|.c", 1), "");
    EXPECT_EQ(GetAktiverFilterWert("A | \"x\"|B||C|.c", 2), ".c");
    EXPECT_EQ(GetAktiverFilterWert("A", 0), "");
    EXPECT_EQ(fileTypeFilterCaptions("A|x|B"), (std::vector<std::string>{"A", "B"}));
}

struct FilterCase {
    const char* name;
    int group;  // -1: no group selected
    bool passes;
};

class FilterMatch : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterMatch, NamePassesTheGroupOrNot) {
    const FilterCase& c = GetParam();
    const std::string filter = GetAktiverFilterWert(kFileTypeFilter, c.group);
    EXPECT_EQ(DateiPasstZumFilter(c.name, filter), c.passes) << c.name << " in group " << c.group;
    // The filter of the results view decides the same for the result line of that name (no
    // group selected shows every line there).
    HitList line;
    line.appendResult("E: Archiv", c.name);
    EXPECT_EQ(linesPassingFilter(line, filter).size(), c.passes || c.group < 0 ? 1u : 0u)
        << c.name << " in group " << c.group;
}

const FilterCase kFilterCases[] = {
    // group 0 lets everything pass, also names without extension and folder hits
    {"Bericht.pdf", 0, true},
    {"README", 0, true},
    {".profile", 0, true},
    {"", 0, true},
    // extension compared in lower case; only the last one counts
    {"Bericht.PDF", 1, true},
    {"Bericht.pdf.bak", 1, false},
    {"bericht.Pdf", 1, true},
    // .pdf is in two groups
    {"roman.pdf", 4, true},
    {"roman.pdf", 1, true},
    {"roman.pdf", 2, false},
    // no extension: fails every group but 0
    {"README", 1, false},
    {"", 5, false},
    {".profile", 1, false},
    {".txt", 1, false},
    {"..txt", 1, true},
    {"archiv.", 1, false},
    // the full stop of a folder does not count for a name without one
    {"Musik.alt\\liste", 1, false},
    {"Musik.alt/liste", 1, false},
    {"D:\\Fotos\\bild.JPG", 2, true},
    // entries are whole extensions, not masks or prefixes
    {"film.mp", 3, false},
    {"film.mp4", 3, true},
    {"song.mp3", 5, true},
    {"song.mp3", 3, false},
    {"bild.jpeg", 2, true},
    {"bild.jpg", 2, true},
    {"bild.jp", 2, false},
    // umlauts are not folded
    {"x.ÄVI", 3, false},
    // no group selected: nothing passes
    {"Bericht.pdf", -1, false},
    {"README", -1, false},
    {"", -1, false},
};
INSTANTIATE_TEST_SUITE_P(Groups, FilterMatch, ::testing::ValuesIn(kFilterCases));

TEST(FileTypeFilter, EntriesAreTrimmedAndLowerCased) {
    EXPECT_TRUE(DateiPasstZumFilter("a.TXT", " .Txt ; .doc"));
    EXPECT_TRUE(DateiPasstZumFilter("a.doc", " .Txt ; .doc"));
    EXPECT_TRUE(DateiPasstZumFilter("noext", ".txt; *.* "));
    // An empty entry matches nothing, also not a name without extension.
    EXPECT_FALSE(DateiPasstZumFilter("noext", ".txt;;"));
    EXPECT_FALSE(DateiPasstZumFilter("noext", ""));
}

}  // namespace
}  // namespace sorvinex
