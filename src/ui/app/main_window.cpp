#include "ui/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app/command_line.h"
#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/catalogue/catalogue_list.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/search/type_filter.h"
#include "core/util/fs_path.h"
#include "ui/app/main_options_host.h"
#include "ui/app/start_screen.h"
#include "ui/catalogue/catalogue_row_delegate.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/config/options_window.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_view.h"
#include "ui/search/search_thread.h"

namespace sorvinex {

namespace {

// Left area (search box, list) and the blue command panel on the right.
constexpr int kMargin = 10;
constexpr int kButtonPanelWidth = 210;
constexpr int kLeftWidth = TfrmMain::ClientWidth - kButtonPanelWidth - 2 * kMargin;
constexpr int kListTop = 94;
constexpr int kBackPanelHeight = 32;
constexpr int kRowPathRole = TfrmMain::RowPathRole;
constexpr int kRowRegularFileRole = TfrmMain::RowRegularFileRole;

QAction* addItem(QMenu* menu, const char* name, const char* caption, const char* shortcut = nullptr,
                 const char* hint = nullptr) {
    QAction* a = named(menu->addAction(toQ(caption)), name);
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (hint)
        setHint(a, hint);
    return a;
}

QMenu* addMenu(QWidget* owner, QMenu* parentMenu, QMenuBar* bar, const char* name,
               const char* caption) {
    QMenu* menu = named(new QMenu(toQ(caption), owner), name);
    named(menu->menuAction(), name);
    if (parentMenu)
        parentMenu->addMenu(menu);
    else
        bar->addMenu(menu);
    return menu;
}

QPushButton* commandButton(QWidget* parent, const char* name, const char* caption,
                           QStyle::StandardPixmap icon, const char* hint, int y) {
    QPushButton* b = makeButton(parent, name, caption, hint, icon);
    b->setGeometry(15, y, kButtonPanelWidth - 30, 36);
    return b;
}

}  // namespace

TfrmMain::TfrmMain(std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(toQ(mainCaption()));
    setWindowIcon(QIcon(programLogo(QSize(64, 64))));

    buildMenus();
    buildStatusBar();
    buildLayout();
    buildTray();
    setUpRuntime();

    DebugTimer = named(new QTimer(this), "DebugTimer");
    DebugTimer->setInterval(DebugTimerInterval);
    connect(DebugTimer, &QTimer::timeout, this, &TfrmMain::DebugTimerTimer);
    DebugTimer->start();

    // The client area excludes the menu bar, as on the platform the layout comes from.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    centreOnScreen();

    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Tearing the widgets down moves the focus out of the search box, which would call a
    // handler of this half-destroyed window.
    coboSearchFile->removeEventFilter(this);
    coboSearchFile->lineEdit()->removeEventFilter(this);
    disconnect(coboSearchFile->lineEdit(), nullptr, this, nullptr);
    disconnect(coboSearchFile, nullptr, this, nullptr);
    disconnect(fcbSearchFile, nullptr, this, nullptr);
    // The worker may be waiting for this window; it must be gone before the window is.
    if (SearchThread)
        SearchThread->windUp();
    SearchThread.reset();
    setOptionsHost(nullptr);
}

void TfrmMain::buildMenus() {
    buildMainMenu();
    buildSearchBoxMenu();
    buildListMenu();
}

void TfrmMain::buildMainMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    menuDatei = addMenu(this, nullptr, bar, "menuDatei", "P&rogramm");
    mnuOptions =
        addItem(menuDatei, "mnuOptions", "O&ptionen", "Ctrl+O", "Öffnet das Optionen-Fenster");
    menuDatei->addSeparator();
    mnuCloseProgram =
        addItem(menuDatei, "mnuCloseProgram", "Be&enden", "Alt+F4", "Beendet das Programm");

