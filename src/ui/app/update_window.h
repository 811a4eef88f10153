#pragma once
// The update window and the two update checks (automatic on activation, manual from the
// menu). The checks hide the main window while the update window is open; every way of
// closing that window shows the main window again.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace sorvinex {

class MainWindowLink;

class TfrmUpdate : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 754;
    static constexpr int ClientHeight = 466;

    explicit TfrmUpdate(MainWindowLink& main, QWidget* parent = nullptr);

    QWidget* Farbverlauf = nullptr;
    QFrame* bvlMain = nullptr;
    QLabel* picProgrammUpdate = nullptr;
    QLabel* lblNeueVersion = nullptr;
    QLabel* lblProgrammVersion = nullptr;
    QLabel* lblAktuelleVersion = nullptr;
    QPushButton* bitbtnDownload = nullptr;
    QPushButton* bitbtnClose = nullptr;

public slots:
    void FormActivate();
    void bitbtnDownloadClick();
    void bitbtnCloseClick();
    // Button, Esc and the system's close command all end here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MainWindowLink& main_;
};

// Fetches the version file and compares it with the program's own date; fills
// ProgrammVersion and AktuelleVersion. A failure is reported and gives false.
bool UpdateExists();

// The automatic check: nothing unless switched on and due; records the day before the
// request; shows the update window when a newer version exists.
void automaticUpdateCheck(MainWindowLink& main, TfrmUpdate& window);
// The menu command: the update window, or "Ihre Version ist aktuell!", or the failure.
void manualUpdateCheck(MainWindowLink& main, TfrmUpdate& window);

}  // namespace sorvinex
