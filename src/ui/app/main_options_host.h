/*
 * Lets code that knows just the OptionsHost interface read and change the main window's controls.
 * It keeps no copies of their values, so a read reflects the widgets as they are at that moment.
 */
#pragma once
// The options store's view of the main window.
#include "core/config/options_store.h"

namespace sorvinex {

class TfrmMain;

class MainOptionsHost final : public OptionsHost {
public:
    explicit MainOptionsHost(TfrmMain& frm) : frm_(frm) {}

    bool searchFoldersChecked() const override;
    std::optional<OptionsWindowValues> optionsWindowValues() const override;
    int mainWindowLeft() const override;
    int mainWindowTop() const override;
    std::vector<std::string> searchHistoryItems() const override;
    void setSearchHistoryItems(const std::vector<std::string>& items) override;
    void setSearchHistoryDropDownCount(int rows) override;
    void setClearSearchHistoryEnabled(bool enabled) override;
    void showManualBackupPath(const std::string& path) override;
    void showCatalogueFolder(const std::string& path) override;
    void terminateApplication() override;

private:
    // Not owned: the window creates this host and must outlive it.
    TfrmMain& frm_;
};

}  // namespace sorvinex