    menuArchive = addMenu(this, nullptr, bar, "menuArchive", "&Archive");
    mnuArchivBrowser = addItem(menuArchive, "mnuArchivBrowser", "A&rchiv-Browser", "Ctrl+B",
                               "Öffnet den Archiv-Browser");
    mnuArchivBrowser->setEnabled(false);
    menuArchive->addSeparator();
    mnuRefreshArchivList = addItem(menuArchive, "mnuRefreshArchivList", "Archivliste neu &einlesen",
                                   "Ctrl+R", "Liest die Archivliste neu ein");
    menuArchive->addSeparator();
    mnuBackup_Restore = addMenu(this, menuArchive, bar, "mnuBackup_Restore", "sorvx-Sicherung");
    mnuSorvXBackup = addItem(mnuBackup_Restore, "mnuSorvXBackup", "&Sicherung", "Ctrl+Shift+B",
                             "Startet das Backup der Archive");
    mnuBackup_Restore->addSeparator();
    mnuSorvXRestore = addItem(mnuBackup_Restore, "mnuSorvXRestore", "&Wiederherstellung",
                              "Ctrl+Shift+R", "Startet die Wiederherstellung der Archive");

    menuHilfe = addMenu(this, nullptr, bar, "menuHilfe", "&?");
    mnuAnleitung =
        addItem(menuHilfe, "mnuAnleitung", "&Anleitung", "F1", "Ruft die Programm-Hilfe auf");
    menuHilfe->addSeparator();
    mnuWebsite = addItem(menuHilfe, "mnuWebsite", "Internet&seite", nullptr,
                         "Die Sorvinex-Internetseite aufrufen");
    menuHilfe->addSeparator();
    menuUpdate =
        addItem(menuHilfe, "menuUpdate", "nach &Updates suchen", "Ctrl+U",
                "Bei bestehender Internetverbindung sucht das Programm nach einer neueren Version");
    menuHilfe->addSeparator();
    menuInfo =
        addItem(menuHilfe, "menuInfo", "&Info", "Ctrl+I",
                "Startet das Info-Fenster mit allen wichtigen Informationen rund ums Programm");

    connect(mnuOptions, &QAction::triggered, this, &TfrmMain::mnuOptionsClick);
    connect(mnuCloseProgram, &QAction::triggered, this, &TfrmMain::mnuCloseProgramClick);
    connect(mnuArchivBrowser, &QAction::triggered, this, &TfrmMain::mnuArchivBrowserClick);
    connect(mnuRefreshArchivList, &QAction::triggered, this, &TfrmMain::mnuRefreshArchivListClick);
    connect(mnuSorvXBackup, &QAction::triggered, this, &TfrmMain::mnuSorvXBackupClick);
    connect(mnuSorvXRestore, &QAction::triggered, this, &TfrmMain::mnuSorvXRestoreClick);
    connect(mnuAnleitung, &QAction::triggered, this, &TfrmMain::mnuAnleitungClick);
    connect(mnuWebsite, &QAction::triggered, this, &TfrmMain::mnuWebsiteClick);
    connect(menuUpdate, &QAction::triggered, this, &TfrmMain::menuUpdateClick);
    connect(menuInfo, &QAction::triggered, this, &TfrmMain::menuInfoClick);
}

void TfrmMain::buildSearchBoxMenu() {
    pomnuSearchFile = named(new QMenu(this), "pomnuSearchFile");
    pomClearSearchHistory =
        addItem(pomnuSearchFile, "pomClearSearchHistory", "Such&history löschen");
    pomnuSearchFile->addSeparator();
    pomDeleteActiveEntry = addItem(pomnuSearchFile, "pomDeleteActiveEntry", "Suchbegriff löschen");
    pomClearSearchHistory->setEnabled(false);
    pomDeleteActiveEntry->setEnabled(false);
    connect(pomClearSearchHistory, &QAction::triggered, this,
            &TfrmMain::pomClearSearchHistoryClick);
    connect(pomDeleteActiveEntry, &QAction::triggered, this, &TfrmMain::pomDeleteActiveEntryClick);
}

