/*
 * Shows the catalogues of the configured folder as a sortable tree and opens the real folder or
 * file behind a node. The constructor builds the controls, connects their signals and ends with
 * FormCreate, which loads the tree or stores the standard folder instead. A double-click and the
 * menu command both run TreeViewDblClick, which resolves the selected node and hands it to
 * openEntry; openAtCurrentPlace takes over when the item was found at other places. The view's
 * current index and selection are the shared state behind this, read through selectedNode. Closing
 * runs the closed_ callback one time.
 */
#include "ui/browser/browser_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/app/dialogs.h"
#include "core/browser/browser_tree.h"
#include "core/catalogue/medium_place.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "ui/browser/browser_tree_model.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {

constexpr int kPictureOpen = 6;

// The error_code form makes a path that cannot be examined count as missing instead of throwing.
// An empty path is refused before the file system is asked.
bool folderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(toPath(path), ec);
}

// Takes off one delimiter at most and leaves a single character alone: "/data/" becomes "/data",
// while "/" stays "/".
std::string withoutTrailingDelimiter(std::string path) {
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

}  // namespace

TfrmArchivBrowser::TfrmArchivBrowser(QWidget* mainWindow, std::string standardDataPath,
                                     std::function<void()> closed)
    : QWidget(nullptr, Qt::Window),
      standardDataPath_(std::move(standardDataPath)),
      closed_(std::move(closed)) {
    setObjectName(QStringLiteral("frmArchivBrowser"));
    // close() also destroys the object, so a pointer kept elsewhere is dead soon afterwards;
    // closed_ is the owner's notice of that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(toQ("Archiv Browser"));

    TreeView = named(new QTreeView(this), "TreeView");
    TreeView->setHeaderHidden(false);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setRootIsDecorated(true);
    TreeView->setItemsExpandable(true);
    // The view measures one row and uses its height for the rest, which keeps large trees quick.
    // It relies on rows of equal height.
    TreeView->setUniformRowHeights(true);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    model_ = new BrowserTreeModel(this);
    // setModel gives the view a new selection model, so the connections to selectionModel() below
    // must come after it.
    TreeView->setModel(model_);
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The date column takes what the names leave; long names scroll.
    TreeView->header()->setStretchLastSection(true);
    TreeView->header()->setSortIndicator(BrowserTreeModel::NameColumn, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the indicator, so the indicator is set before this
    // line. It also shows the arrow, so hiding the arrow has to come after it.
    TreeView->setSortingEnabled(true);
    // The tree's own order shows no arrow.
    TreeView->header()->setSortIndicatorShown(false);
    // The arrow depends on the column alone: a sort by name hides it in either direction, a sort
    // by another column shows it.
    connect(TreeView->header(), &QHeaderView::sortIndicatorChanged, this, [this](int section) {
        TreeView->header()->setSortIndicatorShown(section != BrowserTreeModel::NameColumn);
    });
    // Mouse events of an item view arrive at its viewport, so a filter on TreeView itself would
    // miss the double-click.
    TreeView->viewport()->installEventFilter(this);

    pomnuArchivBrowser = named(new QMenu(this), "pomnuArchivBrowser");
    pomnuStartFile =
        named(pomnuArchivBrowser->addAction(toQ("Datei/Ordner aufrufen")), "pomnuStartFile");
    pomnuStartFile->setIcon(BrowserTreeModel::picture(kPictureOpen));
    QFont bold = pomnuStartFile->font();
    bold.setBold(true);
    pomnuStartFile->setFont(bold);
    pomnuArchivBrowser->setDefaultAction(pomnuStartFile);
    // Nothing is selected yet; TreeViewChange enables the command once a folder or file is.
    pomnuStartFile->setEnabled(false);

    bitbtnClose = makeButton(this, "bitbtnClose", "Sch&ließen", {}, QStyle::SP_DialogCloseButton);
    bitbtnClose->setFixedSize(130, 35);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(TreeView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bitbtnClose);
    layout->addLayout(buttons);

    connect(TreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmArchivBrowser::TreeViewChange);
    // A click on a size or date cell makes its name the current item: the tree's keys (the
    // asterisk, left and right) expand and collapse by the name column's item.
    connect(TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // setCurrentIndex raises currentChanged again, this time with the name column, so
                // the check ends the recursion. NoUpdate moves the current item and leaves the
                // selection as it is.
                if (current.isValid() && current.column() != BrowserTreeModel::NameColumn)
                    TreeView->selectionModel()->setCurrentIndex(
                        current.siblingAtColumn(BrowserTreeModel::NameColumn),
                        QItemSelectionModel::NoUpdate);
            });
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = TreeView->indexAt(pos);
        // Selecting the item first lets TreeViewChange set the command's state before the menu
        // appears. A click on empty space leaves the selection alone, and the menu then acts on
        // the item selected earlier.
        if (at.isValid())
            TreeView->setCurrentIndex(at);
        pomnuArchivBrowser->popup(TreeView->viewport()->mapToGlobal(pos));
    });
    connect(pomnuStartFile, &QAction::triggered, this, &TfrmArchivBrowser::pomnuStartFileClick);
    connect(bitbtnClose, &QPushButton::clicked, this, &TfrmArchivBrowser::bitbtnCloseClick);

    // FormResize may shrink this size on a low screen, so the window is centred only after both
    // calls, when its size is settled.
    resize(ClientWidth, ClientHeight);
    FormResize();
    centreOnMainWindow(mainWindow);
    // Comes last because it needs the view and the model, and because it may put a warning on the
    // screen.
    FormCreate();
}

