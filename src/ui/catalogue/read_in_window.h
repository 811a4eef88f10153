#pragma once
// The read-in window: picks a folder, shows its top level, and walks the whole tree into a
// new catalogue in the catalogue folder.
#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>

#include "core/catalogue/folder_walk.h"
#include "ui/kit/key_preview.h"
#include "ui/kit/status_panels.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWindow;

namespace sorvinex {

class MainWindowLink;

class TfrmReadData : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 794;
    static constexpr int FormHeight = 658;
    static constexpr int StatusPanel0Width = 200;
    static constexpr int StatusPanel1Width = 50;

    // With a link the window sits over the main window and reports back to it.
    explicit TfrmReadData(MainWindowLink* link = nullptr);
    ~TfrmReadData() override;

    // The folder to read in; set by the caller before showing, or by the folder question.
    std::string Directory;
    // Stop flag of the walk; cleared when a walk starts, set by Esc.
    bool StopLoading = false;

    std::string statusText(int panel) const;
    void setStatusText(int panel, const std::string& text);
    QLabel* statusPanel(int panel) const;
    // True while a save walks the folder.
    bool saving() const { return saving_; }

    QLabel* lblFoundFiles = nullptr;
    QPlainTextEdit* memoFoundFiles = nullptr;
    QPushButton* bitbtnReadData = nullptr;
    QPushButton* bitbtnClose = nullptr;
    QPushButton* bitbtnClear = nullptr;
    QGroupBox* gbArchive = nullptr;
    QLabel* lblDataPath = nullptr;
    QLineEdit* lbledtArchiv = nullptr;
    QLabel* lbledtArchivLabel = nullptr;
    QPushButton* bitbtnSave = nullptr;
    QLineEdit* lbledtKommentar = nullptr;
    QLabel* lbledtKommentarLabel = nullptr;
    QStatusBar* sbReadData = nullptr;

public slots:
    void FormShow();
    void FormActivate();
    void bitbtnReadDataClick();
    void ReadDirectory();
    void LoadFiles(const std::string& directory);
    void memoFoundFilesChange();
    void lbledtArchivChange();
    void bitbtnClearClick();
    void bitbtnSaveClick();
    void bitbtnCloseClick();

public:
    // Sees every key before the focused control; setting `key` to 0 consumes it.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void FormCloseQuery();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes the catalogue of `Directory` (which gets its trailing separator) into `target`
    // and reports the outcome to the user.
    WalkOutcome ReadAllData(const std::string& target, const std::optional<std::string>& comment);

    void buildLayout();
    void buildStatusBar();
    void setArchivEnabled(bool enabled);
    void resetForm();
    // A save that ended before its file was written: the form stays for another try.
    void keepFormAfterFailedSave();
    void repaintStatus();

    MainWindowLink* link_ = nullptr;
    StatusPanels statusPanels_;
    KeyPreview keyPreview_;
    bool saving_ = false;
    bool closeAfterSave_ = false;
};

}  // namespace sorvinex
