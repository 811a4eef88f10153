/*
 * Plain public fields stand in for the windows: a test fills those the const getters return and
 * reads back what the setters left. Each setter keeps just its last value, so earlier calls are
 * lost.
 */
#pragma once
// The windows as the options store sees them, recording what the store shows in them.
#include <optional>
#include <string>
#include <vector>

#include "core/config/options_store.h"

namespace sorvinex::test {

class FakeOptionsHost : public OptionsHost {
public:
    bool searchFolders = false;
    std::optional<OptionsWindowValues> window;
    std::vector<std::string> history;
    int dropDownCount = -1;
    int clearEnabled = -1;  // -1: never set
    std::string shownBackupPath;
    std::string shownCatalogueFolder;
    int terminations = 0;

    bool searchFoldersChecked() const override { return searchFolders; }
    std::optional<OptionsWindowValues> optionsWindowValues() const override { return window; }
    // Fixed and different from the top of 42, so swapped coordinates show up in a test.
    int mainWindowLeft() const override { return 31; }
    int mainWindowTop() const override { return 42; }
    std::vector<std::string> searchHistoryItems() const override { return history; }
    // Overwrites the list that searchHistoryItems returns, so a later read gets these items and no
    // longer the test's own.
    void setSearchHistoryItems(const std::vector<std::string>& items) override { history = items; }
    void setSearchHistoryDropDownCount(int rows) override { dropDownCount = rows; }
    void setClearSearchHistoryEnabled(bool e) override { clearEnabled = e; }
    void showManualBackupPath(const std::string& p) override { shownBackupPath = p; }
    void showCatalogueFolder(const std::string& p) override { shownCatalogueFolder = p; }
    // Just counts, so control returns to the caller and the test process runs on.
    void terminateApplication() override { ++terminations; }
};

}  // namespace sorvinex::test