TfrmArchivBrowser::~TfrmArchivBrowser() = default;

// Loads OptPfadDatenbank when it is a directory. Otherwise the warning comes before the new folder
// is stored, so that the message still names the missing one.
void TfrmArchivBrowser::FormCreate() {
    DebugLog("Aktiv: ArchivBrowserUnit / FormCreate");
    if (folderExists(OptPfadDatenbank)) {
        LoadTreeFromSORVXFiles(TreeView, OptPfadDatenbank);
        return;
    }
    dialogs().startDialog("Fehler",
                          "Das angegebene Verzeichnis existiert nicht: \r\n" + OptPfadDatenbank +
                              "\r\n" + "\r\n" +
                              "Es wird der Standardpfad benutzt, bis Sie einen eigenen Pfad in "
                              "den Optionen auswählen",
                          diWarning, dbOK);
    // Stored at once and shown in the options window: a save of all options from here would
    // be refused while the main window was activated last, and would first take the old
    // folder back from the options window's field.
    storeCatalogueFolder(withoutTrailingDelimiter(standardDataPath_));
}

// Does nothing for a view whose model is not a BrowserTreeModel; the cast gives null for that and
// for a view without a model.
void TfrmArchivBrowser::LoadTreeFromSORVXFiles(QTreeView* target, const std::string& directory) {
    auto* model = qobject_cast<BrowserTreeModel*>(target->model());
    if (!model)
        return;
    // Override cursors are stacked, so each set needs its restore. The early return stands before
    // this line to keep the pair balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tree is filled completely before the model receives it, so the view never shows one that
    // is half loaded. The model takes over ownership.
    auto tree = std::make_unique<BrowserTree>();
    tree->loadFolder(directory);
    model->setTree(std::move(tree));
    // A new tree comes in its own order; the order the header shows applies to it too.
    if (target->isSortingEnabled())
        model->sort(target->header()->sortIndicatorSection(),
                    target->header()->sortIndicatorOrder());
    QApplication::restoreOverrideCursor();
}