void TfrmMain::buildListMenu() {
    pomListbox = named(new QMenu(this), "pomListbox");
    pomnuRenameFile = addItem(pomListbox, "pomnuRenameFile", "Datei umbenennen");
    pomListbox->addSeparator();
    pomnuRefresh = addItem(pomListbox, "pomnuRefresh", "Archiv aktualisieren");
    pomListbox->addSeparator();
    pomnuComment = addItem(pomListbox, "pomnuComment", "Kommentar hinzufügen/bearbeiten");
    pomListbox->addSeparator();
    pomnuDeleteFile = addItem(pomListbox, "pomnuDeleteFile", "Datei löschen");
    for (QAction* a : {pomnuRenameFile, pomnuRefresh, pomnuComment, pomnuDeleteFile})
        a->setEnabled(false);
    connect(pomnuRenameFile, &QAction::triggered, this, &TfrmMain::pomnuRenameFileClick);
    connect(pomnuRefresh, &QAction::triggered, this, &TfrmMain::pomnuRefreshClick);
    connect(pomnuComment, &QAction::triggered, this, &TfrmMain::pomnuCommentClick);
    connect(pomnuDeleteFile, &QAction::triggered, this, &TfrmMain::pomnuDeleteFileClick);
}

void TfrmMain::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    statusPanels_.build(statusBar(), QStringLiteral("sbMainPanel"), StatusPanel0Width,
                        StatusPanel1Width);
}

void TfrmMain::buildLayout() {
    QWidget* client = named(new QWidget(this), "pnlClient");
    setCentralWidget(client);
    const int clientHeight = ClientHeight - statusBar()->sizeHint().height();
    const int listHeight = clientHeight - kListTop - kMargin;

    // Created in tab order: search box and options, list, results, command buttons.
    buildSearchArea(client);
    buildCatalogueList(client, listHeight);
    buildResultsArea(client, listHeight);
    buildCommandPanel(client, clientHeight);
}

void TfrmMain::buildSearchArea(QWidget* client) {
    lblSearchFile = named(new QLabel(toQ("Such&begriff:"), client), "lblSearchFile");
    lblSearchFile->setGeometry(kMargin, 14, 200, 18);

    coboSearchFile = named(new QComboBox(client), "coboSearchFile");
    coboSearchFile->setEditable(true);
    // Terms enter the history by the program's own rule, not on every Enter, and the box
    // searches exactly what was typed: no completion from the history.
    coboSearchFile->setInsertPolicy(QComboBox::NoInsert);
    coboSearchFile->setCompleter(nullptr);
    coboSearchFile->lineEdit()->setPlaceholderText(toQ("Suchbegriff eingeben"));
    setHint(coboSearchFile, "Hier den Suchbegriff eintragen");
    coboSearchFile->setGeometry(kMargin, 34, 380, 26);
    lblSearchFile->setBuddy(coboSearchFile);
    for (QWidget* w : {static_cast<QWidget*>(coboSearchFile),
                       static_cast<QWidget*>(coboSearchFile->lineEdit())}) {
        // Keys reach whichever of the two has the focus.
        w->installEventFilter(this);
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { pomnuSearchFile->popup(w->mapToGlobal(pos)); });
    }

    gbSearchFilter = named(new QGroupBox(toQ("Suchoptionen"), client), "gbSearchFilter");
    gbSearchFilter->setGeometry(405, 4, kLeftWidth - 405 + kMargin, 62);

    fcbSearchFile = named(new QComboBox(gbSearchFilter), "fcbSearchFile");
    fcbSearchFile->setPlaceholderText(toQ("Dateifilter"));
    setHint(fcbSearchFile, "Hierüber lassen sich die Suchergebnisse filtern");
    fcbSearchFile->setGeometry(10, 24, 140, 26);
    for (const std::string& caption : fileTypeFilterCaptions())
        fcbSearchFile->addItem(toQ(caption));
    fcbSearchFile->setCurrentIndex(0);
    connect(fcbSearchFile, &QComboBox::currentIndexChanged, this, &TfrmMain::fcbSearchFileChange);
    connect(coboSearchFile, &QComboBox::editTextChanged, this, &TfrmMain::coboSearchFileChange);

    cbWholeWords = named(new QCheckBox(toQ("Ganze &Wörter"), gbSearchFilter), "cbWholeWords");
    cbWholeWords->setGeometry(160, 26, 115, 22);
    connect(cbWholeWords, &QCheckBox::toggled, this, &TfrmMain::cbWholeWordsChange);

    cbSearchFolders =
        named(new QCheckBox(toQ("&Verz. einbeziehen"), gbSearchFilter), "cbSearchFolders");
    cbSearchFolders->setChecked(true);
    setHint(cbSearchFolders, "Wenn aktiviert, wird auch nach passenden Verzeichnisnamen gesucht");
    cbSearchFolders->setGeometry(280, 26, 145, 22);
    connect(cbSearchFolders, &QCheckBox::toggled, this, &TfrmMain::cbSearchFoldersChange);

    sbtnClearSearchHistory = named(new QToolButton(gbSearchFilter), "sbtnClearSearchHistory");
    sbtnClearSearchHistory->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    sbtnClearSearchHistory->setAutoRaise(true);
    setHint(sbtnClearSearchHistory, "Suchhistory löschen");
    sbtnClearSearchHistory->setEnabled(false);
    sbtnClearSearchHistory->setGeometry(430, 24, 26, 26);
    connect(sbtnClearSearchHistory, &QToolButton::clicked, this,
            &TfrmMain::sbtnClearSearchHistoryClick);
}

