#pragma once
// The info window: version, website and donation links, folders, catalogue count and the
// dates of the last update check and backups.
#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace sorvinex {

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 715;
    static constexpr int ClientHeight = 779;

    // `mainCaption` is the main window's caption and `catalogueCount` the number of rows of
    // its catalogue list, both as they are when the window opens.
    TfrmInfo(QWidget* parent, std::string mainCaption, int catalogueCount);

    QFrame* pnlSorvinex = nullptr;
    QLabel* imgLogo = nullptr;
    QWidget* pnlNameVersion = nullptr;
    QLabel* imgProgramName = nullptr;
    QLabel* lblProgrammInfo = nullptr;
    QLabel* lblWebsite = nullptr;
    QLabel* lblDomain = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblCredits = nullptr;
    QLabel* lblLizenz = nullptr;
    QLabel* lblArchivPfad = nullptr;
    QLabel* lblPathINI = nullptr;
    QLabel* lblArchivAnzahl = nullptr;
    QLabel* lblSpende = nullptr;
    QLabel* lblSpendenlink = nullptr;
    QFrame* bvlBackup = nullptr;
    QLabel* lblLastUpdate = nullptr;
    QLabel* lblManualBackup = nullptr;
    QLabel* lblLastAutoBackup = nullptr;
    QLabel* lblUpdate_Value = nullptr;
    QLabel* lblManualBackup_Value = nullptr;
    QLabel* lblAutoBackup_Value = nullptr;
    QPushButton* bitbtnClose = nullptr;

public slots:
    // Fills the values; runs each time the window is shown.
    void FormShow();
    void lblDomainClick();
    void lblSpendenlinkClick();
    void bitbtnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildTexts();
    void buildBackupFrame();

    std::string mainCaption_;
    int catalogueCount_ = 0;
};

}  // namespace sorvinex
