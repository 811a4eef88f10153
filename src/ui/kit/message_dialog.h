#pragma once
// The program's own message dialog: sizes itself to the message, centres its buttons
// and answers which button closed it.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <string>

#include "core/app/dialogs.h"

class QFontMetrics;
class QFrame;
class QLabel;
class QPushButton;

namespace sorvinex {

class TfrmDialogExtra : public QDialog {
    Q_OBJECT
public:
    // What a button closes the dialog with (the QDialog result code).
    enum ModalResult : int { mrNone = 0, mrOK = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7 };

    static constexpr int MinWidth = 450;
    static constexpr int MaxWidth = 800;
    static constexpr int ButtonSpacing = 15;

    // Builds, arranges and positions the dialog without showing it (no owner). It sits over
    // `mainWindow` while that is visible, else over the active window or the screen.
    TfrmDialogExtra(const std::string& headline, const std::string& question, TDialogIcon icon,
                    TDialogButtons buttons, const QWidget* mainWindow = nullptr);

    // Builds a dialog, shows it modally, destroys it and returns the pressed button.
    static TDialogResult StartDialog(const std::string& headline, const std::string& question,
                                     TDialogIcon icon, TDialogButtons buttons,
                                     const QWidget* mainWindow = nullptr);

    static void AdjustDialogWidth(TfrmDialogExtra& dlg);
    static void AdjustButtonPositions(TfrmDialogExtra& dlg);
    // 1 + the number of CR LF pairs.
    static int CountLineBreaks(const QString& infoText);
    // Widest line in pixels, lines split at CR LF, CR or LF; 0 for an empty text.
    static int GetMaxLineWidth(const QString& text, const QFontMetrics& metrics);
    static TDialogResult resultFromModal(int modalResult);

    // The message as given, with CR LF line breaks (the label shows it with LF).
    const QString& questionText() const { return m_question; }
    // The result of the button that closed the dialog, mapped.
    TDialogResult dialogResult() const { return resultFromModal(result()); }
    ModalResult modalResultOf(const QPushButton* button) const;

    QFrame* bvlMain = nullptr;
    QLabel* DialogImage = nullptr;
    QLabel* lblQuestion = nullptr;
    QPushButton* bitbtnLeft = nullptr;
    QPushButton* bitbtnMiddle = nullptr;
    QPushButton* bitbtnRight = nullptr;
    QList<QPixmap> ilDialogExtra;

public slots:
    // The close box and Escape count as Cancel.
    void reject() override;

private:
    void buildControls();
    void showIcon(TDialogIcon icon);
    void setupButtons(TDialogButtons buttons);
    void setQuestion(const QString& text);
    void setupButton(QPushButton* button, const QString& caption, ModalResult result, int glyph,
                     int width);
    void centreOver(const QWidget* mainWindow);

    QString m_question;
};

}  // namespace sorvinex
