// Main window: building its controls, menus, status bar and tray icon.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/search/type_filter.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/catalogue_list_tips.h"
#include "ui/catalogue/catalogue_row_delegate.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_view.h"

namespace sorvinex {

namespace {

// Left area (search box, list) and the blue command panel on the right.
constexpr int kMargin = 10;
// The panel is placed at ClientWidth minus this width, so its left edge is at 1100 - 210 = 890.
constexpr int kButtonPanelWidth = 210;
constexpr int kSizeColumnWidth = 90;
// One margin lies left of the list and one between the list and the command panel: 1100 - 210 - 2
// * 10 = 870, so the left area runs from x = 10 to 880 and the panel begins at 890.
constexpr int kLeftWidth = TfrmMain::ClientWidth - kButtonPanelWidth - 2 * kMargin;
// The label above the list covers y = 74 to 92, so the list has to start below that.
constexpr int kListTop = 94;
// Taken off the height of the results view only; the catalogue list keeps the full height, because
// the way back is not needed while it shows.
constexpr int kBackPanelHeight = 32;

// Appends an entry to `menu`, which owns the new action. Without `shortcut` or `hint` the action
// is left without one. The caller keeps the returned pointer in a member and connects it itself.
QAction* addItem(QMenu* menu, const char* name, const char* caption, const char* shortcut = nullptr,
                 const char* hint = nullptr) {
    QAction* a = named(menu->addAction(toQ(caption)), name);
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (hint)
        setHint(a, hint);
    return a;
}

// Creates a menu and hangs it under `parentMenu` if there is one, else into `bar`; `bar` is not
// used in the first case and must not be null in the second. Qt takes no ownership when an
// existing menu is added, so `owner` is the parent that deletes it.
QMenu* addMenu(QWidget* owner, QMenu* parentMenu, QMenuBar* bar, const char* name,
               const char* caption) {
    QMenu* menu = named(new QMenu(toQ(caption), owner), name);
    // The action that stands for the menu in its bar or parent menu is a separate object and gets
    // the same name as the menu.
    named(menu->menuAction(), name);
    if (parentMenu)
        parentMenu->addMenu(menu);
    else
        bar->addMenu(menu);
    return menu;
}

// Buttons are 210 - 30 = 180 wide with 15 free on both sides. They are 36 high, so callers
// stepping `y` by 46 (170, 216, 262) leave gaps of 10.
QPushButton* commandButton(QWidget* parent, const char* name, const char* caption,
                           QStyle::StandardPixmap icon, const char* hint, int y) {
    QPushButton* b = makeButton(parent, name, caption, hint, icon);
    b->setGeometry(15, y, kButtonPanelWidth - 30, 36);
    return b;
}

}  // namespace

// The menus do not depend on each other, and the context menus are looked up only when they are
// opened, so they may be built before or after the controls they belong to.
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
    // This enabled state is more than looks: beginBrowserCommand() reads it, and the panel button
    // and the tray entry go through performMenuItem() on this action. Enabling it therefore opens
    // all these ways to the browser together.
    mnuArchivBrowser->setEnabled(false);
    menuArchive->addSeparator();
    mnuRefreshArchivList = addItem(menuArchive, "mnuRefreshArchivList", "Archivliste neu &einlesen",
                                   "Ctrl+R", "Liest die Archivliste neu ein");
    menuArchive->addSeparator();
    mnuDoppelteDateien =
        addItem(menuArchive, "mnuDoppelteDateien", "&Doppelte Dateien suchen...", nullptr,
                "Sucht Dateien gleichen Namens und gleicher Größe in den Archiven");
    mnuExportieren = addItem(menuArchive, "mnuExportieren", "E&xportieren...", nullptr,
                             "Schreibt die Einträge der Archive in eine CSV- oder EFU-Datei");
    menuArchive->addSeparator();
    // Goes under `menuArchive`; the menu bar passed along is ignored because a parent menu is
    // given.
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

