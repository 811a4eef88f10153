/*
 * Asks for a catalogue's new name in a modal dialog and leaves the answer in NewFileName. The
 * caller fills the field through setCurrentName, and each text change then enables OK only while
 * the field holds something. A click on OK and leaving the field for the OK button both end in
 * bitbtnOkClick, which stores the name and accepts. The cancel button clears the name, tells the
 * main window and rejects.
 */
#include "ui/catalogue/rename_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/catalogue/catalogue_ops.h"
#include "ui/app/main_window_link.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {
constexpr int kMargin = 20;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 34;
constexpr int kButtonGap = 20;
constexpr int kButtonPanelHeight = 60;
}  // namespace

TfrmRename::TfrmRename(MainWindowLink& link)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      link_(link) {
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(toQ("Datei umbenennen"));
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    lbledtNewFileNameLabel =
        named(new QLabel(toQ("Geben Sie den neuen Namen ein:"), this), "lbledtNewFileNameLabel");
    lbledtNewFileNameLabel->setGeometry(kMargin, 24, ClientWidth - 2 * kMargin, 20);
    lbledtNewFileName = named(new QLineEdit(this), "lbledtNewFileName");
    lbledtNewFileName->setGeometry(kMargin, 48, ClientWidth - 2 * kMargin, 28);
    lbledtNewFileNameLabel->setBuddy(lbledtNewFileName);

    pnlButtons = named(new QWidget(this), "pnlButtons");
    pnlButtons->setGeometry(0, ClientHeight - kButtonPanelHeight, ClientWidth, kButtonPanelHeight);
    // Centres the two buttons as a pair: (360 - 2 * 110 - 20) / 2 = 60, so OK starts at 60 and the
    // cancel button at 60 + 110 + 20 = 190, ending 60 short of the right edge.
    const int left = (ClientWidth - 2 * kButtonWidth - kButtonGap) / 2;
    bitbtnOk = makeButton(pnlButtons, "bitbtnOk", "&Ok", {}, QStyle::SP_DialogOkButton);
    bitbtnOk->setGeometry(left, 8, kButtonWidth, kButtonHeight);
    bitbtnOk->setEnabled(false);
    bitbtnOk->setDefault(true);
    bitbtnCancel =
        makeButton(pnlButtons, "bitbtnCancel", "Ab&brechen", {}, QStyle::SP_DialogCancelButton);
    bitbtnCancel->setGeometry(left + kButtonWidth + kButtonGap, 8, kButtonWidth, kButtonHeight);

    connect(lbledtNewFileName, &QLineEdit::textChanged, this, &TfrmRename::lbledtNewFileNameChange);
    connect(lbledtNewFileName, &QLineEdit::editingFinished, this,
            &TfrmRename::lbledtNewFileNameEditingDone);
    connect(bitbtnOk, &QPushButton::clicked, this, &TfrmRename::bitbtnOkClick);
    connect(bitbtnCancel, &QPushButton::clicked, this, &TfrmRename::bitbtnCancelClick);

    // The dialog has no parent widget, so it is centred by hand; without a main widget its place
    // is left to Qt.
    if (QWidget* main = link_.mainWidget()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }
}

void TfrmRename::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    lbledtNewFileName->setFocus();
    FormActivate();
}

void TfrmRename::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange arrives on losing the focus as well as on gaining it, so isActiveWindow()
    // picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmRename::FormActivate() {
    lbledtNewFileName->selectAll();
}

void TfrmRename::lbledtNewFileNameChange(const QString& text) {
    // textChanged also fires for setText, so a name put in by setCurrentName enables OK without
    // any typing.
    bitbtnOk->setEnabled(!text.isEmpty());
}

void TfrmRename::lbledtNewFileNameEditingDone() {
    // Moving on from the field to the OK button confirms the dialog.
    if (isVisible() && QApplication::focusWidget() == bitbtnOk && bitbtnOk->isEnabled())
        bitbtnOkClick();
}

void TfrmRename::bitbtnOkClick() {
    // A mouse click on OK also ends the field's editing; the name is taken once.
    if (result() == QDialog::Accepted)
        return;
    const QString typed = lbledtNewFileName->text();
    // The typed text is compared with the shown form of the old name: if they match, the stored
    // bytes are used again, since broken bytes appear escaped in the field and converting the text
    // back would make the escapes part of the name.
    NewFileName = renameDialogName(
        !currentName_.empty() && typed == toShownQ(currentName_) ? currentName_ : fromQ(typed));
    accept();
}

void TfrmRename::setCurrentName(const std::string& name) {
    currentName_ = name;
    lbledtNewFileName->setText(toShownQ(name));
}

void TfrmRename::bitbtnCancelClick() {
    link_.setStatusText(1, "Umbenennung abgebrochen");
    NewFileName.clear();
    reject();
}

}  // namespace sorvinex
