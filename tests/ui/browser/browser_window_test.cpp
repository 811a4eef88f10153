// The catalogue browser window: controls, the tree as the model serves it, the context
// menu, the double-click with its messages, the missing catalogue folder, and how the main
// window opens, reopens and ends it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <memory>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "platform/drives.h"
#include "support/recording_opener.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/browser/browser_tree_model.h"
#include "ui/browser/browser_window.h"
#include "ui/config/options_window.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

using test::DialogCall;
using test::kSep;
using test::nativeSeparators;
using test::RecordingOpener;
using test::TempDir;

// Indented outline of what the model serves: kind picture index, text.
void outlineOf(const BrowserTreeModel& m, const QModelIndex& parent, int depth, std::string& out) {
    // Goes depth first: each node's line comes right before the lines of its children, and the
    // recursion ends at a node whose rowCount is 0. Called with an invalid parent and depth 0, it
    // starts at the catalogues.
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        // The views climb from child to parent through this call, so each index has to lead back
        // to exactly the parent it was made under. At the top level that is the invalid index.
        EXPECT_EQ(m.parent(i), parent);
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        // The number is the value of the node's kind, so the expected outlines also pin the order
        // in which the kinds are declared.
        out += std::to_string(static_cast<int>(m.tree().node(m.nodeOf(i)).kind));
        out += ' ' + fromQ(m.data(i).toString()) + '\n';
        outlineOf(m, i, depth + 1, out);
    }
}

// Keeps two separate temporary folders: one holds the .sorvx files, the other plays the medium
// they describe. Nothing exists on the medium until a test writes it, so an entry chosen without
// such a file leads to a "gone" message.
class ArchivBrowserTest : public test::SandboxTest {
protected:
    TempDir catalogueDir;
    TempDir medium;
    // Tests compare opened.paths, which holds the opened paths in the order of the calls.
    RecordingOpener opened;

    // The members are constructed before this body runs, so catalogueDir already has its path
    // here. SetUp then makes the same folder the current catalogue path, before a test opens a
    // window.
    ArchivBrowserTest() { catalogues = catalogueDir.str(); }
    void SetUp() override { OptPfadDatenbank = catalogues; }

    // Ends in a separator, so a relative name can be appended directly: root() + "bin" is the full
    // path of the folder.
    std::string root() const { return medium.str() + kSep; }
    // The label of a catalogue whose files are opened is the folder's own: a stored root on a
    // volume of another label is not the catalogue's medium.
    void writeExample(const std::string& label = "FOTOS") {
        // The names are chosen for confusion: Strand.jpg lies in two folders, "Sommer" is both the
        // comment and a file, and alt.sorvx is an ordinary entry despite its extension. Entry
        // paths use backslashes on every platform.
        catalogueDir.write("Urlaub.sorvx",
                           "[Drive] /: " + label + "\r\n[Root] " + root() +
                               "\r\n[K] Sommer\r\n\r\n[D] Anreise.jpg\r\n[V] Tag1\r\n"
                               "[D] Tag1\\Strand.jpg\r\n[V] Tag2\r\n[D] Tag2\\Strand.jpg\r\n"
                               "[V] bin\r\n[D] a.js\r\n[D] alt.sorvx\r\n[D] Sommer\r\n");
    }
    // The second argument is the standard folder the window falls back to. The tree is filled from
    // OptPfadDatenbank by the time the constructor returns, so the path and the catalogues have to
    // be in place before this call.
    std::unique_ptr<TfrmArchivBrowser> open() {
        return std::make_unique<TfrmArchivBrowser>(nullptr, programDir.file("data"));
    }
    // Selects the node reached by `texts` from the top level ("%R" is the medium's root).
    void select(TfrmArchivBrowser& b, const std::vector<const char*>& texts) const {
        // Goes down one level per text, starting from the invalid index, which stands for the top
        // level. Each text is looked for among the direct children of the node found before it.
        const BrowserTreeModel& m = *b.model();
        QModelIndex at;
        for (const char* t : texts) {
            // The medium's path is known only at run time, so the static case tables write "%R"
            // and it is replaced here.
            const QString want = toQ(std::string(t) == "%R" ? root() : std::string(t));
            QModelIndex found;
            // The search stops at the first match, so among equal siblings the upper row is taken.
            for (int r = 0; r < m.rowCount(at) && !found.isValid(); ++r)
                if (m.data(m.index(r, 0, at)).toString() == want)
                    found = m.index(r, 0, at);
            // This leaves only the helper, not the calling test. A caller that must not go on with
            // the wrong node checks HasFatalFailure afterwards.
            ASSERT_TRUE(found.isValid()) << t;
            at = found;
        }
        b.TreeView->setCurrentIndex(at);
    }
};

