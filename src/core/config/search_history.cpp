/*
 * Carries the search box's entries between the host window and numbered keys in one INI section.
 * Loading filters and sorts the keys before handing their values to the host; saving rebuilds the
 * section from the host's list. Both read the option variables, so the options must be loaded
 * first.
 */
#include "core/config/search_history.h"

#include <algorithm>
#include <utility>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

constexpr const char* kHistorySection = "SearchHistory";

std::string historyFile() {
    return GetConfigPath() + HISTORY_FILE;
}

// History entries Search0..Search<limit-1> in index order. Walks the keys that exist
// instead of every index, so a huge limit in a damaged file cannot stall the start.
std::vector<std::string> historyEntries(const IniFile& ini, int limit) {
    std::vector<std::pair<int, std::string>> found;
    for (auto& [key, value] : ini.sectionValues(kHistorySection)) {
        if (value.empty() || key.size() < 7 || !equalsIgnoreAsciiCase(key.substr(0, 6), "Search"))
            continue;
        std::string digits = key.substr(6);
        // Accepts only the spelling saving produces: "Search0" and "Search7" pass, "Search07" does
        // not.
        if (digits.size() > 1 && digits.front() == '0')
            continue;
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int index = 0;
        // Gaps are harmless, as only the order of the indexes counts; with a limit of 20, Search19
        // is the last one taken.
        if (!parseInt32(digits, index) || index >= limit)
            continue;
        found.emplace_back(index, value);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> items;
    for (auto& f : found)
        items.push_back(std::move(f.second));
    return items;
}

}  // namespace

void LoadSearchHistory() {
    const IniFile ini(historyFile());
    const std::vector<std::string> items = historyEntries(ini, OptMaxHistoryEntries);
    if (OptionsHost* host = optionsHost()) {
        host->setSearchHistoryItems(items);
        host->setClearSearchHistoryEnabled(!items.empty());
    }
}

bool SaveSearchHistory() {
    int n = OptMaxHistoryEntries;
    OptionsHost* host = optionsHost();
    if (host) {
        // The window's number takes precedence over the variable, which may still hold a different
        // one.
        if (auto w = host->optionsWindowValues())
            n = w->historyEntries;
    }
    const OptionRow& limit = optionRow(&OptMaxHistoryEntries);
    n = std::clamp(n, limit.minimum, limit.maximum);

    IniFile ini(historyFile());
    // Without this, a list shrunk from ten entries to three would leave Search3 to Search9 behind,
    // and the next load would bring them back.
    ini.eraseSection(kHistorySection);
    if (OptSuchhistorySpeichern && host) {
        const std::vector<std::string> items = host->searchHistoryItems();
        const int count = std::min(n, static_cast<int>(items.size()));
        for (int i = 0; i < count; ++i)
            ini.writeString(kHistorySection, "Search" + std::to_string(i),
                            items[static_cast<size_t>(i)]);
    }
    return saveConfigIni(ini);
}

}  // namespace sorvinex