void TfrmMain::buildCatalogueList(QWidget* client, int listHeight) {
    lblUsedDB = named(new QLabel(toQ(kIdleSearchCaption), client), "lblUsedDB");
    lblUsedDB->setGeometry(kMargin, 74, 400, 18);

    lvDatabases = named(new QTreeWidget(client), "lvDatabases");
    lblUsedDB->setBuddy(lvDatabases);
    lvDatabases->setHeaderLabels({toQ("Dateiname"), toQ("Erstellt am")});
    lvDatabases->setColumnCount(2);
    lvDatabases->setColumnWidth(0, 500);
    lvDatabases->setColumnWidth(1, 200);
    lvDatabases->header()->setStretchLastSection(false);
    lvDatabases->header()->setSectionsMovable(false);
    lvDatabases->setRootIsDecorated(false);
    lvDatabases->setItemsExpandable(false);
    lvDatabases->setUniformRowHeights(true);
    lvDatabases->setAllColumnsShowFocus(true);
    lvDatabases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDatabases->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDatabases->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDatabases->setGeometry(kMargin, kListTop, kLeftWidth, listHeight);
    lvDatabases->setItemDelegate(new CatalogueRowDelegate(lvDatabases));
    lvDatabases->setIconSize(QSize(0, 0));
    lvDatabases->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvDatabases, &QTreeWidget::itemSelectionChanged, this,
            &TfrmMain::lvDatabasesSelectItem);
    connect(lvDatabases, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pomListbox->popup(lvDatabases->viewport()->mapToGlobal(pos));
    });
}

void TfrmMain::buildResultsArea(QWidget* client, int listHeight) {
    // The results take the list's place and leave room for the way back below them.
    memSearchResults = named(new SearchResultsView(client), "memSearchResults");
    searchResultsModel = named(new SearchResultsModel(this), "searchResultsModel");
    memSearchResults->setModel(searchResultsModel);
    setHint(memSearchResults, "Zeigt die gefundenen Dateien an");
    memSearchResults->setGeometry(kMargin, kListTop, kLeftWidth, listHeight - kBackPanelHeight);
    memSearchResults->hide();

    pnlBackToArchivList = named(new QFrame(client), "pnlBackToArchivList");
    pnlBackToArchivList->setGeometry(kMargin, kListTop + listHeight - kBackPanelHeight, kLeftWidth,
                                     kBackPanelHeight);
    pnlBackToArchivList->hide();
    sptbtnBackToArchivList = named(new QToolButton(pnlBackToArchivList), "sptbtnBackToArchivList");
    sptbtnBackToArchivList->setText(toQ("Zurück zur Archiv-Liste"));
    sptbtnBackToArchivList->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    sptbtnBackToArchivList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setHint(sptbtnBackToArchivList, "Zurück zur Archiv-Liste");
    sptbtnBackToArchivList->setGeometry(0, 2, 220, kBackPanelHeight - 4);
    sptbtnBackToArchivList->hide();
    connect(sptbtnBackToArchivList, &QToolButton::clicked, this,
            &TfrmMain::sptbtnBackToArchivListClick);
}