TEST_F(ArchivBrowserTest, ControlsAsDesigned) {
    auto b = open();
    EXPECT_EQ(b->windowTitle(), toQ("Archiv Browser"));
    EXPECT_EQ(b->size(), QSize(520, 660));
    // The "&" belongs to the text and marks the letter for the keyboard shortcut.
    EXPECT_EQ(b->bitbtnClose->text(), toQ("Sch&ließen"));
    EXPECT_EQ(b->bitbtnClose->size(), QSize(130, 35));
    EXPECT_EQ(b->pomnuStartFile->text(), toQ("Datei/Ordner aufrufen"));
    EXPECT_FALSE(b->pomnuStartFile->isEnabled());
    EXPECT_TRUE(b->pomnuStartFile->font().bold());
    EXPECT_EQ(b->pomnuArchivBrowser->defaultAction(), b->pomnuStartFile);
    EXPECT_EQ(b->TreeView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(b->TreeView->uniformRowHeights());
    const int screenHeight = b->screen()->geometry().height();
    // On a screen 1080 pixels high the limit is 960. The height of 660 expected above therefore
    // needs a screen of at least 780 pixels, and the next check keeps the minimum from exceeding
    // the maximum.
    EXPECT_EQ(b->maximumHeight(), screenHeight - 120);
    EXPECT_LE(b->minimumHeight(), screenHeight - 120);
    EXPECT_EQ(b->minimumWidth(), 520);
    EXPECT_EQ(b->maximumWidth(), 1600);
}

TEST_F(ArchivBrowserTest, ModelServesTheSortedTreeWithOnePicturePerKind) {
    writeExample();
    // Only the last extension is taken off for display, so this catalogue appears as "a.sorvx".
    catalogueDir.write("a.sorvx.sorvx", "[D] x\r\n");
    auto b = open();
    std::string out;
    // The expected order is by byte value: "Urlaub" stands before "a.sorvx", and "Tag2" before
    // "a.js", because capitals precede small letters. Files and folders are mixed, and the drive
    // node comes before them. The comment "Sommer" has kind 5 below the root, the file of that
    // name kind 2.
    outlineOf(*b->model(), {}, 0, out);
    EXPECT_EQ(out,
              "0 Urlaub\n"
              "  3 /: FOTOS\n"
              "    4 " +
                  root() +
                  "\n"
                  "      5 Sommer\n"
                  "  2 Anreise.jpg\n"
                  "  2 Sommer\n"
                  "  1 Tag1\n"
                  "    2 Strand.jpg\n"
                  "  1 Tag2\n"
                  "    2 Strand.jpg\n"
                  "  2 a.js\n"
                  "  2 alt.sorvx\n"
                  "  1 bin\n"
                  "0 a.sorvx\n"
                  "  2 x\n");
    const BrowserTreeModel& m = *b->model();
    // Below "Urlaub" row 0 is the drive, row 1 Anreise.jpg and row 2 the file Sommer, so the two
    // folders are rows 3 and 4.
    const QModelIndex tag1 = m.index(3, 0, m.index(0, 0));
    const QModelIndex tag2 = m.index(4, 0, m.index(0, 0));
    // Copies of one QIcon share their cache key, while icons built separately differ. Equal keys
    // show that both folders use one picture instead of one made per node.
    EXPECT_EQ(m.data(tag1, Qt::DecorationRole).value<QIcon>().cacheKey(),
              m.data(tag2, Qt::DecorationRole).value<QIcon>().cacheKey());
    EXPECT_EQ(m.data(tag1, Qt::ToolTipRole).toString(), toQ("Tag1"));
    EXPECT_FALSE(m.flags(tag1) & Qt::ItemIsEditable);
}

TEST_F(ArchivBrowserTest, OverlongNameIsShownCutShort) {
    // The two names test both sides of a limit of 4096 bytes. The other one has 4095 letters and a
    // two-byte "ä", 4097 bytes together, so a cut at 4096 would fall inside the "ä" and moves back
    // to 4095. This one has plain letters at the limit and keeps 4096. The ellipsis is added on
    // top of that.
    const std::string name = std::string(5000, 'x') + "\xC3\xA4";
    catalogueDir.write("k.sorvx",
                       "[D] " + std::string(4095, 'a') + "\xC3\xA4\r\n[D] " + name + "\r\n");
    auto b = open();
    const BrowserTreeModel& m = *b->model();
    const QModelIndex k = m.index(0, 0);
    // The cut never splits a character.
    EXPECT_EQ(m.data(m.index(0, 0, k)).toString(), toQ(std::string(4095, 'a')) + QChar(0x2026));
    EXPECT_EQ(m.data(m.index(1, 0, k)).toString(), toQ(std::string(4096, 'x')) + QChar(0x2026));
}

struct MenuCase {
    // Node texts from the catalogue downwards, as select takes them.
    std::vector<const char*> path;
    bool enabled;
};

class ArchivBrowserMenuTest : public ArchivBrowserTest,
                              public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ArchivBrowserMenuTest, OpenCommandOnlyForFoldersAndFiles) {
    writeExample();
    auto b = open();
    // Start from the other state, so the change is seen.
    b->pomnuStartFile->setEnabled(!GetParam().enabled);
    // Moving to the node is all that happens here; the command's state has to follow from the
    // change of the current entry, without a click or an opened menu.
    select(*b, GetParam().path);
    EXPECT_EQ(b->pomnuStartFile->isEnabled(), GetParam().enabled);
}

