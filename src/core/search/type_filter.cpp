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
    const std::size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot);
}

}  // namespace

std::vector<std::string> fileTypeFilterCaptions(std::string_view definition) {
    std::vector<std::string> captions;
    std::string_view part;
    for (std::size_t i = 0; partAt(definition, '|', i, part); i += 2)
        captions.emplace_back(part);
    return captions;
}

std::string GetAktiverFilterWert(std::string_view definition, int itemIndex) {
    if (itemIndex < 0)
        return {};
    std::string_view part;
    if (!partAt(definition, '|', 2 * static_cast<std::size_t>(itemIndex) + 1, part))
        return {};
    return std::string(part);
}

bool DateiPasstZumFilter(std::string_view Dateiname, std::string_view Filter) {
    const std::string ext = asciiLower(extensionOf(Dateiname));
    const std::string filter = asciiLower(Filter);
    std::string_view rest = filter;
    while (!rest.empty()) {
        const std::size_t k = rest.find(';');
        const std::string_view entry = trimView(rest.substr(0, k));
        if (!entry.empty() && (entry == ext || entry == "*.*"))
            return true;
        if (k == std::string_view::npos)
            break;
        rest.remove_prefix(k + 1);
    }
    return false;
}

std::vector<std::size_t> linesPassingFilter(const HitList& lines, std::string_view filter) {
    const std::string list = trim(filter);
    std::vector<std::size_t> keep;
    if (list.empty()) {
        keep.resize(lines.size());
        std::iota(keep.begin(), keep.end(), std::size_t{0});
        return keep;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t at = line.find("] ");
        const std::string_view path = at == std::string_view::npos ? line : line.substr(at + 2);
        if (DateiPasstZumFilter(fileNamePart(path), list))
            keep.push_back(i);
    }
    return keep;
}

}  // namespace sorvinex
