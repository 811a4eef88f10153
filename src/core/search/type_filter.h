#pragma once
// File-type groups of the search results: a filter definition alternates group captions
// and extension lists, separated by "|"; a list holds extensions with their full stop,
// separated by ";", or the mask "*.*" that lets every name pass.
#include <string>
#include <string_view>
#include <vector>

#include "core/search/hit_list.h"

namespace sorvinex {

// The six groups of the main window's filter box, group 0 ("Alle Dateien") selected first.
inline constexpr std::string_view kFileTypeFilter =
    "Alle Dateien|*.*|Texte|.txt;.doc;.docx;.pdf;.tmdx;.odt;.rtf;.tex;.md;.log;.csv|Bilder|"
    ".bmp;.jpg;.jpeg;.gif;.ico;.mac;.pcx;.png;.psp;.tga;.tif;.webp;.heic;.jp2;.raw;.nef;.cr2|"
    "Videos|.avi;.mpg;.mp4;.divx;.mkv;.mov;.mpeg;.wmv;.3gp;.vob|E-Books|"
    ".epub;.mobi;.azw;.azw3;.fb2;.cbz;.cbr;.pdf|Musik|"
    ".wav;.mp3;.mid;.ogg;.flac;.wma;.aac;.m4a;.aiff;.mod;.xm;.s3m";

// The group captions of a definition, in order (every part before a list).
std::vector<std::string> fileTypeFilterCaptions(std::string_view definition = kFileTypeFilter);

// The extension list of group `itemIndex` (-1: none selected); empty when there is no
// selection or the definition has no such part. Only "|" separates.
std::string GetAktiverFilterWert(std::string_view definition, int itemIndex);

// True when the extension of `Dateiname` (from the last full stop of its name part,
// lower-cased; none for a name part that only starts with a full stop) is an entry of
// `Filter`, or `Filter` holds "*.*". Entries are compared in lower case (A-Z only) with
// surrounding blanks removed; empty entries match nothing.
bool DateiPasstZumFilter(std::string_view Dateiname, std::string_view Filter);

// An extension list parsed once (entries trimmed and lower-cased): a name costs one
// comparison per entry and no allocation.
class ExtensionList {
public:
    explicit ExtensionList(std::string_view list);
    bool passesEveryName() const noexcept { return any_; }
    // The rule of DateiPasstZumFilter.
    bool passes(std::string_view name) const;

private:
    std::vector<std::string> entries_;
    bool any_ = false;
};

// The type filter of result lines, the rule of linesPassingFilter for one line at a time.
class ResultLineFilter {
public:
    explicit ResultLineFilter(std::string_view filter);
    bool passesEveryLine() const noexcept { return all_; }
    bool passes(std::string_view resultLine) const;

private:
    ExtensionList list_;
    bool all_;
};

// The indexes of the result lines ("[\"drive\"] path") whose name passes the extension
// list `filter` (trimmed; empty: every line). A folder hit ends in a delimiter: its name
// part is empty and passes no group.
std::vector<std::size_t> linesPassingFilter(const HitList& lines, std::string_view filter);

}  // namespace sorvinex