// Catalogue, drive, root and comment leave the command disabled, while a folder or file enables it
// whatever its extension. "Sommer" is reached through the root here, so it is the comment and not
// the file.
INSTANTIATE_TEST_SUITE_P(Nodes, ArchivBrowserMenuTest,
                         ::testing::Values(MenuCase{{"Urlaub"}, false},
                                           MenuCase{{"Urlaub", "/: FOTOS"}, false},
                                           MenuCase{{"Urlaub", "/: FOTOS", "%R"}, false},
                                           MenuCase{{"Urlaub", "/: FOTOS", "%R", "Sommer"}, false},
                                           MenuCase{{"Urlaub", "bin"}, true},
                                           MenuCase{{"Urlaub", "a.js"}, true},
                                           MenuCase{{"Urlaub", "alt.sorvx"}, true},
                                           MenuCase{{"Urlaub", "Tag1", "Strand.jpg"}, true}));

TEST_F(ArchivBrowserTest, SelectionLostKeepsTheCommandState) {
    writeExample();
    auto b = open();
    select(*b, {"Urlaub", "bin"});
    // Clearing the selection leaves the view's current index where it was, so "bin" is still the
    // current entry and the command stays enabled.
    b->TreeView->clearSelection();
    EXPECT_TRUE(b->pomnuStartFile->isEnabled());
}

