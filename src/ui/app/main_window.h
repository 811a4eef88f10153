#pragma once
// The main window: search box, catalogue list, command buttons, menus, tray icon and the
// start-up sequence that settles mode, options and the command-line argument.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/key_preview.h"
#include "ui/kit/status_panels.h"

#include "core/catalogue/catalogue_refresh.h"
#include "core/search/hit_list.h"
#include "ui/app/main_window_link.h"
#include "ui/search/search_front_end.h"
#include "ui/search/search_results_view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWindow;

namespace sorvinex {

class MainOptionsHost;
class TfrmOptions;
class TSearchThread;
class TfrmUpdate;
class TfrmArchivBrowser;

class TfrmMain : public QMainWindow, public MainWindowLink, public SearchFrontEnd {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 1100;
    static constexpr int ClientHeight = 600;
    static constexpr int StatusPanel0Width = 250;
    static constexpr int StatusPanel1Width = 50;
    static constexpr int DebugTimerInterval = 5000;
    // The search button's caption while no search runs.
    static constexpr const char* SearchButtonCaption = "Datei&suche";

    // Builds the window and runs the start-up sequence with the program's arguments
    // (without the program name).
    explicit TfrmMain(std::vector<std::string> args, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Runs what a click on `item` runs, and nothing while it is disabled.
    void performMenuItem(QAction* item);
    // Rebuilds the catalogue list from `dir`.
    void LoadSORVXFiles(const std::string& dir);
    // Search front-end.
    void AddNewSearchTerm(const std::string& NewTerm);
    // Shows the lines of `raw` (the raw-hit list) that pass the chosen type group.
    void FilterErgebnisseNachTyp(const HitList& raw);
    // The catalogue of the selected list row: its caption, its real file (the name as
    // stored, "x.SORVX" included) and whether that is a regular file. Nothing without a
    // selected row.
    struct SelectedCatalogue {
        std::string caption;
        std::string path;
        bool regularFile = false;
    };
    std::optional<SelectedCatalogue> selectedCatalogue() const;
    // A worker runs or has not yet handed the raw hits back.
    bool searchRunning() const;

    // Status bar panel 1 := the hint, empty when there is none.
    void ShowHintInStatusBar(const QString& hint);

    void setStatusText(int panel, const std::string& text) override;
    std::string statusText(int panel) const override;
    QLabel* statusPanel(int panel) const;

    // Shows a window modally through `modalRunner` when one is set (tests answer without
    // blocking), else with exec().
    inline static std::function<int(QDialog&)> modalRunner;
    int runModal(QDialog& dialog) override;

    // The link child windows get.
    QWidget* mainWidget() override { return this; }
    void showHint(const QString& hint) override { ShowHintInStatusBar(hint); }
    void reloadCatalogueList(const std::string& dir) override { LoadSORVXFiles(dir); }
    using MainWindowLink::setRowCommandsEnabled;
    void setRowCommandsEnabled(unsigned commands, bool enabled) override;
    void setSearchCaption(const QString& caption) override;

    // What the search worker shows in this window.
    void appendResults(const HitList& hits, std::size_t from, std::size_t to) override;
    int resultCount() const override;
    bool resultsShown() const override;
    void applyTypeGroup(const HitList& hits) override;
    void showSearchIdle() override;

    // An orderly end of the program once start-up has finished.
    void requestTermination();
    bool terminateRequested() const { return terminateRequested_; }
    // Set by the program entry: frees its single-instance guard, before the elevated
    // restart starts the copy that is to take it.
    std::function<void()> releaseInstanceGuard;

    // State shared with the other windows.
    int Archive = 0;
    // Raw hits of the last search; the worker fills it while it runs, the window reads it
    // only in the hand-over and after the search has ended.
    HitList slRohTreffer;
    // The worker of the newest search.
    std::unique_ptr<TSearchThread> SearchThread;
    std::string StandardDataPath;
    int ArchivBrowserActive = 0;
    std::string OldFileName;
    // The first argument lower-cased, for comparisons only ("-debugmode", ".svbak").
    std::string CommandLineParameter;
    bool DebugMode = false;
    // The folder the read-in window starts in, from the command-line argument.
    std::optional<std::string> StartFolder;

    // Backup and restore: the backup file named on the command line, as typed; set only
    // while start-up runs its restore, so later restores from the menu ask for a file.
    std::optional<std::string> StartupRestoreFile;

    // Controls.
    QLabel* lblSearchFile = nullptr;
    QComboBox* coboSearchFile = nullptr;
    QGroupBox* gbSearchFilter = nullptr;
    QComboBox* fcbSearchFile = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QCheckBox* cbSearchFolders = nullptr;
    QToolButton* sbtnClearSearchHistory = nullptr;
    QLabel* lblUsedDB = nullptr;
    QTreeWidget* lvDatabases = nullptr;
    SearchResultsView* memSearchResults = nullptr;
    SearchResultsModel* searchResultsModel = nullptr;
    QFrame* pnlBackToArchivList = nullptr;
    QToolButton* sptbtnBackToArchivList = nullptr;
    QFrame* pnlButtonBG = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* bitbtnSearch = nullptr;
    QPushButton* bitbtnReadData = nullptr;
    QPushButton* bitbtnArchivBrowser = nullptr;
    QPushButton* bitbtnCloseProgram = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QTimer* DebugTimer = nullptr;

    // Main menu.
    QMenu* menuDatei = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuCloseProgram = nullptr;
    QMenu* menuArchive = nullptr;
    QAction* mnuArchivBrowser = nullptr;
    QAction* mnuRefreshArchivList = nullptr;
    QAction* mnuDoppelteDateien = nullptr;
    QAction* mnuExportieren = nullptr;
    QMenu* mnuBackup_Restore = nullptr;
    QAction* mnuSorvXBackup = nullptr;
    QAction* mnuSorvXRestore = nullptr;
    QMenu* menuHilfe = nullptr;
    QAction* mnuAnleitung = nullptr;
    QAction* mnuWebsite = nullptr;
    QAction* menuUpdate = nullptr;
    QAction* menuInfo = nullptr;

    // The options window, made on first use and kept; the options store reads its
    // controls once it has shown the loaded options.
    std::unique_ptr<TfrmOptions> frmOptions;
    TfrmOptions& optionsWindow();

    // Tray menu.
    QMenu* pomTrayIcon = nullptr;
    QAction* pomnuShowProgram = nullptr;
    QAction* pomnuArchivBrowser = nullptr;
    QAction* pomnuCloseProgram = nullptr;

    // Context menu of the search box.
    QMenu* pomnuSearchFile = nullptr;
    QAction* pomClearSearchHistory = nullptr;
    QAction* pomDeleteActiveEntry = nullptr;

    // Context menu of the catalogue list.
    QMenu* pomListbox = nullptr;
    QAction* pomnuRenameFile = nullptr;
    QAction* pomnuRefresh = nullptr;
    QAction* pomnuComment = nullptr;
    QAction* pomnuDeleteFile = nullptr;

    // Catalogue browser: the open browser window, if any (it deletes itself on close).
    QPointer<TfrmArchivBrowser> frmArchivBrowser;

    // Catalogue refresh and comment (main_window_refresh.cpp). While a refresh rewrites a
    // catalogue, the commands that touch catalogue files (rename, delete, refresh, comment,
    // read-in, restore, automatic backup) ask catalogueWriteActive() and wait or refuse;
    // refuseWhileCatalogueWrite() tells the user and returns true in that case.
    bool catalogueWriteActive() const { return catalogueWriteActive_; }
    bool refuseWhileCatalogueWrite();
    // Asks a running refresh to stop (Esc; closing the window does it too).
    void stopCatalogueWrite();
    RefreshState refreshState;

public slots:
    // The catalogue list (main_window_list.cpp).
    void mnuRefreshArchivListClick();
    void lvDatabasesSelectItem();
    // The search front-end (main_window_search.cpp).
    void bitbtnSearchClick();
    void coboSearchFileChange(const QString& text);
    void coboSearchFileEditingDone();
    void sbtnClearSearchHistoryClick();
    void pomClearSearchHistoryClick();
    void pomDeleteActiveEntryClick();
    void cbWholeWordsChange(bool checked);
    void cbSearchFoldersChange(bool checked);
    void fcbSearchFileChange(int index);
    void sptbtnBackToArchivListClick();
    // Commands on catalogues (main_window_catalogue.cpp).
    void pomnuRenameFileClick();
    void pomnuDeleteFileClick();
    void bitbtnReadDataClick();
    // Refresh and comment (main_window_refresh.cpp).
    void pomnuRefreshClick();
    void pomnuCommentClick();
    // The catalogue browser (main_window_browser.cpp).
    void mnuArchivBrowserClick();
    void pomnuArchivBrowserClick();
    void bitbtnArchivBrowserClick();
    // Duplicates and export (main_window_reports.cpp).
    void mnuDoppelteDateienClick();
    void mnuExportierenClick();
    // Backup and restore (main_window_backup.cpp).
    void mnuSorvXBackupClick();
    void mnuSorvXRestoreClick();
    // The options window (main_window_options.cpp).
    void mnuOptionsClick();
    // Help, website and info (main_window_help.cpp).
    void mnuAnleitungClick();
    void mnuWebsiteClick();
    void menuInfoClick();
    // Run-time behaviour (main_window_runtime.cpp).
    void mnuCloseProgramClick();
    void pomnuCloseProgramClick();
    void bitbtnCloseProgramClick();
    void pomnuShowProgramClick();
    void menuUpdateClick();
    void DebugTimerTimer();

protected:
    void FormCreate();
    void CheckCommandLineParameter();
    // Sees every key pressed in the window before the focused control; setting `key` to 0
    // consumes it.
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    // Keys pressed in the search box; setting `key` to 0 consumes it.
    void coboSearchFileKeyDown(int& key, Qt::KeyboardModifiers shift);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Run-time behaviour: activation, tray, options repair, ending and the update check
    // (main_window_runtime.cpp).
public:
    // The daily automatic backup; the activation runs it at most once a calendar day.
    std::function<void()> dailyAutoBackup;
    // Whether the notification area can take the icon; tests may pretend one.
    inline static std::function<bool()> trayAvailable;
    TfrmUpdate* frmUpdate = nullptr;
    void FormActivate();
    void FormWindowStateChange();
    void TrayIconClick();
    // Hidden with only the tray icon showing.
    bool inTray() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpRuntime();
    void repairOptions(const char* before, const char* after);
    bool activating_ = false;
    bool activationQueued_ = false;
    bool optionsLoading_ = false;
    bool updateCheckRunning_ = false;
    std::string autoUpdateTriedOn_;
    std::string repairGaveUpOn_;

    // Building the controls (main_window_layout.cpp).
private:
    void buildLayout();
    void buildSearchArea(QWidget* client);
    void buildCatalogueList(QWidget* client, int listHeight);
    void buildResultsArea(QWidget* client, int listHeight);
    void buildCommandPanel(QWidget* client, int clientHeight);
    void buildMenus();
    void buildMainMenu();
    void buildSearchBoxMenu();
    void buildListMenu();
    void buildStatusBar();
    void buildTray();
    void centreOnScreen();

    void installKeyPreview();
    void showCatalogueListView();
    void setUsedDbCaption(bool results);

    std::vector<std::string> args_;
    std::unique_ptr<MainOptionsHost> optionsHost_;
    StatusPanels statusPanels_;
    KeyPreview keyPreview_;
    bool keyPreviewOn_ = false;
    bool terminateRequested_ = false;
    // Catalogue refresh: a refresh runs; the window closes once it has stopped.
    bool catalogueWriteActive_ = false;
    bool closeAfterCatalogueWrite_ = false;

    // The catalogue list (main_window_list.cpp).
public:
    // Data of a list row: its real file and its name (the bytes as stored, QByteArray; the
    // caption only shows them) and whether that is a regular file.
    static constexpr int RowPathRole = Qt::UserRole;
    static constexpr int RowRegularFileRole = Qt::UserRole + 1;
    static constexpr int RowNameRole = Qt::UserRole + 2;

private:
    // The row of the catalogue file `path`, or nullptr.
    QTreeWidgetItem* catalogueRow(const std::string& path) const;
    // Caption and data of the row of the catalogue `name` in the file `path`.
    static void setCatalogueRow(QTreeWidgetItem& row, const std::string& name,
                                const std::string& path);

    // The catalogue browser (main_window_browser.cpp).
public:
    // The browser command's guard: false while a browser is open or there are no
    // catalogues; otherwise marks the browser as open and returns true.
    bool beginBrowserCommand();

    // --- Search box as typed, start-up arguments, results view ---
public:
    // The first argument as the user typed it: every use as a path (start folder, backup
    // file to restore) takes this one, as file names may differ only in letter case.
    std::string CommandLineArgument;
    // Called by the worker when its hand-over has ended (any ending).
    void searchHandOverEnded() override;

private:
    // Starts a search for `term`, winding up an earlier worker first.
    void startSearch(const std::string& term);
    void startSearchAfterHandOver();
    // A click that came while an earlier worker was handing over: that worker was asked to
    // stop, and the search for this term starts once its hand-over has returned.
    std::optional<std::string> searchAfterHandOver_;
};

}  // namespace sorvinex