    // A disabled action emits no triggered signal, so switching an entry off also blocks its
    // shortcut. The slots must still check states that the menu does not show, as the backup slots
    // do for a running catalogue write.
    connect(mnuOptions, &QAction::triggered, this, &TfrmMain::mnuOptionsClick);
    connect(mnuCloseProgram, &QAction::triggered, this, &TfrmMain::mnuCloseProgramClick);
    connect(mnuArchivBrowser, &QAction::triggered, this, &TfrmMain::mnuArchivBrowserClick);
    connect(mnuRefreshArchivList, &QAction::triggered, this, &TfrmMain::mnuRefreshArchivListClick);
    connect(mnuDoppelteDateien, &QAction::triggered, this, &TfrmMain::mnuDoppelteDateienClick);
    connect(mnuExportieren, &QAction::triggered, this, &TfrmMain::mnuExportierenClick);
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
    // Both entries start disabled, and so does the clear button beside the search box; nothing in
    // the building steps switches them on.
    pomClearSearchHistory->setEnabled(false);
    pomDeleteActiveEntry->setEnabled(false);
    connect(pomClearSearchHistory, &QAction::triggered, this,
            &TfrmMain::pomClearSearchHistoryClick);
    connect(pomDeleteActiveEntry, &QAction::triggered, this, &TfrmMain::pomDeleteActiveEntryClick);
}

// The rename and delete commands work on the selected row, not on the spot where the menu was
// opened. That is why their availability has to follow the selection.
void TfrmMain::buildListMenu() {
    pomListbox = named(new QMenu(this), "pomListbox");
    pomnuRenameFile = addItem(pomListbox, "pomnuRenameFile", "Datei umbenennen");
    pomListbox->addSeparator();
    pomnuRefresh = addItem(pomListbox, "pomnuRefresh", "Archiv aktualisieren");
    pomListbox->addSeparator();
    pomnuComment = addItem(pomListbox, "pomnuComment", "Kommentar hinzufügen/bearbeiten");
    pomListbox->addSeparator();
    pomnuDeleteFile = addItem(pomListbox, "pomnuDeleteFile", "Datei löschen");
    // No row is selected yet, so the row commands start off. pomnuDeleteFileClick() returns to the
    // same state after it has removed a row.
    for (QAction* a : {pomnuRenameFile, pomnuRefresh, pomnuComment, pomnuDeleteFile})
        a->setEnabled(false);
    connect(pomnuRenameFile, &QAction::triggered, this, &TfrmMain::pomnuRenameFileClick);
    connect(pomnuRefresh, &QAction::triggered, this, &TfrmMain::pomnuRefreshClick);
    connect(pomnuComment, &QAction::triggered, this, &TfrmMain::pomnuCommentClick);
    connect(pomnuDeleteFile, &QAction::triggered, this, &TfrmMain::pomnuDeleteFileClick);
}

void TfrmMain::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    // Panel 0 shows the number of catalogues, panel 1 hints and the outcome of commands;
    // setStatusText() addresses them by these indices.
    statusPanels_.build(statusBar(), QStringLiteral("sbMainPanel"), StatusPanel0Width,
                        StatusPanel1Width);
}