TEST_F(ArchivBrowserTest, SameNameInTwoFoldersEachOpensItsOwn) {
    writeExample(platform::volumeLabel(root()));
    medium.write("Tag1/Strand.jpg", "1");
    medium.write("Tag2/Strand.jpg", "2");
    // The catalogue lists "bin" as a folder, so it has to exist as one; otherwise the double-click
    // would end in the message about a missing folder.
    std::filesystem::create_directories(medium.path() / "bin");
    auto b = open();
    select(*b, {"Urlaub", "Tag2", "Strand.jpg"});
    b->TreeViewDblClick();
    select(*b, {"Urlaub", "Tag1", "Strand.jpg"});
    // The menu command and the double-click have to lead to the same opening, so the test
    // alternates between them.
    b->pomnuStartFileClick();
    select(*b, {"Urlaub", "bin"});
    b->TreeViewDblClick();
    // Backslashes from the catalogue arrive as the platform's own separators. "Tag2" was chosen
    // first, so a lookup by bare name would show up as two equal paths.
    EXPECT_EQ(opened.paths, (std::vector<std::string>{nativeSeparators(root() + "Tag2/Strand.jpg"),
                                                      nativeSeparators(root() + "Tag1/Strand.jpg"),
                                                      root() + "bin"}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ArchivBrowserTest, DoubleClickInTheTreeOpensTheNodeUnderTheMouse) {
    writeExample(platform::volumeLabel(root()));
    medium.write("Anreise.jpg", "1");
    auto b = open();
    b->show();
    // A row inside a collapsed branch has no rectangle, so the tree is expanded before the
    // position is asked for.
    b->TreeView->expandAll();
    select(*b, {"Urlaub", "Anreise.jpg"});
    const QPoint at = b->TreeView->visualRect(b->TreeView->currentIndex()).center();
    QWidget* vp = b->TreeView->viewport();
    // A scroll area receives its mouse events at the viewport, and visualRect is in viewport
    // coordinates too, so the event is built for and sent to that widget.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &dbl);
    // Lets work that the double-click may have queued run before the check.
    QApplication::processEvents();
    EXPECT_EQ(opened.paths, std::vector<std::string>{root() + "Anreise.jpg"});
}

struct MessageCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<const char*> path;  // empty: no selection
    DialogCall expected;            // text "%R" stands for the medium root, "%C" for the catalogue
};

std::string expand(std::string s, const std::string& root, const std::string& catalogue) {
    // Each key is replaced once, at its first occurrence. With the medium at "/m/",
    // "%RTag1%SStrand.jpg" becomes "/m/Tag1/Strand.jpg"; a text that needed a key twice would keep
    // the second one.
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"%R", root}, {"%C", catalogue}, {"%S", kSep}})
        if (auto p = s.find(key); p != std::string::npos)
            s.replace(p, key.size(), value);
    return s;
}

class ArchivBrowserMessageTest : public ArchivBrowserTest,
                                 public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ArchivBrowserMessageTest, DoubleClickReports) {
    writeExample();
    catalogueDir.write("ohne.sorvx", "[Drive] E: X\r\n[V] Ordner\r\n");
    catalogueDir.write("weg.sorvx", "[Root] E:\\\r\n[D] datei\r\n");
    auto b = open();
    // Deleted after the window has read it: the tree still shows the entry, but the file behind it
    // is gone when the double-click needs it.
    std::filesystem::remove(catalogueDir.path() / "weg.sorvx");
    if (!GetParam().path.empty())
        select(*b, GetParam().path);
    // A failed search in select only ends select. Without this stop the double-click would report
    // on whatever entry was current.
    ASSERT_FALSE(HasFatalFailure());
    b->TreeViewDblClick();
    DialogCall expected = GetParam().expected;
    expected.text = expand(expected.text, root(), catalogueDir.file("weg.sorvx"));
    ASSERT_TRUE(test::oneCall(dialogs.calls, expected));
    EXPECT_TRUE(opened.paths.empty());
}

