#pragma once
// The program's dialogs shown as real windows.
#include "core/app/dialogs.h"

namespace sorvinex {

class MainWindowLink;

class QtDialogs final : public Dialogs {
public:
    // The message dialog sits over the linked main window while that is visible (not owned;
    // nullptr: over the active window).
    void setMainWindowLink(MainWindowLink* link) { link_ = link; }

    TDialogResult startDialog(const std::string& headline, const std::string& question,
                              TDialogIcon icon, TDialogButtons buttons) override;
    int questionDialog(const std::string& caption, const std::string& text, MessageIcon icon,
                       const std::vector<std::string>& buttons) override;
    int questionDialogWithDefault(const std::string& caption, const std::string& text,
                                  MessageIcon icon, const std::vector<std::string>& buttons,
                                  int defaultButton) override;
    void messageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
    void showMessage(const std::string& text) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    // `filter` is "Description|patterns|Description|patterns…" (patterns separated by ";"),
    // or a filter in Qt's own form.
    std::optional<std::string> chooseFile(const std::string& title, const std::string& startFolder,
                                          const std::string& filter) override;

    // The chooser filter in Qt's "Description (patterns);;…" form.
    static std::string toQtFilter(const std::string& filter);

private:
    MainWindowLink* link_ = nullptr;
};

}  // namespace sorvinex
