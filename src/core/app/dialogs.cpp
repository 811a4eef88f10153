/*
 * Holds the process-wide dialog implementation and routes the yes/no helpers through it. Until
 * setDialogs installs one, dialogs() hands out a silent object whose answers equal a closed
 * dialog. Callers therefore need no null check, and an unanswered question counts as "no".
 */
#include "core/app/dialogs.h"

namespace sorvinex {
namespace {

// Used before the program installed its windows: nothing is shown, every dialog is closed.
class SilentDialogs final : public Dialogs {
public:
    TDialogResult startDialog(const std::string&, const std::string&, TDialogIcon,
                              TDialogButtons) override {
        return drCancel;
    }
    int questionDialog(const std::string&, const std::string&, MessageIcon,
                       const std::vector<std::string>&) override {
        return -1;
    }
    void messageBox(const std::string&, const std::string&, MessageIcon) override {}
    void showMessage(const std::string&) override {}
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFile(const std::string&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
};

SilentDialogs silent;
// Not owned: the object must outlive its installation, or be replaced through setDialogs before it
// is destroyed.
Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs() {
    return installed ? *installed : silent;
}
void setDialogs(Dialogs* d) {
    installed = d;
}

bool askYesNo(const std::string& caption, const std::string& text) {
    // Index 0 is "Ja"; both "Nein" (1) and a closed dialog (-1) give false.
    return dialogs().questionDialog(caption, text, MessageIcon::Warning, {"Ja", "Nein"}) == 0;
}

bool askYesNoDefaultNo(const std::string& caption, const std::string& text) {
    // The 1 preselects "Nein". An implementation that doesn't override questionDialogWithDefault
    // ignores it and asks the plain question.
    return dialogs().questionDialogWithDefault(caption, text, MessageIcon::Warning, {"Ja", "Nein"},
                                               1) == 0;
}

}  // namespace sorvinex