// Nothing is written to the medium in these cases, so the file and folder entries are reported as
// missing. The comment "Sommer" has to get the hint about an invalid entry although a file of that
// name is listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchivBrowserMessageTest,
    ::testing::Values(
        MessageCase{"NoSelection", {}, {"showMessage", "", "Kein Eintrag ausgewählt.", 0, 1, {}}},
        MessageCase{"FileGone",
                    {"Urlaub", "Tag1", "Strand.jpg"},
                    {"startDialog",
                     "Fehler",
                     "Die Datei existiert nicht: \r\n\r\n%RTag1%SStrand.jpg\r\n\r\nEvtl. ist das "
                     "Laufwerk nicht angeschlossen",
                     diError,
                     dbOK,
                     {}}},
        MessageCase{"FolderGone",
                    {"Urlaub", "bin"},
                    {"startDialog",
                     "Fehler",
                     "Das Verzeichnis existiert nicht: %Rbin\r\n\r\nEvtl. ist das Laufwerk nicht "
                     "angeschlossen",
                     diError,
                     dbOK,
                     {}}},
        MessageCase{"CommentNamedLikeAFile",
                    {"Urlaub", "/: FOTOS", "%R", "Sommer"},
                    {"startDialog",
                     "Information",
                     "Bitte wählen Sie einen gültigen Eintrag aus!",
                     diInfo,
                     dbOK,
                     {}}},
        MessageCase{"CatalogueNode",
                    {"Urlaub"},
                    {"startDialog",
                     "Information",
                     "Bitte wählen Sie einen gültigen Eintrag aus!",
                     diInfo,
                     dbOK,
                     {}}},
        MessageCase{
            "NoRootLine",
            {"ohne", "Ordner"},
            {"showMessage", "", "Kein [ROOT]-Eintrag in der SorvX-Datei gefunden!", 0, 1, {}}},
        MessageCase{
            "CatalogueDeletedAfterLoading",
            {"weg", "datei"},
            {"showMessage", "", "Die zugehörige SorvX-Datei wurde nicht gefunden: %C", 0, 1, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchivBrowserTest, MissingCatalogueFolderFallsBackToTheStandardFolder) {
    // States the starting point: the general saving of options is locked, and the fallback path
    // has to reach options.ini all the same.
    ASSERT_FALSE(AllowOptionsSave);
    OptPfadDatenbank = catalogueDir.file("fehlt");
    auto b = open();
    ASSERT_TRUE(test::oneStartDialog(
        dialogs.calls, "Fehler",
        "Das angegebene Verzeichnis existiert nicht: \r\n" + catalogueDir.file("fehlt") +
            "\r\n\r\nEs wird der Standardpfad benutzt, bis Sie einen eigenen Pfad in den "
            "Optionen auswählen",
        diWarning, dbOK));
    // The standard folder holds no catalogue here, so the window opens with an empty tree instead
    // of failing.
    EXPECT_EQ(b->model()->rowCount(), 0);
    EXPECT_EQ(OptPfadDatenbank, programDir.file("data"));
    EXPECT_NE(programDir.read("options.ini").find("DataPath=" + programDir.file("data")),
              std::string::npos);
}

// ---- opened from the main window ------------------------------------------------------

class ArchivBrowserMainTest : public ArchivBrowserTest {
protected:
    std::unique_ptr<TfrmMain> mainWindow() {
        // Options and catalogue have to exist before the main window is constructed, because its
        // browser command is expected to be enabled right afterwards.
        writeOptions();
        writeExample();
        auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
        EXPECT_TRUE(frm->mnuArchivBrowser->isEnabled());
        return frm;
    }
};

TEST_F(ArchivBrowserMainTest, OneBrowserAtATimeAndANewOneAfterClosing) {
    auto frm = mainWindow();
    frm->bitbtnArchivBrowserClick();
    QPointer<TfrmArchivBrowser> first = frm->frmArchivBrowser;
    ASSERT_TRUE(first);
    EXPECT_EQ(frm->ArchivBrowserActive, 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->model()->rowCount(), 1);

    // The three ways to open the browser share one window: while it exists, the other two leave
    // the pointer unchanged.
    frm->pomnuArchivBrowserClick();
    frm->mnuArchivBrowser->trigger();
    EXPECT_EQ(frm->frmArchivBrowser, first);

    first->bitbtnClose->click();
    // The closed window is deleted through a deferred delete event, which is dispatched explicitly
    // here because no event loop runs. Only then does the QPointer become null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(frm->ArchivBrowserActive, 0);

    // Closed by its frame this time.
    frm->pomnuArchivBrowserClick();
    QPointer<TfrmArchivBrowser> second = frm->frmArchivBrowser;
    ASSERT_TRUE(second);
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(frm->ArchivBrowserActive, 0);

    // Without catalogues the commands do nothing.
    frm->mnuArchivBrowser->setEnabled(false);
    // Called as methods, so a disabled button cannot hold them back; they have to look at the
    // state of the menu action themselves.
    frm->bitbtnArchivBrowserClick();
    frm->pomnuArchivBrowserClick();
    EXPECT_TRUE(frm->frmArchivBrowser.isNull());
    EXPECT_EQ(frm->ArchivBrowserActive, 0);
}

TEST_F(ArchivBrowserMainTest, ClosingTheMainWindowEndsTheProgramWithTheBrowserOpen) {
    auto frm = mainWindow();
    frm->show();
    frm->mnuArchivBrowser->trigger();
    QPointer<TfrmArchivBrowser> browser = frm->frmArchivBrowser;
    ASSERT_TRUE(browser && browser->isVisible());
    // A window of its own: no owner, so it neither stays above the main window nor is
    // minimised with it, and it never counts as a window that keeps the program running.
    ASSERT_TRUE(browser->windowHandle());
    EXPECT_EQ(browser->parentWidget(), nullptr);
    EXPECT_EQ(browser->windowHandle()->transientParent(), nullptr);

    bool lastClosed = false;
    QObject context;  // ends the connection with the test
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &context,
                     [&] { lastClosed = true; });
    // Both timers fire inside exec, the close first. The quit after it makes exec return even if
    // closing did not end the program, so a failure shows in lastClosed instead of a test that
    // hangs.
    QTimer::singleShot(0, frm.get(), [&] { frm->close(); });
    QTimer::singleShot(0, qApp, [&] { QApplication::quit(); });
    QApplication::exec();
    EXPECT_TRUE(lastClosed);
    // The browser has no parent widget that would delete it, so the main window has to take it
    // along itself.
    frm.reset();
    EXPECT_TRUE(browser.isNull());
}

// The list's catalogue refreshed while the browser is open: the lines move, an entry of
// the same name comes first, another entry is gone.
TEST_F(ArchivBrowserMainTest, AfterARefreshTheSameEntryOpensOrIsReportedGone) {
    medium.write("Tag1/Strand.jpg", "1");
    medium.write("Tag2/Strand.jpg", "2");
    writeOptions("SaveDetails=0\r\n");  // names only: the bytes below
    // Tag1 is on the medium but not listed, and weg.jpg is listed but not on the medium. The
    // refresh adds the first above Tag2 and drops the second, while the open browser still holds
    // the old tree.
    catalogueDir.write("Urlaub.sorvx", "[Drive] /: \r\n[Root] " + root() +
                                           "\r\n\r\n[V] Tag2\r\n[D] Tag2\\Strand.jpg\r\n"
                                           "[D] Tag2\\weg.jpg\r\n");
    TfrmMain frm({});
    frm.mnuArchivBrowser->trigger();
    QPointer<TfrmArchivBrowser> browser = frm.frmArchivBrowser;
    ASSERT_TRUE(browser);

    frm.lvDatabases->setCurrentItem(frm.lvDatabases->topLevelItem(0));
    dialogs.questionAnswers = {0};
    frm.pomnuRefresh->trigger();
    ASSERT_EQ(catalogueDir.read("Urlaub.sorvx"),
              "[Drive] /: \r\n[Root] " + root() +
                  "\r\n[V] Tag1\r\n[D] Tag1\\Strand.jpg\r\n[V] Tag2\r\n[D] Tag2\\Strand.jpg\r\n");
    // Drops the dialogs of the refresh, so the checks below see only what the browser reports.
    dialogs.calls.clear();

    select(*browser, {"Urlaub", "Tag2", "Strand.jpg"});
    browser->TreeViewDblClick();
    // The path under Tag2 shows that the entry is found by its full path: its old line number or
    // its bare name would now lead elsewhere, for example to Tag1.
    EXPECT_EQ(opened.paths, std::vector<std::string>{nativeSeparators(root() + "Tag2/Strand.jpg")});
    EXPECT_TRUE(dialogs.calls.empty());

    select(*browser, {"Urlaub", "Tag2", "weg.jpg"});
    browser->TreeViewDblClick();
    EXPECT_TRUE(test::oneStartDialog(dialogs.calls, "Fehler",
                                     "Die Datei existiert nicht: \r\n\r\n" +
                                         nativeSeparators(root() + "Tag2/weg.jpg") +
                                         "\r\n\r\nEvtl. ist das Laufwerk nicht "
                                         "angeschlossen",
                                     diError, dbOK));
    EXPECT_EQ(opened.paths.size(), 1u);
}

// The options window shown once, then the main window activated again (which ends what the
// options window may save); the catalogue folder removed: the browser's fallback to the
// standard folder is in use and stored, and stays so through a later save of all options.
TEST_F(ArchivBrowserMainTest, MissingFolderFallbackIsStoredAfterTheOptionsWindowWasShown) {
    writeOptions();
    writeExample();
    TfrmMain frm({});
    // Replaced by an empty function so that activating the window below starts no backup.
    frm.dailyAutoBackup = [] {};
    TfrmMain::modalRunner = [](QDialog& d) {
        d.show();
        d.close();
        return 0;
    };
    frm.mnuOptionsClick();
    // The runner is static and would otherwise serve later windows and tests as well.
    TfrmMain::modalRunner = nullptr;
    frm.FormActivate();
    ASSERT_FALSE(AllowOptionsSave);
    ASSERT_TRUE(frm.frmOptions && frm.frmOptions->shownLoaded());

    std::filesystem::remove_all(catalogueDir.path());
    frm.mnuArchivBrowser->trigger();
    const std::string standard = programDir.file("data");
    ASSERT_TRUE(test::oneStartDialog(
        dialogs.calls, "Fehler",
        "Das angegebene Verzeichnis existiert nicht: \r\n" + catalogues +
            "\r\n\r\nEs wird der Standardpfad benutzt, bis Sie einen eigenen Pfad in den "
            "Optionen auswählen",
        diWarning, dbOK));
    // Opens the file anew at each call, so it shows what is stored at that moment and not a cached
    // value.
    auto stored = [&] {
        return IniFile(programDir.file("options.ini")).readString("Options", "DataPath", "");
    };
    EXPECT_EQ(OptPfadDatenbank, standard);
    EXPECT_EQ(stored(), standard);

    // The options window's save (from a command of the main window or from the window).
    SaveOptions();
    // The first save runs while saving is locked, the second while it is allowed. Neither may
    // write back the removed folder that the options window loaded earlier.
    AllowOptionsSave = true;
    SaveOptions();
    EXPECT_EQ(OptPfadDatenbank, standard);
    EXPECT_EQ(stored(), standard);

    // The next browser finds the folder.
    frm.frmArchivBrowser->close();
    // A new browser is made only when the old one is gone, so its deletion has to be completed
    // before the command is triggered again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs.calls.clear();
    frm.mnuArchivBrowser->trigger();
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace sorvinex
