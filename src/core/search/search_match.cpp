/*
 * Tests folder paths and file texts against a search term in two independent ways. SearchQuery's
 * members scan the text in place and fold case byte by byte, while the two Literally functions
 * build lower-cased copies. searchCatalogueReference uses the latter: it carries the latest drive
 * and root from line to line, joins the root with each entry and appends the hits.
 */
#include "core/search/search_match.h"

#include "core/catalogue/catalogue_format.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

constexpr std::size_t npos = std::string_view::npos;

inline char lowerByte(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// First k >= from where `lowerNeedle` occurs in `hay` with A-Z folded; npos if none.
std::size_t findFolded(std::string_view hay, std::string_view lowerNeedle,
                       std::size_t from) noexcept {
    const std::size_t n = lowerNeedle.size();
    // The size test also keeps hay.size() - n below from wrapping. An empty needle counts as no
    // match, so an empty term matches no file.
    if (n == 0 || hay.size() < n)
        return npos;
    const char first = lowerNeedle[0];
    for (std::size_t k = from, last = hay.size() - n; k <= last; ++k) {
        if (lowerByte(hay[k]) != first)
            continue;
        std::size_t j = 1;
        while (j < n && lowerByte(hay[k + j]) == lowerNeedle[j])
            ++j;
        if (j == n)
            return k;
    }
    return npos;
}

bool isWordSeparator(char c) noexcept {
    return c == ' ' || c == '-' || c == '_';
}

}  // namespace

// plain_ is cut from spaced_, so spaced_ has to stay declared first. Typing " Foo" gives "  foo "
// and "foo".
SearchQuery::SearchQuery(std::string_view typedTerm, bool wholeWords)
    : spaced_(" " + asciiLower(typedTerm) + " "),
      plain_(trimView(spaced_)),
      wholeWords_(wholeWords) {}

// The pattern keeps typed blanks and is at least two blanks long, so an empty term hits a folder
// path with two blanks in a row.
bool SearchQuery::folderMatches(std::string_view folderPath) const noexcept {
    return findFolded(folderPath, spaced_, 0) != npos;
}

bool SearchQuery::fileMatches(std::string_view s, std::size_t from) const noexcept {
    const std::size_t n = plain_.size();
    // Moves on by one byte, not by the term's length, since occurrences can overlap. For "a-a" in
    // "xa-a-a" the one at 1 fails because of the "x", while the one at 3 follows a hyphen and ends
    // the text: a hit.
    for (std::size_t k = findFolded(s, plain_, from); k != npos; k = findFolded(s, plain_, k + 1)) {
        if (!wholeWords_)
            return true;
        const bool atStart = k == 0;
        const bool atEnd = k + n == s.size();
        const char before = atStart ? '\0' : s[k - 1];
        const char after = atEnd ? '\0' : s[k + n];
        if ((atStart || before == ' ') && (atEnd || after == ' '))
            return true;
        if ((before == '-' || before == '_') && after == before)
            return true;
        // For "foo", "my_foo" is a hit here but "my_foo.txt" is not, as a full stop is no
        // separator.
        if ((atEnd && !atStart && isWordSeparator(before)) ||
            (atStart && !atEnd && isWordSeparator(after)))
            return true;
    }
    return false;
}

bool folderMatchesLiterally(const SearchQuery& query, std::string_view folderPath) {
    return asciiLower(folderPath).find(query.spacedTerm()) != std::string::npos;
}

bool fileMatchesLiterally(const SearchQuery& query, std::string_view fileText) {
    const std::string& plain = query.plainTerm();
    // Needed because find("") succeeds at 0 and would make every text a hit in substring mode.
    if (plain.empty())
        return false;
    const std::string lower = asciiLower(fileText);
    if (!query.wholeWords())
        return lower.find(plain) != std::string::npos;
    // The added blanks let one find cover the text's start and end too. The ends_with and
    // starts_with below take the unpadded text, since the padded one begins and ends with a blank.
    const std::string padded = " " + lower + " ";
    if (padded.find(" " + plain + " ") != std::string::npos)
        return true;
    for (const char c : {' ', '-', '_'}) {
        const std::string sep(1, c);
        if (padded.find(sep + plain + sep) != std::string::npos || lower.ends_with(sep + plain) ||
            lower.starts_with(plain + sep))
            return true;
    }
    return false;
}

std::string_view fileNamePart(std::string_view path) noexcept {
    std::size_t k = path.size();
    while (k > 0 && path[k - 1] != '\\' && path[k - 1] != '/')
        --k;
    return path.substr(k);
}

std::string_view StripPrefix(std::string_view line) noexcept {
    if (line.size() < 3 || line[0] != '[' || line[2] != ']')
        return line;
    const char c = line[1];
    if (c != 'D' && c != 'V' && c != 'K' && c != 'L')
        return line;
    return trimView(line.substr(3));
}

ScanResult searchCatalogueReference(std::string_view bytes, const SearchQuery& query,
                                    const SearchControl& control, HitList& hits) {
    LineReader lines(bytes);
    std::string drive;
    std::string root;
    std::string_view line;
    while (lines.next(line)) {
        // The line just fetched is still untested, so its start is the stop offset. The
        // subtraction relies on `line` pointing into `bytes`.
        if (control.cancelled())
            return {ScanOutcome::Cancelled, static_cast<std::uint64_t>(line.data() - bytes.data())};
        const ClassifiedLine c = classifyForSearch(line);
        switch (c.kind) {
            case LineKind::Drive:
                drive = c.value;
                break;
            case LineKind::Root:
                root = withRootSeparator(c.value);
                break;
            case LineKind::Folder:
                if (control.folderOption()) {
                    const std::string folder = entryPath(root, c.value) + catalogueSeparator(root);
                    if (folderMatchesLiterally(query, folder))
                        hits.appendResult(drive, folder);
                }
                break;
            case LineKind::File: {
                std::string text = entryPath(root, c.value);
                // fileNamePart points into `text`, so the name is copied out before `text` is
                // replaced.
                if (!control.folderOption())
                    text = std::string(fileNamePart(text));
                if (fileMatchesLiterally(query, text))
                    hits.appendResult(drive, text);
                break;
            }
            default:
                break;
        }
    }
    return {};
}

}  // namespace sorvinex