void TfrmMain::buildCommandPanel(QWidget* client, int clientHeight) {
    pnlButtonBG = named(new QFrame(client), "pnlButtonBG");
    pnlButtonBG->setGeometry(ClientWidth - kButtonPanelWidth, 0, kButtonPanelWidth, clientHeight);
    QPalette blue = pnlButtonBG->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 85));
    pnlButtonBG->setPalette(blue);
    pnlButtonBG->setAutoFillBackground(true);

    const QSize logoSize(kButtonPanelWidth - 10, 140);
    imgLogo = named(new QLabel(pnlButtonBG), "imgLogo");
    imgLogo->setPixmap(programLogo(logoSize));
    imgLogo->setGeometry(5, 10, logoSize.width(), logoSize.height());

    bitbtnSearch =
        commandButton(pnlButtonBG, "bitbtnSearch", SearchButtonCaption,
                      QStyle::SP_FileDialogContentsView, "Zuerst einen Suchbegriff eingeben", 170);
    bitbtnSearch->setEnabled(false);
    bitbtnReadData = commandButton(pnlButtonBG, "bitbtnReadData", "Ein&lesen...",
                                   QStyle::SP_DirOpenIcon, "Verzeichnis o. Laufwerk einlesen", 216);
    bitbtnArchivBrowser =
        commandButton(pnlButtonBG, "bitbtnArchivBrowser", "B&rowser",
                      QStyle::SP_FileDialogDetailedView, "Öffnet den Archiv-Browser", 262);
    bitbtnCloseProgram =
        commandButton(pnlButtonBG, "bitbtnCloseProgram", "Be&enden", QStyle::SP_DialogCloseButton,
                      "Programm beenden", clientHeight - 50);
    connect(bitbtnSearch, &QPushButton::clicked, this, &TfrmMain::bitbtnSearchClick);
    connect(bitbtnReadData, &QPushButton::clicked, this, &TfrmMain::bitbtnReadDataClick);
    connect(bitbtnArchivBrowser, &QPushButton::clicked, this, &TfrmMain::bitbtnArchivBrowserClick);
    connect(bitbtnCloseProgram, &QPushButton::clicked, this, &TfrmMain::bitbtnCloseProgramClick);
}

void TfrmMain::buildTray() {
    pomTrayIcon = named(new QMenu(this), "pomTrayIcon");
    pomnuShowProgram = addItem(pomTrayIcon, "pomnuShowProgram", "Programm wiederherstellen");
    pomTrayIcon->setDefaultAction(pomnuShowProgram);
    pomTrayIcon->addSeparator();
    pomnuArchivBrowser = addItem(pomTrayIcon, "pomnuArchivBrowser", "Archiv-Browser starten");
    pomTrayIcon->addSeparator();
    pomnuCloseProgram = addItem(pomTrayIcon, "pomnuCloseProgram", "Sorvinex beenden");
    connect(pomnuShowProgram, &QAction::triggered, this, &TfrmMain::pomnuShowProgramClick);
    connect(pomnuArchivBrowser, &QAction::triggered, this, &TfrmMain::pomnuArchivBrowserClick);
    connect(pomnuCloseProgram, &QAction::triggered, this, &TfrmMain::pomnuCloseProgramClick);

    // Stays hidden until the window goes to the tray; without a tray it is never shown.
    TrayIcon = named(new QSystemTrayIcon(QIcon(programLogo(QSize(32, 32))), this), "TrayIcon");
    TrayIcon->setContextMenu(pomTrayIcon);
}

void TfrmMain::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QRect r(QPoint(0, 0), size());
    r.moveCenter(avail.center());
    // On a screen smaller than the window the title bar stays reachable.
    move(std::max(r.left(), avail.left()), std::max(r.top(), avail.top()));
}

