#pragma once
// The rename dialog: asks for a catalogue's new name.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace sorvinex {

class MainWindowLink;

class TfrmRename : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 360;
    static constexpr int ClientHeight = 178;

    // `link` receives the status text of a cancel; the dialog is centred on its window.
    explicit TfrmRename(MainWindowLink& link);

    // Puts the catalogue's current name into the field. A name that is not valid UTF-8
    // shows its broken bytes escaped; confirmed unchanged, it stays the name it was.
    void setCurrentName(const std::string& name);

    // The confirmed name (a typed ".sorvx" dropped); empty unless confirmed.
    std::string NewFileName;

    QLabel* lbledtNewFileNameLabel = nullptr;
    QLineEdit* lbledtNewFileName = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* bitbtnOk = nullptr;
    QPushButton* bitbtnCancel = nullptr;

public slots:
    void FormActivate();
    void lbledtNewFileNameChange(const QString& text);
    void lbledtNewFileNameEditingDone();
    void bitbtnOkClick();
    void bitbtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MainWindowLink& link_;
    std::string currentName_;
};

}  // namespace sorvinex
