/*
 * Lets the user edit the comment kept in a catalogue file. The first show queues a single read,
 * which remembers the file's path in `Datapath` and puts its comment into the field; Ok writes the
 * field back to that path and leaves the dialog open. `selectedFile_` is asked again on saving,
 * but once a path is remembered the answer only has to exist. Failures appear as messages, while
 * success and cancelling are noted in the main window's status bar.
 */
#include "ui/catalogue/comment_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
#include "ui/app/main_window_link.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {

// Empty paths, folders and paths that cannot be examined all give false, without an exception.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(toPath(path), ec);
}

}  // namespace

// `selectedFile` is called at each read and save, so whatever it refers to must outlive the
// dialog. An empty function counts as no selection.
TfrmComment::TfrmComment(MainWindowLink& main, SelectedFile selectedFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main),
      selectedFile_(std::move(selectedFile)) {
    setObjectName(QStringLiteral("frmComment"));
    setWindowTitle(toQ("Dateikommentar bearbeiten/einfügen"));
    setFixedSize(FormWidth, FormHeight);

    constexpr int margin = 16;
    lbledtCommentLabel = named(new QLabel(toQ("Geben Sie den gewünschten Kommentar ein:"), this),
                               "lbledtCommentLabel");
    lbledtCommentLabel->setGeometry(margin, 18, FormWidth - 2 * margin, 20);
    lbledtComment = named(new QLineEdit(this), "lbledtComment");
    lbledtComment->setPlaceholderText(toQ("Kommentar"));
    // A comment may be longer than a line edit takes by default; it must not be cut.
    lbledtComment->setMaxLength(std::numeric_limits<int>::max());
    lbledtComment->setGeometry(margin, 42, FormWidth - 2 * margin, 28);
    lbledtCommentLabel->setBuddy(lbledtComment);

    constexpr int buttonWidth = 120;
    constexpr int buttonHeight = 34;
    constexpr int buttonTop = FormHeight - margin - buttonHeight;
    bitbtnOK = makeButton(this, "bitbtnOK", "&Ok", "Eingabe bestätigen", QStyle::SP_DialogOkButton);
    // Both buttons are placed from the right edge: Ok starts 266 pixels from it (16 + 2 * 120 +
    // 10) and ends at 146, Cancel starts at 136, which leaves a gap of 10.
    bitbtnOK->setGeometry(FormWidth - margin - 2 * buttonWidth - 10, buttonTop, buttonWidth,
                          buttonHeight);
    // Enter in the field saves, as the button does; the dialog stays open.
    bitbtnOK->setDefault(true);
    bitbtnCancel =
        makeButton(this, "bitbtnCancel", "Ab&brechen", {}, QStyle::SP_DialogCancelButton);
    // Otherwise Cancel would become the default button while it has the focus, and Enter would
    // cancel instead of save.
    bitbtnCancel->setAutoDefault(false);
    bitbtnCancel->setGeometry(FormWidth - margin - buttonWidth, buttonTop, buttonWidth,
                              buttonHeight);
    connect(bitbtnOK, &QPushButton::clicked, this, &TfrmComment::bitbtnOKClick);
    connect(bitbtnCancel, &QPushButton::clicked, this, &TfrmComment::bitbtnCancelClick);
}

void TfrmComment::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they must not start a read.
    if (event->spontaneous() || activated_)
        return;
    activated_ = true;
    // Once, after the window is on screen: regaining the focus from its own messages must
    // not read the file again and throw away what the user typed. A message of the read
    // may close the window, which must not happen inside the show.
    QTimer::singleShot(0, this, [this] {
        // The user may have closed the dialog before the timer fires. If the dialog has been
        // destroyed, the call is dropped, because the timer is bound to it.
        if (isVisible())
            FormActivate();
    });
}

void TfrmComment::FormActivate() {
    setHint(lbledtComment,
            "Hier können Sie einen neuen Kommentar eingeben,\r\noder den bestehenden bearbeiten");
    ReadComment();
}

// Without a selection the dialog stays open after the message; when the file is missing or cannot
// be opened, it closes.
void TfrmComment::ReadComment() {
    const std::optional<std::string> selected = selectedFile_ ? selectedFile_() : std::nullopt;
    if (!selected) {
        dialogs().startDialog("Fehler", "Fehler: Keine Datei ausgewählt!", diError, dbOK);
        return;
    }
    // Remembered before the file is checked; from here on `EditComment` writes to this path.
    Datapath = *selected;
    LineReader lines;
    if (!isFile(Datapath) || !lines.openFile(Datapath)) {
        dialogs().startDialog("Fehler", "Datenbank-Datei nicht gefunden!", diError, dbOK);
        close();
        return;
    }
    // No value means that the file has no comment yet: the field is then emptied and the label
    // asks for a new one.
    if (const std::optional<std::string> comment = readDialogComment(lines)) {
        lbledtComment->setText(toQ(*comment));
        lbledtCommentLabel->setText(toQ("Korrigieren Sie den vorhandenen Kommentar:"));
        return;
    }
    lbledtComment->clear();
    lbledtCommentLabel->setText(toQ("Geben Sie einen neuen Kommentar ein:"));
}

void TfrmComment::bitbtnOKClick() {
    EditComment();
}

void TfrmComment::EditComment() {
    const std::optional<std::string> selected = selectedFile_ ? selectedFile_() : std::nullopt;
    if (!selected) {
        dialogs().startDialog("Fehler", "Bitte eine Datei auswählen!", diError, dbOK);
        return;
    }
    // Applies only when no read got as far as a path. Otherwise the file that was read stays the
    // target even if the selection has moved since, so one file's comment does not end up in
    // another.
    if (Datapath.empty())
        Datapath = *selected;
    const std::string comment = fromQ(lbledtComment->text());
    // Checked again because the file may have disappeared since it was read.
    if (!isFile(Datapath)) {
        dialogs().startDialog("Fehler", "Datei nicht gefunden!", diError, dbOK);
        return;
    }
    std::string why;
    // After a failure the dialog and the typed text remain, so the user can try again; `why`
    // supplies the reason for the message.
    if (!writeDialogComment(Datapath, comment, &why)) {
        dialogs().startDialog("Fehler", "Der Kommentar konnte nicht gespeichert werden:\r\n" + why,
                              diError, dbOK);
        return;
    }
    main_.setStatusText(1, "Der Kommentar wurde erfolgreich in der Datenbank gespeichert!");
}

// Discards only what was typed since the last save; a comment already stored with Ok stays in the
// file.
void TfrmComment::bitbtnCancelClick() {
    main_.setStatusText(1, "Der Kommentar wurde nicht verändert!");
    close();
}

void TfrmComment::keyPressEvent(QKeyEvent* event) {
    // Esc is the cancel button; the close box closes without a word.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject the dialog on Esc without the status text, so the key is handled
        // here. Esc with a modifier goes on to QDialog.
        bitbtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmComment::event(QEvent* event) {
    // Hints go where all of the program's hints go: the main window's status bar.
    if (event->type() == QEvent::StatusTip) {
        main_.showHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Reports the event as handled, so Qt does not pass the hint on to the parent widget as
        // well.
        return true;
    }
    return QDialog::event(event);
}

}  // namespace sorvinex
