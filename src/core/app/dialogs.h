#pragma once
// The one way the program talks to the user in a dialog. The program installs windows
// behind it; tests install a script that records each call and answers from a queue.
#include <optional>
#include <string>
#include <vector>

namespace sorvinex {

enum TDialogIcon : int { diNone = 0, diInfo = 1, diWarning = 2, diError = 3, diConfirmation = 4 };
enum TDialogButtons : int {
    dbYES = 0,  // not a valid button set
    dbOK = 1,
    dbYesNo = 2,
    dbOkCancel = 3,
    dbYesNoCancel = 4,
    dbRetryCancel = 5
};
enum TDialogResult : int { drNone = 0, drOK = 1, drCancel = 2, drYes = 3, drNo = 4, drRetry = 5 };

// Symbols of the platform's own message boxes.
enum class MessageIcon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The program's own message dialog.
    virtual TDialogResult startDialog(const std::string& headline, const std::string& question,
                                      TDialogIcon icon, TDialogButtons buttons) = 0;
    // The platform's question dialog with captioned buttons; returns the index of the
    // chosen button, or -1 when it was closed otherwise.
    virtual int questionDialog(const std::string& caption, const std::string& text,
                               MessageIcon icon, const std::vector<std::string>& buttons) = 0;
    // As questionDialog, with the button `defaultButton` chosen by Enter.
    virtual int questionDialogWithDefault(const std::string& caption, const std::string& text,
                                          MessageIcon icon, const std::vector<std::string>& buttons,
                                          int /*defaultButton*/) {
        return questionDialog(caption, text, icon, buttons);
    }
    // The platform's standard message box with a single OK button.
    virtual void messageBox(const std::string& title, const std::string& text,
                            MessageIcon icon) = 0;
    // The platform's simple message (no title of its own, OK button).
    virtual void showMessage(const std::string& text) = 0;
    // Folder and file choosers; nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& startFolder) = 0;
    virtual std::optional<std::string> chooseFile(const std::string& title,
                                                  const std::string& startFolder,
                                                  const std::string& filter) = 0;
};

// The platform's question dialog with "Ja" and "Nein" and a warning symbol; true for "Ja".
bool askYesNo(const std::string& caption, const std::string& text);
// The same with "Nein" chosen by Enter, for a "Ja" that would lose data.
bool askYesNoDefaultNo(const std::string& caption, const std::string& text);

// The installed implementation. Without one, every dialog answers as if closed.
Dialogs& dialogs();
// Installs `d` (not owned); nullptr restores the silent default.
void setDialogs(Dialogs* d);

}  // namespace sorvinex