// Places the controls at fixed coordinates, without a layout manager. The list and the results
// area get the same `listHeight` because they take turns in one place.
void TfrmMain::buildLayout() {
    QWidget* client = named(new QWidget(this), "pnlClient");
    setCentralWidget(client);
    // The status bar is measured as it is now, so widgets added to it later would not be counted.
    // With a bar 22 high, for example, clientHeight is 600 - 22 = 578 and listHeight is 578 - 94 -
    // 10 = 474.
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
    // Has to come before the calls below: a combo box that is not editable has no line edit, so
    // lineEdit() would return null and a completer could not be set.
    coboSearchFile->setEditable(true);
    // Terms enter the history by the program's own rule, not on every Enter, and the box
    // searches exactly what was typed: no completion from the history.
    coboSearchFile->setInsertPolicy(QComboBox::NoInsert);
    coboSearchFile->setCompleter(nullptr);
    coboSearchFile->lineEdit()->setPlaceholderText(toQ("Suchbegriff eingeben"));
    setHint(coboSearchFile, "Hier den Suchbegriff eintragen");
    coboSearchFile->setGeometry(kMargin, 34, 380, 26);
    // The mnemonic in the label's caption moves the focus to its buddy, as a label cannot take it.
    lblSearchFile->setBuddy(coboSearchFile);
    // The casts give both pointers one type, which the braced list needs for the loop.
    for (QWidget* w : {static_cast<QWidget*>(coboSearchFile),
                       static_cast<QWidget*>(coboSearchFile->lineEdit())}) {
        // Keys reach whichever of the two has the focus.
        w->installEventFilter(this);
        // Replaces the line edit's built-in context menu with the program's own one.
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position comes in the coordinates of the widget that sent the signal, so the lambda
        // keeps that `w` for the conversion; converting with the other widget could put the menu
        // in the wrong place.
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { pomnuSearchFile->popup(w->mapToGlobal(pos)); });
    }

    gbSearchFilter = named(new QGroupBox(toQ("Suchoptionen"), client), "gbSearchFilter");
    // The width works out at 870 - 405 + 10 = 475, so the box ends at x = 880, flush with the
    // right edge of the list. The last control inside it ends at 456.
    gbSearchFilter->setGeometry(405, 4, kLeftWidth - 405 + kMargin, 62);

    fcbSearchFile = named(new QComboBox(gbSearchFilter), "fcbSearchFile");
    fcbSearchFile->setPlaceholderText(toQ("Dateifilter"));
    setHint(fcbSearchFile, "Hierüber lassen sich die Suchergebnisse filtern");
    fcbSearchFile->setGeometry(10, 24, 140, 26);
    for (const std::string& caption : fileTypeFilterCaptions())
        fcbSearchFile->addItem(toQ(caption));
    // Chosen before the signal is connected, so fcbSearchFileChange() does not run while the
    // results view and the search button are still null. The index handed to that slot is the
    // position of the caption in fileTypeFilterCaptions().
    fcbSearchFile->setCurrentIndex(0);
    connect(fcbSearchFile, &QComboBox::currentIndexChanged, this, &TfrmMain::fcbSearchFileChange);
    // Also fires when the program changes the text, for example when bitbtnReadDataClick() empties
    // the box, not just on typing.
    connect(coboSearchFile, &QComboBox::editTextChanged, this, &TfrmMain::coboSearchFileChange);

    cbWholeWords = named(new QCheckBox(toQ("Ganze &Wörter"), gbSearchFilter), "cbWholeWords");
    cbWholeWords->setGeometry(160, 26, 115, 22);
    connect(cbWholeWords, &QCheckBox::toggled, this, &TfrmMain::cbWholeWordsChange);

    cbSearchFolders =
        named(new QCheckBox(toQ("&Verz. einbeziehen"), gbSearchFilter), "cbSearchFolders");
    // Set before the connection below, as toggled is emitted for changes made by code too and
    // would call the slot in a half-built window.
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
    lvDatabases->setHeaderLabels({toQ("Dateiname"), toQ("Erstellt am"), toQ("Größe")});
    lvDatabases->setColumnCount(3);
    // The widths add up to 500 + 200 + 90 = 790 of the 870 available, which leaves 80 for the
    // frame and a vertical scroll bar.
    lvDatabases->setColumnWidth(0, 500);
    lvDatabases->setColumnWidth(1, 200);
    lvDatabases->setColumnWidth(2, kSizeColumnWidth);
    lvDatabases->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    new CatalogueListTips(lvDatabases, RowPathRole);
    // Otherwise the size column would be stretched over the spare width and its right-aligned
    // heading would move away from the other columns.
    lvDatabases->header()->setStretchLastSection(false);
    lvDatabases->header()->setSectionsMovable(false);
    // Catalogues are top-level rows without children, which is also why the number of top-level
    // items can serve as the catalogue count.
    lvDatabases->setRootIsDecorated(false);
    lvDatabases->setItemsExpandable(false);
    // The view then takes the height of one row for all of them, so the row delegate must not give
    // rows different heights.
    lvDatabases->setUniformRowHeights(true);
    lvDatabases->setAllColumnsShowFocus(true);
    lvDatabases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // selectedCatalogue() returns a single row, and the row commands rely on there being no more
    // than one.
    lvDatabases->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDatabases->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDatabases->setGeometry(kMargin, kListTop, kLeftWidth, listHeight);
    lvDatabases->setItemDelegate(new CatalogueRowDelegate(lvDatabases));
    lvDatabases->setIconSize(QSize(0, 0));
    lvDatabases->setContextMenuPolicy(Qt::CustomContextMenu);
    // Emitted for changes made by code and for an emptied selection as well, so the slot has to
    // cope with no selected row.
    connect(lvDatabases, &QTreeWidget::itemSelectionChanged, this,
            &TfrmMain::lvDatabasesSelectItem);
    connect(lvDatabases, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scrolling view the position is relative to the viewport, not to the whole widget;
        // mapping it from the list itself would shift the menu up by the height of the header.
        pomListbox->popup(lvDatabases->viewport()->mapToGlobal(pos));
    });
}