void TfrmMain::FormCreate() {
    namespace fs = std::filesystem;
    slRohTreffer.clear();

    OptInstalled = setupFlagExists();
    StandardDataPath = standardDataPathFor(OptInstalled);
    setStandardDataPath(StandardDataPath);
    {
        std::error_code ec;
        fs::create_directories(toPath(StandardDataPath), ec);
    }

    optionsHost_ = std::make_unique<MainOptionsHost>(*this);
    setOptionsHost(optionsHost_.get());
    LoadOptions();

    if (!args_.empty()) {
        CommandLineArgument = args_.front();
        CommandLineParameter = commandLineParameter(args_);
        if (isDebugModeArgument(args_)) {
            setWindowTitle(windowTitle() + toQ(" (Debug-Modus aktiv)"));
            InitLog();
            DebugMode = true;
            setDebugMode(true);
            if (!DebugTimer->isActive())
                DebugTimer->start();
        } else {
            DebugMode = false;
        }
    }

    if (!OptInstalled) {
        setWindowTitle(windowTitle() + toQ(" (portable)"));
        // The probe goes into the data folder itself, the folder the message speaks of.
        if (!HatSchreibrechte(StandardDataPath)) {
            dialogs().startDialog("Fehler!",
                                  "Das Programm hat keine Schreibrechte im Datenverzeichnis!"
                                  "\r\n\r\nBitte den Schreibschutz entfernen und das Programm "
                                  "neu starten!",
                                  diError, dbOK);
        }
    }

    if (OptStartscreen) {
        TfrmStartScreen startScreen;
        runModal(startScreen);
    }

    installKeyPreview();

    LoadSORVXFiles(OptPfadDatenbank);

    const int inner = lvDatabases->width() - 2 * lvDatabases->frameWidth();
    lvDatabases->setColumnWidth(0, inner - lvDatabases->columnWidth(1));

    CheckCommandLineParameter();

    TrayIcon->setToolTip(windowTitle());

    cbSearchFolders->setChecked(OptNachVerzeichnissenSuchen.load());

    gbSearchFilter->move(coboSearchFile->x() + coboSearchFile->width() + 15, gbSearchFilter->y());

    setHint(cbWholeWords,
            "Wenn aktiviert werden nur Dateien angezeigt, in denen\r\nder Suchbegriff im "
            "Ganzen vorkommt");
}

void TfrmMain::CheckCommandLineParameter() {
    namespace fs = std::filesystem;
    if (args_.empty())
        return;
    const std::string& arg = args_.front();
    const std::string p = commandLineParameter(args_);

    if (isBackupFileArgument(arg)) {
        std::error_code ec;
        const fs::path file = toPath(arg);
        if (fs::exists(file, ec) && !fs::is_directory(file, ec)) {
            if (dialogs().startDialog("Wiederherstellung", restorePromptText(arg), diWarning,
                                      dbYesNo) == drYes) {
                StartupRestoreFile = arg;
                performMenuItem(mnuSorvXRestore);
                StartupRestoreFile.reset();
            } else {
                requestTermination();
            }
        } else {
            dialogs().showMessage("Die angegebene Datei existiert nicht.");
        }
        return;
    }

    if (p == "-debugmode")
        return;
    StartFolder = startFolderFor(arg);
    if (StartFolder) {
        TfrmReadData readData(this);
        readData.Directory = *StartFolder;
        runModal(readData);
    } else {
        bitbtnReadData->click();
    }
}

void TfrmMain::setRowCommandsEnabled(unsigned commands, bool enabled) {
    const std::pair<RowCommand, QAction*> rows[] = {{rcRename, pomnuRenameFile},
                                                    {rcRefresh, pomnuRefresh},
                                                    {rcComment, pomnuComment},
                                                    {rcDelete, pomnuDeleteFile}};
    for (const auto& [command, action] : rows) {
        if (commands & command)
            action->setEnabled(enabled);
    }
}

int TfrmMain::runModal(QDialog& dialog) {
    return modalRunner ? modalRunner(dialog) : dialog.exec();
}

void TfrmMain::installKeyPreview() {
    keyPreviewOn_ = true;
    keyPreview_.attach(this, this);
}

void TfrmMain::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return;
    key = 0;
    stopCatalogueWrite();
    if (SearchThread && !SearchThread->ended()) {
        SearchThread->CancelSearch();
        setStatusText(1, "Suche wird abgebrochen...");
    }
    if (stopRefresh)
        stopRefresh();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == coboSearchFile) {
        // Every time the focus leaves the box, whether the text changed or not; opening
        // its list or switching to another program does not leave it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            coboSearchFileEditingDone();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        if (keyPreview_.isPreviewWindow(watched))
            FormKeyDown(key, ke->modifiers());
        else if (watched == coboSearchFile || watched == coboSearchFile->lineEdit())
            coboSearchFileKeyDown(key, ke->modifiers());
        if (key == 0)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Close:
            // A running refresh stops first; the window closes when it has ended.
            if (catalogueWriteActive_) {
                closeAfterCatalogueWrite_ = true;
                stopCatalogueWrite();
                event->ignore();
                return true;
            }
            return QMainWindow::event(event);
        case QEvent::StatusTip:
            ShowHintInStatusBar(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        case QEvent::WinIdChange: {
            // A recreated native window needs the key preview again.
            const bool result = QMainWindow::event(event);
            if (keyPreviewOn_)
                installKeyPreview();
            return result;
        }
        default:
            return QMainWindow::event(event);
    }
}

