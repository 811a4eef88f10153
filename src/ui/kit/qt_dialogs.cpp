/*
 * Turns the program's dialog calls into modal Qt windows: UTF-8 arguments become QStrings on the
 * way in, and the outcome comes back as a button index, an optional path or nothing. Question
 * boxes, message boxes and choosers take the active window as parent, while startDialog hands over
 * to TfrmDialogExtra with the linked main window's widget. Boxes with only an OK button go through
 * runOkBox and both choosers through chosen; a file filter is rewritten by toQtFilter first.
 */
#include "ui/kit/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "ui/app/main_window_link.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/message_dialog.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            // Without a default label the compiler can warn when a new MessageIcon value has no
            // case here; until it gets one, such a value shows no icon.
            break;
    }
    return QMessageBox::NoIcon;
}

QString applicationTitle() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

// Dialogs without their own owner sit over the window the user works in.
QWidget* ownerWindow() {
    // Null while no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

void runOkBox(const QString& title, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, title.isEmpty() ? applicationTitle() : title, text, QMessageBox::Ok,
                    ownerWindow());
    // Left to guess, Qt would render text that looks like markup as rich text; this shows
    // characters such as "<" literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<std::string> chosen(const QString& path) {
    // A cancelled chooser returns an empty string, which becomes "no choice" here.
    if (path.isEmpty())
        return std::nullopt;
    // Qt answers "C:/Users/x" on Windows too; core and the catalogues take the system's form.
    return fromQ(QDir::toNativeSeparators(path));
}

}  // namespace

TDialogResult QtDialogs::startDialog(const std::string& headline, const std::string& question,
                                     TDialogIcon icon, TDialogButtons buttons) {
    return TfrmDialogExtra::StartDialog(headline, question, icon, buttons,
                                        link_ ? link_->mainWidget() : nullptr);
}

int QtDialogs::questionDialog(const std::string& caption, const std::string& text, MessageIcon icon,
                              const std::vector<std::string>& buttons) {
    // -1 fails the range check in questionDialogWithDefault, so no default button is set
    // explicitly.
    return questionDialogWithDefault(caption, text, icon, buttons, -1);
}

int QtDialogs::questionDialogWithDefault(const std::string& caption, const std::string& text,
                                         MessageIcon icon, const std::vector<std::string>& buttons,
                                         int defaultButton) {
    QMessageBox box(toQtIcon(icon), toQ(caption), displayText(toQ(text)), QMessageBox::NoButton,
                    ownerWindow());
    box.setTextFormat(Qt::PlainText);
    // Kept in the caller's order, so a position in this list is the index the caller knows the
    // button by.
    QList<QAbstractButton*> added;
    for (const std::string& b : buttons)
        added.append(box.addButton(toQ(b), QMessageBox::AcceptRole));
    // A hidden escape button lets Esc and the close box end the box without choosing.
    QPushButton* closer = box.addButton(QMessageBox::Cancel);
    closer->hide();
    box.setEscapeButton(closer);
    // An index outside the list is ignored rather than used to reach a button that does not exist.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(static_cast<QPushButton*>(added[defaultButton]));
    box.exec();
    // The hidden button is not in the list, so ending the box without a choice gives -1. With
    // three buttons, clicking the second gives 1.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

void QtDialogs::messageBox(const std::string& title, const std::string& text, MessageIcon icon) {
    runOkBox(toQ(title), displayText(toQ(text)), toQtIcon(icon));
}

void QtDialogs::showMessage(const std::string& text) {
    runOkBox(applicationTitle(), displayText(toQ(text)), QMessageBox::NoIcon);
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& title,
                                                   const std::string& startFolder) {
    return chosen(QFileDialog::getExistingDirectory(ownerWindow(), toQ(title), toQ(startFolder)));
}

std::optional<std::string> QtDialogs::chooseFile(const std::string& title,
                                                 const std::string& startFolder,
                                                 const std::string& filter) {
    return chosen(QFileDialog::getOpenFileName(ownerWindow(), toQ(title), toQ(startFolder),
                                               toQ(toQtFilter(filter))));
}

// Reads the parts in pairs of description and patterns. "Text|*.txt;*.log|All (*.*)|*.*" becomes
// "Text (*.txt *.log);;All (*.*)": the first pair gets parentheses added, the second already shows
// its patterns and is kept as it is.
std::string QtDialogs::toQtFilter(const std::string& filter) {
    // Text without a "|" gives a single part and is returned unchanged, which is how a filter
    // already in Qt's form passes through.
    const QStringList parts = toQ(filter).split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    QStringList entries;
    // A description left at the end without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        // The comparison below uses this blank-separated form, so a description that shows
        // "(*.txt;*.log)" does not match and gets a second pair of parentheses.
        const QString spaced = QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses; a description may already show them.
        if (description.endsWith(QLatin1Char(')')) &&
            description.contains(QLatin1Char('(') + spaced + QLatin1Char(')'))) {
            entries.append(description);
        } else {
            entries.append(description + QStringLiteral(" (") + spaced + QLatin1Char(')'));
        }
    }
    return fromQ(entries.join(QStringLiteral(";;")));
}

}  // namespace sorvinex