void TfrmMain::buildResultsArea(QWidget* client, int listHeight) {
    // The results take the list's place and leave room for the way back below them.
    memSearchResults = named(new SearchResultsView(client), "memSearchResults");
    searchResultsModel = named(new SearchResultsModel(this), "searchResultsModel");
    // The view does not own its model, so the model has the window as its parent.
    memSearchResults->setModel(searchResultsModel);
    setHint(memSearchResults, "Zeigt die gefundenen Dateien an");
    memSearchResults->setGeometry(kMargin, kListTop, kLeftWidth, listHeight - kBackPanelHeight);
    memSearchResults->hide();

    pnlBackToArchivList = named(new QFrame(client), "pnlBackToArchivList");
    // Starts where the results end and closes with the bottom edge of the list. With listHeight
    // 474 the results cover y = 94 to 536 and this panel 536 to 568.
    pnlBackToArchivList->setGeometry(kMargin, kListTop + listHeight - kBackPanelHeight, kLeftWidth,
                                     kBackPanelHeight);
    pnlBackToArchivList->hide();
    sptbtnBackToArchivList = named(new QToolButton(pnlBackToArchivList), "sptbtnBackToArchivList");
    sptbtnBackToArchivList->setText(toQ("Zurück zur Archiv-Liste"));
    sptbtnBackToArchivList->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    sptbtnBackToArchivList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setHint(sptbtnBackToArchivList, "Zurück zur Archiv-Liste");
    sptbtnBackToArchivList->setGeometry(0, 2, 220, kBackPanelHeight - 4);
    // Hidden in its own right, not just through its panel: a child hidden explicitly stays hidden
    // when its parent is shown, so the way back appears only after both have been shown.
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
    // Without this a child widget does not paint its own background, and the palette's window
    // colour would have no visible effect.
    pnlButtonBG->setAutoFillBackground(true);

    const QSize logoSize(kButtonPanelWidth - 10, 140);
    imgLogo = named(new QLabel(pnlButtonBG), "imgLogo");
    imgLogo->setPixmap(programLogo(logoSize));
    imgLogo->setGeometry(5, 10, logoSize.width(), logoSize.height());

    bitbtnSearch =
        commandButton(pnlButtonBG, "bitbtnSearch", SearchButtonCaption,
                      QStyle::SP_FileDialogContentsView, "Zuerst einen Suchbegriff eingeben", 170);
    // The search box is empty at first, so there is nothing to search for; the button's hint says
    // the same.
    bitbtnSearch->setEnabled(false);
    bitbtnReadData = commandButton(pnlButtonBG, "bitbtnReadData", "Ein&lesen...",
                                   QStyle::SP_DirOpenIcon, "Verzeichnis o. Laufwerk einlesen", 216);
    // Left enabled, unlike the menu entry: a click goes through performMenuItem(), which does
    // nothing while mnuArchivBrowser is disabled.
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
    // Only marks the entry as the default one in the menu; it does not make a click on the icon
    // run it.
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
    // The tray icon does not take ownership of the menu, which belongs to the window instead.
    TrayIcon->setContextMenu(pomTrayIcon);
}

// Uses the window's present size, so the size has to be settled before this is called. Without a
// screen the position stays as it is.
void TfrmMain::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Leaves out task bars and docks, so its origin need not be (0, 0); the limits below therefore
    // use its left and top instead of 0.
    const QRect avail = screen->availableGeometry();
    QRect r(QPoint(0, 0), size());
    // On an available area of 1920 x 1040 at the origin, a window of 1100 x 600 gets left 410 and
    // top 220. On one of 800 x 480 the result would be -150 and -60, which is then raised to 0 and
    // 0.
    r.moveCenter(avail.center());
    // On a screen smaller than the window the title bar stays reachable.
    move(std::max(r.left(), avail.left()), std::max(r.top(), avail.top()));
}

}  // namespace sorvinex