void TfrmMain::ShowHintInStatusBar(const QString& hint) {
    statusPanels_.setText(1, hint);
}

void TfrmMain::setStatusText(int panel, const std::string& text) {
    statusPanels_.setText(panel, text);
}

std::string TfrmMain::statusText(int panel) const {
    return statusPanels_.text(panel);
}

QLabel* TfrmMain::statusPanel(int panel) const {
    return statusPanels_.panel(panel);
}

void TfrmMain::performMenuItem(QAction* item) {
    if (item && item->isEnabled())
        item->trigger();
}

void TfrmMain::requestTermination() {
    terminateRequested_ = true;
    QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

std::optional<TfrmMain::SelectedCatalogue> TfrmMain::selectedCatalogue() const {
    QTreeWidgetItem* row = lvDatabases->currentItem();
    if (!row || !row->isSelected())
        return std::nullopt;
    return SelectedCatalogue{fromQ(row->text(0)), fromQ(row->data(0, kRowPathRole).toString()),
                             row->data(0, kRowRegularFileRole).toBool()};
}

void TfrmMain::LoadSORVXFiles(const std::string& dir) {
    lvDatabases->clear();
    const std::vector<CatalogueFileEntry> found = findCatalogueFiles(dir);
    lvDatabases->setEnabled(!found.empty());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (const CatalogueFileEntry& e : found) {
        auto* row = new QTreeWidgetItem();
        row->setText(0, toQ(e.name));
        row->setText(1, e.modified ? toQ(catalogueDateText(*e.modified)) : QString());
        // Commands act on the file as listed, not on caption + ".sorvx".
        row->setData(0, kRowPathRole, toQ(e.path));
        row->setData(0, kRowRegularFileRole, e.regularFile);
        rows.append(row);
    }
    lvDatabases->addTopLevelItems(rows);
    Archive = static_cast<int>(rows.size());

    const bool any = Archive > 0;
    bitbtnArchivBrowser->setEnabled(any);
    mnuArchivBrowser->setEnabled(any);
    setHint(coboSearchFile, any ? "Hier den Begriff für die Dateisuche eingeben"
                                : "Keine Archive zum Durchsuchen vorhanden!");
    coboSearchFile->setEnabled(any);
    if (!any)
        setStatusText(1, "Es befinden sich keine Datenbanken im vorgegebenen Verzeichnis!");
    setStatusText(0, "Archive: " + std::to_string(Archive));
}

void TfrmMain::lvDatabasesSelectItem() {
    setRowCommandsEnabled(!lvDatabases->selectedItems().isEmpty());
}

void TfrmMain::cbWholeWordsChange(bool checked) {
    OptSearchWholeWords.store(checked);
}

// The search worker reads this option while it runs.
void TfrmMain::cbSearchFoldersChange(bool checked) {
    OptNachVerzeichnissenSuchen.store(checked);
}

void TfrmMain::mnuRefreshArchivListClick() {
    LoadSORVXFiles(OptPfadDatenbank);
    setStatusText(1, "Archive neu eingelesen");
    if (Archive > 0)
        coboSearchFile->setFocus();
}
void TfrmMain::bitbtnReadDataClick() {
    if (refuseWhileCatalogueWrite())
        return;
    lvDatabases->show();
    memSearchResults->hide();
    coboSearchFile->setEditText(QString());
    {
        TfrmReadData readData(this);
        runModal(readData);
    }
    // LoadSORVXFiles also puts the new row count into status panel 0.
    LoadSORVXFiles(OptPfadDatenbank);
}
}  // namespace sorvinex
