#pragma once
// The comment dialog: shows the comment of the catalogue selected in the main window and
// writes a changed one back into the file.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvinex {

class MainWindowLink;

class TfrmComment : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 478;
    static constexpr int FormHeight = 176;

    // The file of the catalogue selected in the main window's list; nothing without one.
    using SelectedFile = std::function<std::optional<std::string>()>;

    TfrmComment(MainWindowLink& main, SelectedFile selectedFile, QWidget* parent = nullptr);

    // The catalogue file whose comment is shown; set when the comment is read.
    std::string Datapath;

    QLineEdit* lbledtComment = nullptr;
    QLabel* lbledtCommentLabel = nullptr;
    QPushButton* bitbtnOK = nullptr;
    QPushButton* bitbtnCancel = nullptr;

public slots:
    void FormActivate();
    void ReadComment();
    void bitbtnOKClick();
    void EditComment();
    void bitbtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    MainWindowLink& main_;
    SelectedFile selectedFile_;
    bool activated_ = false;
};

}  // namespace sorvinex
