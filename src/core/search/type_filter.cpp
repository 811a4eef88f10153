/*
 * Decides which result lines pass a file type filter. ExtensionList turns a semicolon list into
 * lower-case extensions, and ResultLineFilter cuts a result line down to its file name before
 * asking it. linesPassingFilter returns the indices of the passing lines and leaves the list
 * unchanged. The filter definition alternates captions and extension lists, separated by "|".
 */
#include "core/search/type_filter.h"

#include <numeric>

#include "core/search/search_match.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

// Part `index` of `text` split at `sep`; false when there are not that many parts.
bool partAt(std::string_view text, char sep, std::size_t index, std::string_view& part) {
    for (std::size_t i = 0;; ++i) {
        const std::size_t k = text.find(sep);
        if (i == index) {
            part = text.substr(0, k);
            return true;
        }
        if (k == std::string_view::npos)
            return false;
        text.remove_prefix(k + 1);
    }
}

// Extension of the name part: from its last full stop, unless that stop opens the name.
std::string_view extensionOf(std::string_view path) {
    // fileNamePart, not find_last_of: that one costs a memchr per byte.
    const std::string_view name = fileNamePart(path);
    // "a.tar.gz" gives ".gz" with its full stop, so a list entry needs one too; ".profile" gives
    // nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot);
}

// Both texts must have the same length, which the caller checks first; `lower` is indexed without
// a bound.
bool equalsLowered(std::string_view text, std::string_view lower) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != lower[i])
            return false;
    }
    return true;
}

}  // namespace

ExtensionList::ExtensionList(std::string_view list) {
    std::string_view rest = list;
    for (;;) {
        const std::size_t k = rest.find(';');
        const std::string_view entry = trimView(rest.substr(0, k));
        // An empty entry, as in ".txt;;.doc", would equal the empty extension and let names
        // without one pass.
        if (!entry.empty()) {
            std::string e = asciiLower(entry);
            any_ = any_ || e == "*.*";
            entries_.push_back(std::move(e));
        }
        if (k == std::string_view::npos)
            break;
        rest.remove_prefix(k + 1);
    }
}

bool ExtensionList::passes(std::string_view name) const {
    if (any_)
        return true;
    const std::string_view ext = extensionOf(name);
    for (const std::string& e : entries_) {
        if (e.size() == ext.size() && equalsLowered(ext, e))
            return true;
    }
    return false;
}

// A blank filter lets every line through here, while ExtensionList alone would then pass no name.
// all_ reads list_, so list_ must be initialised first.
ResultLineFilter::ResultLineFilter(std::string_view filter)
    : list_(filter), all_(trimView(filter).empty() || list_.passesEveryName()) {}

bool ResultLineFilter::passes(std::string_view line) const {
    if (all_)
        return true;
    // Without this cut, the name in a line such as ["Disk"] .profile would no longer begin with
    // its full stop and would gain an extension.
    const std::size_t at = line.find("] ");
    const std::string_view path = at == std::string_view::npos ? line : line.substr(at + 2);
    // A line ending in "\" or "/" has an empty name, so it passes only when all_ is set.
    return list_.passes(fileNamePart(path));
}

std::vector<std::string> fileTypeFilterCaptions(std::string_view definition) {
    std::vector<std::string> captions;
    std::string_view part;
    // "Text|.txt|All|*.*" yields "Text" and "All". An empty definition still yields one empty
    // caption.
    for (std::size_t i = 0; partAt(definition, '|', i, part); i += 2)
        captions.emplace_back(part);
    return captions;
}

std::string GetAktiverFilterWert(std::string_view definition, int itemIndex) {
    if (itemIndex < 0)
        return {};
    std::string_view part;
    // Item 1 reads part 3, the list after the second caption. A missing part gives an empty
    // filter, which linesPassingFilter takes as keeping every line.
    if (!partAt(definition, '|', 2 * static_cast<std::size_t>(itemIndex) + 1, part))
        return {};
    return std::string(part);
}

bool DateiPasstZumFilter(std::string_view Dateiname, std::string_view Filter) {
    return ExtensionList(Filter).passes(Dateiname);
}

std::vector<std::size_t> linesPassingFilter(const HitList& lines, std::string_view filter) {
    const ResultLineFilter types(filter);
    std::vector<std::size_t> keep;
    if (types.passesEveryLine()) {
        keep.resize(lines.size());
        // Three lines give 0, 1, 2 without a look at their text.
        std::iota(keep.begin(), keep.end(), std::size_t{0});
        return keep;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (types.passes(lines[i]))
            keep.push_back(i);
    }
    return keep;
}

}  // namespace sorvinex