void TfrmArchivBrowser::FormResize() {
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect screenRect = s->geometry();
    // A screen 1080 high gives a maximum of 960 and a minimum of 660. One 700 high gives 580 for
    // both, which fixes the height. The lower bound of 1 keeps the maximum positive on a screen no
    // higher than the margin.
    const int maxHeight = std::max(1, screenRect.height() - ScreenMargin);
    // A screen lower than the window's usual height must still hold the whole window.
    setMinimumSize(ClientWidth, std::min(ClientHeight, maxHeight));
    setMaximumSize(MaxWidth, maxHeight);
    if (isMaximized())
        move((screenRect.width() - width()) / 2, (screenRect.height() - height() - 100) / 2);
}

// Works the limits out again on each resize, from the screen the window is on at that moment.
void TfrmArchivBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// Prefers the frame of a visible main window and otherwise takes the free area of the screen. With
// neither, the rectangle stays invalid and the window is not moved.
void TfrmArchivBrowser::centreOnMainWindow(QWidget* mainWindow) {
    QRect area;
    if (mainWindow && mainWindow->isVisible())
        area = mainWindow->frameGeometry();
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    // With the area's centre at (960, 540) and a window of 520 by 660, the top left corner lands
    // at (700, 210).
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

// The current item counts only while it is selected, because the two can differ: the constructor's
// NoUpdate call, for one, moves the current item alone. Otherwise the first selected index
// decides.
std::uint32_t TfrmArchivBrowser::selectedNode() const {
    const QItemSelectionModel* sel = TreeView->selectionModel();
    const QModelIndex current = TreeView->currentIndex();
    if (current.isValid() && sel->isSelected(current))
        return model_->nodeOf(current);
    const QModelIndexList selected = sel->selectedIndexes();
    return selected.isEmpty() ? BrowserTree::kNone : model_->nodeOf(selected.front());
}

// Without a selection the menu command keeps its last state; TreeViewDblClick answers that case
// with a message.
void TfrmArchivBrowser::TreeViewChange() {
    const std::uint32_t n = selectedNode();
    if (n == BrowserTree::kNone)
        return;
    // Only folders and files have something to open.
    const BrowserNodeKind kind = model_->tree().node(n).kind;
    pomnuStartFile->setEnabled(kind == BrowserNodeKind::Folder || kind == BrowserNodeKind::File);
}

void TfrmArchivBrowser::TreeViewDblClick() {
    // Read when the call runs, not when the mouse was pressed, so the queued double-click finds
    // the selection the view has made by then.
    const std::uint32_t n = selectedNode();
    if (n == BrowserTree::kNone) {
        dialogs().showMessage("Kein Eintrag ausgewählt.");
        return;
    }
    using Status = BrowserOpenResult::Status;
    // Turns the node into a status plus the catalogue's path and the item's full path. The first
    // three statuses end in a message here; the other two go on to openEntry.
    const BrowserOpenResult r = resolveBrowserNode(model_->tree(), n);
    switch (r.status) {
        case Status::CatalogueMissing:
            dialogs().showMessage("Die zugehörige SorvX-Datei wurde nicht gefunden: " +
                                  r.cataloguePath);
            return;
        case Status::NoRoot:
            dialogs().showMessage("Kein [ROOT]-Eintrag in der SorvX-Datei gefunden!");
            return;
        case Status::NotAnEntry:
            dialogs().startDialog("Information", "Bitte wählen Sie einen gültigen Eintrag aus!",
                                  diInfo, dbOK);
            return;
        // An entry the catalogue no longer lists is reported like one missing on disk.
        case Status::File:
        case Status::Folder:
            openEntry(r, r.status == Status::Folder);
            return;
    }
}

// Tries the places found for the medium first, then the stored path, and reports the item as
// missing when neither serves. The folder flag only chooses the wording of messages.
void TfrmArchivBrowser::openEntry(const BrowserOpenResult& r, bool folder) {
    // The stored place counts only while it is on the catalogue's medium: an empty
    // mount-point folder or another medium may be there now.
    const MovedItem moved = findMovedItem(r.cataloguePath, r.fullPath);
    if (!moved.paths.empty()) {
        openAtCurrentPlace(moved, folder);
        return;
    }
    // Both conditions are needed: the first speaks of the path alone, the second of the medium it
    // belongs to.
    if (r.exists && moved.place.kind == MediumPlace::Kind::Stored) {
        opener().openPath(r.fullPath);
        return;
    }
    if (folder)
        dialogs().startDialog("Fehler",
                              "Das Verzeichnis existiert nicht: " + r.fullPath + "\r\n" + "\r\n" +
                                  "Evtl. ist das Laufwerk nicht angeschlossen",
                              diError, dbOK);
    else
        dialogs().startDialog("Fehler",
                              "Die Datei existiert nicht: \r\n\r\n" + r.fullPath + "\r\n" + "\r\n" +
                                  "Evtl. ist das Laufwerk nicht angeschlossen",
                              diError, dbOK);
}

// Expects at least one path, which openEntry has checked. The lists paths, place.roots and
// place.identified share one index, so the chosen number must fit all three.
void TfrmArchivBrowser::openAtCurrentPlace(const MovedItem& moved, bool folder) {
    std::size_t chosen = 0;
    if (moved.paths.size() > 1) {
        // A short choice: one question per place, in the order of the mount table.
        const bool identified = moved.place.identified[0];
        const std::string several =
            identified ? mediumWords(moved.label, true, true) + " ist an mehreren Orten eingehängt."
                       : "Datenträger mit der Bezeichnung \"" + moved.label +
                             "\" sind an mehreren Orten eingehängt.";
        // A yes stops the loop with the index of that place; a no to each question leaves chosen
        // equal to the number of paths. With two places, no and then yes gives 1, while no twice
        // gives 2 and the method ends quietly.
        for (chosen = 0; chosen < moved.paths.size(); ++chosen) {
            if (askYesNoDefaultNo(
                    "Frage", several + "\r\n\r\nVon hier öffnen?\r\n" + moved.place.roots[chosen]))
                break;
        }
        if (chosen == moved.paths.size())
            return;
    }
    const std::string& path = moved.paths[chosen];
    std::error_code ec;
    // Looked up again because the medium may have been removed while the questions were open. A
    // failed lookup counts as missing.
    if (!std::filesystem::exists(toPath(path), ec)) {
        dialogs().startDialog(
            "Fehler",
            (folder ? "Das Verzeichnis existiert nicht: " : "Die Datei existiert nicht: \r\n\r\n") +
                path,
            diError, dbOK);
        return;
    }
    opener().openPath(path);
    // The note is optional and follows the opening. Its wording shows how the medium was
    // recognised: by its label alone, as the catalogue's own medium without a label, or as that
    // medium with its label.
    if (statusSink_) {
        const std::string& root = moved.place.roots[chosen];
        if (!moved.place.identified[chosen])
            statusSink_("Geöffnet von einem Datenträger mit der Bezeichnung \"" + moved.label +
                        "\": " + root);
        else if (moved.label.empty())
            statusSink_("Geöffnet vom Datenträger des Archivs an seinem jetzigen Ort: " + root);
        else
            statusSink_("Geöffnet vom Datenträger \"" + moved.label +
                        "\" an seinem jetzigen Ort: " + root);
    }
}

void TfrmArchivBrowser::pomnuStartFileClick() {
    TreeViewDblClick();
}

void TfrmArchivBrowser::bitbtnCloseClick() {
    close();
}

void TfrmArchivBrowser::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closed_) {
        // The callback is moved into a local and the member emptied before the call, so a second
        // close event finds nothing to run. The local keeps the callable alive, and no member is
        // touched after it returns.
        auto closed = std::move(closed_);
        closed_ = nullptr;
        closed();
    }
}

bool TfrmArchivBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Anywhere in the tree, like the tree's own double-click; after the view has handled
    // the click (selection, expanding), and outside the mouse event while dialogs run.
    if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(this, &TfrmArchivBrowser::TreeViewDblClick, Qt::QueuedConnection);
    // The double-click is passed on, not consumed, so the view still selects and expands.
    return QWidget::eventFilter(watched, event);
}

}  // namespace sorvinex
