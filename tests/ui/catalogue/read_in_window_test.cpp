// The read-in window: listing, name proposal, saving a catalogue, stopping with Esc,
// closing, and how the main window opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "core/catalogue/folder_walk.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "support/control_table.h"
#include "support/env_var.h"
#include "support/fake_main_window.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/app/main_window_link.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::DialogCall;
using test::TempDir;

// Answers count the buttons of a question from the left, and the questions here offer "Ja" and
// then "Nein". A question closed without a button gives -1, which the tests expect to act like
// "Nein".
constexpr int kJa = 0;
constexpr int kNein = 1;
constexpr int kClosed = -1;

QString q(const std::string& s) {
    return toQ(s);
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(toPath(folder)))
        names.push_back(fromPath(e.path().filename()));
    // The order of directory_iterator is unspecified, so the names are sorted to allow a
    // comparison of the whole list. Comparing the whole folder also reveals leftover temporary
    // files.
    std::sort(names.begin(), names.end());
    return names;
}

// The sandbox's catalogue folder is a folder of its own here.
class ReadDataTest : public test::SandboxTest {
protected:
    // Holds the folders to be read in, apart from catalogueDir, where the results are saved, so a
    // written catalogue cannot turn up in a listing.
    TempDir tree;
    TempDir catalogueDir;

    ReadDataTest() { catalogues = catalogueDir.str(); }
    void SetUp() override { OptPfadDatenbank = catalogues; }
    // The runner is static, and tests set it to lambdas that capture their local variables.
    // Clearing it here also covers a test that an assertion ended early.
    void TearDown() override { TfrmMain::modalRunner = nullptr; }

    // A window with `folder` listed, as after its first activation.
    std::unique_ptr<TfrmReadData> listed(const std::string& folder) {
        auto frm = std::make_unique<TfrmReadData>();
        frm->Directory = folder;
        // Called directly and without showing the window, so neither an event loop nor the
        // question for a folder is involved.
        frm->ReadDirectory();
        return frm;
    }
    // A small tree: two folders (one nested, one empty) and three files.
    std::string smallTree() {
        // Each file holds one byte, which gives the 3 files and 3 bytes that the medium line is
        // checked for. The upper-case extension has to be kept as it is.
        tree.write("Urlaub/b.txt", "1");
        tree.write("Urlaub/c.TXT", "2");
        tree.write("Urlaub/A/a2.txt", "3");
        fs::create_directories(tree.path() / "Urlaub" / "A" / "Sub");
        return tree.file("Urlaub");
    }
    // Builds the exact expected bytes of a names-only catalogue of smallTree. Without a comment
    // the [K] line is missing altogether instead of being empty.
    std::string smallTreeCatalogue(const std::string& root,
                                   const std::optional<std::string>& comment) const {
        const std::string rootWithSeparator = root + test::kSep;
        // Drive letter and label differ between machines, so they are asked for at run time and
        // not written into the expectation.
        const walk::Volume volume = walk::volumeOf(rootWithSeparator);
        std::string text = "[Drive] " + volume.letter + " " + volume.label + "\r\n[Root] " +
                           rootWithSeparator + "\r\n";
        if (comment)
            text += "[K] " + *comment + "\r\n";
        // The empty line ends the header. A folder is followed by its contents before the next
        // name of its own level, and the paths are relative to the root with backslashes on every
        // platform.
        return text + "\r\n[V] A\r\n[D] A\\a2.txt\r\n[V] A\\Sub\r\n[D] b.txt\r\n[D] c.TXT\r\n";
    }
    std::vector<DialogCall> callsOf(const std::string& kind) const { return dialogs.callsOf(kind); }
    // Leaves out the file list and whether the name field is enabled: after a declined overwrite
    // those two keep their state while everything checked here is reset.
    static void expectEmptyForm(const TfrmReadData& frm) {
        EXPECT_EQ(frm.lbledtArchiv->text(), QString());
        EXPECT_EQ(frm.lbledtKommentar->text(), QString());
        EXPECT_FALSE(frm.bitbtnSave->isEnabled());
        EXPECT_FALSE(frm.bitbtnClear->isEnabled());
        EXPECT_EQ(frm.statusText(0), "");
        EXPECT_EQ(frm.statusText(1), "");
    }
};

TEST_F(ReadDataTest, ControlsHaveTheirCaptionsHintsAndStartStates) {
    const test::ControlCase cases[] = {
        {"lblFoundFiles", "Gefundene Dateien:", nullptr, true},
        {"memoFoundFiles", nullptr, nullptr, true},
        {"bitbtnReadData", "&Einlesen", "Verzeichnis einlesen", true},
        {"bitbtnClose", "Sch&ließen", "Fenster schließen", true},
        {"bitbtnClear", "&Löschen", nullptr, false},
        {"gbArchive", "Archiv-Verwaltung", nullptr, true},
        {"lblDataPath", "Archiv-Pfad:", nullptr, true},
        {"lbledtArchivLabel", "Name des Archivs:", nullptr, false},
        {"lbledtArchiv", "", "Tragen Sie hier den Archivnamen ein", false},
        {"bitbtnSave", "&Speichern", "Dateiliste speichern", false},
        {"lbledtKommentarLabel", "Archiv-Kommentar:", nullptr, true},
        {"lbledtKommentar", "", nullptr, true},
    };
    TfrmReadData frm;
    // The helper's fatal failures end only the helper, so this wrapper stops the test when a
    // control does not match.
    ASSERT_NO_FATAL_FAILURE(test::expectControls(frm, cases));

    EXPECT_EQ(frm.windowTitle(), q("Verzeichnisse einlesen"));
    EXPECT_EQ(frm.size(), QSize(794, 658));
    // Equal limits make the size fixed, which fits the missing maximise button below.
    EXPECT_EQ(frm.minimumSize(), frm.maximumSize());
    const Qt::WindowFlags flags = frm.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));

    EXPECT_TRUE(frm.lblFoundFiles->font().bold());
    EXPECT_TRUE(frm.memoFoundFiles->isReadOnly());
    EXPECT_EQ(frm.memoFoundFiles->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(frm.memoFoundFiles->toPlainText(), QString());
    EXPECT_EQ(frm.lbledtKommentar->placeholderText(),
              q("Optional: Kommentar zum Archiv eintragen"));
    EXPECT_EQ(frm.lbledtArchivLabel->buddy(), frm.lbledtArchiv);
    EXPECT_EQ(frm.lbledtKommentarLabel->buddy(), frm.lbledtKommentar);

    EXPECT_EQ(frm.statusPanel(0)->width(), 200);
    EXPECT_EQ(frm.statusPanel(1)->minimumWidth(), 50);
    EXPECT_EQ(frm.statusText(0), "");
    EXPECT_EQ(frm.statusText(1), "");
    EXPECT_TRUE(frm.geometry().contains(frm.sbReadData->geometry()));
    // The status bar has to lie flush with the lower edge of the window.
    EXPECT_EQ(frm.sbReadData->geometry().bottom(), frm.rect().bottom());
    EXPECT_EQ(frm.Directory, "");
    EXPECT_FALSE(frm.StopLoading);
}

TEST_F(ReadDataTest, FirstShowListsThePresetFolderSortedByTheUsersLocale) {
    const QLocale previous;
    // The default locale applies to the whole process, so it is put back before the first check
    // and not at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"beta.txt", "Äpfel.jpg", "zeta", "Gamma", ".versteckt"})
        tree.write(std::string("Fotos/") + name, "");
    // The folder "Alpha" counts as one entry, and innen.txt inside it must not appear: the listing
    // covers one level.
    tree.write("Fotos/Alpha/innen.txt", "");

    TfrmReadData frm;
    frm.Directory = tree.file("Fotos");
    frm.show();
    // The listing comes with the window's first activation, so events have to run before it can be
    // checked.
    QCoreApplication::processEvents();
    QLocale::setDefault(previous);

    // German collation ignores case and puts "Äpfel" next to "Alpha". By byte value "Gamma" would
    // come before "beta", and "Äpfel" would be last. The hidden name is listed too, which makes
    // six entries.
    EXPECT_EQ(frm.memoFoundFiles->toPlainText(),
              q(".versteckt\nAlpha\nÄpfel.jpg\nbeta.txt\nGamma\nzeta"));
    EXPECT_EQ(frm.lbledtArchiv->text(), q("Fotos"));
    EXPECT_TRUE(frm.lbledtArchiv->isEnabled());
    EXPECT_TRUE(frm.bitbtnSave->isEnabled());
    EXPECT_TRUE(frm.bitbtnClear->isEnabled());
    EXPECT_EQ(frm.statusText(0), "Gefundene Dateien: 6");
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ReadDataTest, FolderQuestionComesOnceAfterShowingAndAgainOnlyFromTheButton) {
    tree.write("Musik/Lied.mp3", "");
    // The dialog starts in the user's home, not in the program's working folder.
#ifdef _WIN32
    // Windows' home is the profile folder of the user's account, which no variable moves.
    const std::string home = fromQ(QDir::toNativeSeparators(QDir::homePath()));
#else
    // Holds for the scope of the test, so the dialog's starting folder is a known one.
    const test::EnvVar homeVariable{"HOME", tree.file("Musik")};
    const std::string home = tree.file("Musik");
#endif
    TfrmReadData frm;
    frm.show();
    QCoreApplication::processEvents();
    // No answer was queued, so the question counts as cancelled: Directory stays empty and the
    // name field disabled.
    ASSERT_EQ(callsOf("folder").size(), 1u);
    EXPECT_EQ(dialogs.calls[0].headline, "Wählen Sie das einzulesende Verzeichnis");
    EXPECT_EQ(dialogs.calls[0].text, home);
    EXPECT_EQ(frm.Directory, "");
    EXPECT_FALSE(frm.lbledtArchiv->isEnabled());

    // Coming back from one of its own dialogs does not ask again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&frm, &activate);
    QCoreApplication::processEvents();
    EXPECT_EQ(callsOf("folder").size(), 1u);

    // An old text that the listing has to replace with its own count.
    frm.setStatusText(0, "alt");
    dialogs.folderAnswers.push_back(tree.file("Musik"));
    frm.bitbtnReadData->click();
    EXPECT_EQ(callsOf("folder").size(), 2u);
    EXPECT_EQ(frm.Directory, tree.file("Musik"));
    EXPECT_EQ(frm.memoFoundFiles->toPlainText(), q("Lied.mp3"));
    EXPECT_EQ(frm.lbledtArchiv->text(), q("Musik"));
    EXPECT_EQ(frm.statusText(0), "Gefundene Dateien: 1");

    // A listed folder is listed again without a question.
    frm.bitbtnReadData->click();
    EXPECT_EQ(callsOf("folder").size(), 2u);
    EXPECT_EQ(frm.memoFoundFiles->toPlainText(), q("Lied.mp3"));
}

TEST_F(ReadDataTest, NameProposalIsTheFoldersLastComponent) {
    tree.write("Fotos/bild.jpg", "");
    struct Case {
        std::string directory;
        const char* name;
    };
    // The trailing separator in the second case must not produce an empty name; the component
    // before it is used. The file system root has no such component and gives an empty proposal.
    const Case cases[] = {
        {tree.file("Fotos"), "Fotos"},
        {tree.file("Fotos") + "/", "Fotos"},
        {"/", ""},  // the root of the file system stands for a drive root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        auto frm = listed(c.directory);
        EXPECT_EQ(frm->lbledtArchiv->text(), q(c.name));
        EXPECT_FALSE(frm->memoFoundFiles->toPlainText().isEmpty());
        EXPECT_TRUE(frm->lbledtArchiv->isEnabled());
        // Only a changed name enables saving: an empty proposal leaves it to the user.
        EXPECT_EQ(frm->bitbtnSave->isEnabled(), *c.name != '\0');
    }
}

TEST_F(ReadDataTest, CatalogueFolderCaptionShowsTheLast41CharactersOfALongPath) {
    tree.write("Fotos/bild.jpg", "");
    const std::string a39(39, 'a');
    const std::string umlauts44 = [] {
        std::string s;
        for (int i = 0; i < 44; ++i)
            s += "ä";
        return s;
    }();
    struct Case {
        std::string path;
        std::string caption;
    };
    // Up to 40 characters the bare path is shown. From 41 on the caption gets its prefix and dots
    // before the last 41 characters, so a path of exactly 41 keeps all of them behind the dots. In
    // the fourth case 46 characters lose the first five, "/x/y/". The last one loses the slash and
    // three umlauts of two bytes each, hence substr(6).
    const Case cases[] = {
        {"/kurz", "/kurz"},
        {"/" + a39, "/" + a39},
        {"/" + a39 + "b", "Archiv-Pfad: .../" + a39 + "b"},
        {"/x/y/" + a39 + "/z", "Archiv-Pfad: ..." + a39 + "/z"},
        // Characters, not bytes: 45 characters in 89 bytes.
        {"/" + umlauts44, "Archiv-Pfad: ..." + umlauts44.substr(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Has to be set before the window is made. None of these folders needs to exist, since the
        // caption is formed from the text alone.
        OptPfadDatenbank = c.path;
        auto frm = listed(tree.file("Fotos"));
        EXPECT_EQ(frm->lblDataPath->text(), q(c.caption));
    }
}

TEST_F(ReadDataTest, EmptyFolderLeavesNothingToSave) {
    fs::create_directories(tree.path() / "Leer");
    auto frm = listed(tree.file("Leer"));
    EXPECT_EQ(frm->memoFoundFiles->toPlainText(), QString());
    EXPECT_FALSE(frm->lbledtArchiv->isEnabled());
    EXPECT_FALSE(frm->bitbtnSave->isEnabled());
    EXPECT_FALSE(frm->bitbtnClear->isEnabled());
    EXPECT_EQ(frm->statusText(0), "");

    // A click on a disabled button has no effect, so neither a catalogue nor a message may result.
    frm->bitbtnSave->click();
    EXPECT_TRUE(folderEntries(catalogues).empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ReadDataTest, SavedCatalogueHasTheTreesExactBytes) {
    struct Case {
        const char* typedComment;
        std::optional<std::string> commentLine;
    };
    // Blanks around the comment are removed first, so a comment of blanks counts as none and
    // writes no [K] line.
    const Case cases[] = {
        {"", std::nullopt},
        {"    ", std::nullopt},
        {"  Sommer 2019, unsortiert ", "Sommer 2019, unsortiert"},
    };
    OptSaveDetails = false;  // names only: the bytes compared below
    const std::string root = smallTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedComment);
        dialogs.calls.clear();
        auto frm = listed(root);
        frm->lbledtKommentar->setText(q(c.typedComment));
        frm->bitbtnSave->click();

        // Compares the whole file, so line ends, the empty line and the order of the entries are
        // covered as well.
        EXPECT_EQ(catalogueDir.read("Urlaub.sorvx"), smallTreeCatalogue(root, c.commentLine));
        EXPECT_EQ(folderEntries(catalogues), std::vector<std::string>{"Urlaub.sorvx"});
        ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Hinweis",
                                         "Die Verzeichnisliste wurde erfolgreich gespeichert.",
                                         diInfo, dbOK));

        // The listing was made without a trailing separator; after the save, Directory carries
        // one.
        EXPECT_EQ(frm->Directory, root + test::kSep);
        EXPECT_EQ(frm->memoFoundFiles->toPlainText(), QString());
        expectEmptyForm(*frm);
        // Without this the next pass would meet the existing name and be asked about overwriting.
        fs::remove(catalogueDir.path() / "Urlaub.sorvx");
    }
}

// The option on (as a fresh program has it): the same entries, each followed by its size
// and date, and the medium line last; off: exactly the names-only bytes.
TEST_F(ReadDataTest, SavedCatalogueHasSizesAndDatesWhileTheOptionIsOn) {
    const std::string root = smallTree();
    ASSERT_TRUE(OptSaveDetails);
    auto frm = listed(root);
    frm->bitbtnSave->click();
    const std::string withDetails = catalogueDir.read("Urlaub.sorvx");
    std::string names;
    std::vector<std::string> info;
    std::string medium;
    // Takes the file apart line by line and sorts the lines into names, sizes and the medium. The
    // assertion inside requires that even the last line ends in a line break.
    for (std::size_t at = 0; at < withDetails.size();) {
        const std::size_t end = withDetails.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = withDetails.substr(at, end - at);
        at = end + 2;
        // Cutting at the last blank removes the date and keeps the size: a one-byte file leaves
        // "[I] 1".
        if (line.starts_with("[I] "))
            info.push_back(line.substr(0, line.rfind(' ')));  // the time is the test's own
        else if (line.starts_with("[Medium] "))
            medium = line.substr(0, line.find(" read="));
        else
            names += line + "\r\n";
    }
    // With the added lines taken out, the rest has to equal the names-only catalogue, in the same
    // order.
    EXPECT_EQ(names, smallTreeCatalogue(root, std::nullopt));
    // The sizes follow the order of the entries: A, a2.txt, Sub, b.txt, c.TXT. Folders have "-" in
    // place of a size.
    EXPECT_EQ(info, (std::vector<std::string>{"[I] -", "[I] 1", "[I] -", "[I] 1", "[I] 1"}));
    EXPECT_TRUE(withDetails.ends_with("Z\r\n"));
    EXPECT_NE(medium.find(" files=3 bytes=3"), std::string::npos) << medium;

    fs::remove(catalogueDir.path() / "Urlaub.sorvx");
    OptSaveDetails = false;
    // The temporary window lives to the end of the statement, which is enough because the click
    // returns only after the save.
    listed(root)->bitbtnSave->click();
    EXPECT_EQ(catalogueDir.read("Urlaub.sorvx"), smallTreeCatalogue(root, std::nullopt));
}

// What the walk did not enter is counted in the success message and named in the debug
// log; a folder gone before the save is named in its own message.
TEST_F(ReadDataTest, SaveTellsWhatWasNotEnteredAndNamesAFolderItCannotOpen) {
    const std::string root = smallTree();
    std::error_code ec;
    // The target is relative to the link's own folder, so the link points to Urlaub/A. If the walk
    // followed it, the contents of A would be catalogued twice.
    fs::create_directory_symlink("A", tree.path() / "Urlaub" / "Verweis", ec);
    // Creating links may need rights the user does not have, so the test is skipped there instead
    // of failing.
    if (ec)
        GTEST_SKIP() << "no links to folders here";
    setDebugMode(true);
    InitLog();
    auto frm = listed(root);
    frm->bitbtnSave->click();
    // The path is fetched while the log is still set up. Log and debug mode are then reset before
    // the first assertion, so a failure leaves neither on for later tests.
    const std::string log = logPath();
    resetLog();
    setDebugMode(false);
    ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Hinweis",
                                     "Die Verzeichnisliste wurde erfolgreich gespeichert.\r\n\r\n"
                                     "Nicht durchsucht wurden: 1 Verknüpfung auf einen Ordner.",
                                     diInfo, dbOK));
    std::ifstream in(toPath(log), std::ios::binary);
    const std::string logText((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(logText.find("nicht durchsucht (Verknüpfung auf einen Ordner im Archiv): Verweis"),
              std::string::npos)
        << logText;

    dialogs.calls.clear();
    auto gone = listed(root);
    // The first save left Urlaub.sorvx behind, so another name avoids the question about
    // overwriting.
    gone->lbledtArchiv->setText(q("Weg"));
    // The folder disappears between listing and saving, so the form is filled but the walk cannot
    // open its root.
    fs::rename(tree.path() / "Urlaub", tree.path() / "Umbenannt");
    gone->bitbtnSave->click();
    ASSERT_TRUE(test::oneStartDialog(
        dialogs.calls, "Fehler!",
        "Das Verzeichnis \r\n" + root + "/\r\nkann nicht gelesen werden. Vorgang abgebrochen.",
        diError, dbOK));
    // The failed save must not leave a Weg.sorvx, not even an empty one.
    EXPECT_EQ(folderEntries(catalogues), std::vector<std::string>{"Urlaub.sorvx"});
}

TEST_F(ReadDataTest, TypedExtensionIsDroppedFromNameAndField) {
    struct Case {
        const char* typed;
        const char* saved;  // name in the field while saving, and of the file
    };
    // Only the last extension is dropped, so "Fotos.2019.zip" keeps ".2019". A dot with nothing
    // behind it is no extension: "Urlaub." stays and the file is named "Urlaub..sorvx".
    const Case cases[] = {
        {"Urlaub.iso", "Urlaub"},
        {"Fotos.2019.zip", "Fotos.2019"},
        {"Urlaub.", "Urlaub."},
        {"Urlaub", "Urlaub"},
    };
    const std::string root = smallTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto frm = listed(root);
        frm->lbledtArchiv->setText(q(c.typed));
        // Runs at the walk's first folder, while the save is under way.
        QString fieldDuringSave;
        // A successful save empties the field at its end, so the shortened name can be seen only
        // while the save is running.
        QTimer::singleShot(0, frm.get(), [&] { fieldDuringSave = frm->lbledtArchiv->text(); });
        frm->bitbtnSave->click();

        EXPECT_EQ(fieldDuringSave, q(c.saved));
        EXPECT_EQ(folderEntries(catalogues),
                  std::vector<std::string>{std::string(c.saved) + ".sorvx"});
        fs::remove(catalogueDir.path() / (std::string(c.saved) + ".sorvx"));
    }
}

TEST_F(ReadDataTest, WalkShowsEachFolderInTheStatusBar) {
    // Sixty letters make the nested path "Kurz/" plus name 65 bytes long, too long for the status
    // text.
    const std::string longName(60, 'n');
    tree.write("Quelle/Kurz/" + longName + "/x.txt", "");
    tree.write("Quelle/datei.txt", "");
    auto frm = listed(tree.file("Quelle"));

    // Fires at every pass of event processing, which the walk runs once per folder.
    std::vector<std::pair<std::string, std::string>> seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { seen.emplace_back(frm->statusText(0), frm->statusText(1)); });
    // Started right before the click and stopped right after it, so only the event passes of the
    // save are recorded.
    probe.start(0);
    frm->bitbtnSave->click();
    probe.stop();

    // Shortened to 60 bytes, and shown with "/" under a POSIX root.
    const std::string nested = "Kurz/" + longName;
    // The two folders give one pass each; datei.txt and the top folder add none. Of the 65 bytes
    // the last 57 are kept, which together with the three dots makes 60.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ESC für Abbruch!", "Lese Verzeichnis: Kurz"},
        {"ESC für Abbruch!", "Lese Verzeichnis: ..." + nested.substr(nested.size() - 57)},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ReadDataTest, ExistingNameAsksBeforeOverwriting) {
    struct Case {
        int answer;
        bool overwritten;
    };
    OptSaveDetails = false;  // names only: the bytes compared below
    const std::string root = smallTree();
    const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n[D] alt.txt\r\n";
    for (const Case c : {Case{kJa, true}, Case{kNein, false}, Case{kClosed, false}}) {
        SCOPED_TRACE(c.answer);
        dialogs.calls.clear();
        // Written again for each answer, because the pass with "Ja" replaces it.
        catalogueDir.write("Urlaub.sorvx", old);
        auto frm = listed(root);
        frm->lbledtKommentar->setText(q("Sommer"));
        dialogs.questionAnswers.push_back(c.answer);
        frm->bitbtnSave->click();

        ASSERT_FALSE(dialogs.calls.empty());
        const DialogCall& question = dialogs.calls[0];
        EXPECT_EQ(question.kind, "question");
        EXPECT_EQ(question.headline, "Doppelter Dateiname");
        EXPECT_EQ(question.text,
                  "Der Archivname ist schon vorhanden!\r\n\r\nSoll die Datei überschrieben "
                  "werden?");
        EXPECT_EQ(question.icon, static_cast<int>(MessageIcon::Warning));
        EXPECT_EQ(question.buttonCaptions, (std::vector<std::string>{"Ja", "Nein"}));

        if (c.overwritten) {
            EXPECT_EQ(catalogueDir.read("Urlaub.sorvx"), smallTreeCatalogue(root, "Sommer"));
            EXPECT_EQ(frm->memoFoundFiles->toPlainText(), QString());
        } else {
            // Declining is the end of it: the question is the only dialog and no message about an
            // aborted save follows.
            EXPECT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(catalogueDir.read("Urlaub.sorvx"), old);
            // The listing stays for another name.
            EXPECT_EQ(frm->memoFoundFiles->toPlainText(), q("A\nb.txt\nc.TXT"));
            EXPECT_TRUE(frm->lbledtArchiv->isEnabled());
        }
        EXPECT_EQ(folderEntries(catalogues), std::vector<std::string>{"Urlaub.sorvx"});
        // Name and comment are emptied after each of the answers. After a refusal the list stays,
        // but a new name has to be typed before saving is possible again.
        expectEmptyForm(*frm);
    }
}

TEST_F(ReadDataTest, EscDuringTheWalkStopsItKeepsOldCatalogueAndThenCloses) {
    // Esc arrives at the first folder: "Tief" has a folder next, and so has the top level.
    tree.write("Quelle/Tief/Tiefer/Am tiefsten/x.txt", "");
    tree.write("Quelle/Tief/y.txt", "");
    tree.write("Quelle/Zweig/z.txt", "");
    tree.write("Quelle/zz.txt", "");
    const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n";
    for (const bool oldExists : {false, true}) {
        SCOPED_TRACE(oldExists);
        dialogs.calls.clear();
        if (oldExists) {
            catalogueDir.write("Quelle.sorvx", old);
            dialogs.questionAnswers.push_back(kJa);
        }
        TfrmReadData frm;
        frm.Directory = tree.file("Quelle");
        frm.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(frm.lbledtArchiv->text(), q("Quelle"));
        // Stays empty if the window never finishes, which is different from finishing with no
        // dialog shown.
        std::optional<std::size_t> callsWhenClosed;
        QObject::connect(&frm, &QDialog::finished, [&] { callsWhenClosed = dialogs.calls.size(); });

        // Posted and not sent, so the key waits until the walk first processes events and arrives
        // in the middle of the save. The queue takes ownership of a posted event, so it has to be
        // created with new.
        QCoreApplication::postEvent(
            frm.windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        frm.bitbtnSave->click();

        // A copy, since the question is taken out of it while dialogs.calls is still needed for
        // the count at the end.
        std::vector<DialogCall> calls = dialogs.calls;
        if (oldExists) {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front().kind, "question");
            calls.erase(calls.begin());
        }
        // Two skipped entries and the closing warning. After Esc at "Tief" its subfolder "Tiefer"
        // is skipped, then "Zweig" one level up; "Am tiefsten" is not reached and gives no
        // message.
        ASSERT_EQ(calls.size(), 3u);
        for (int i : {0, 1}) {
            EXPECT_EQ(calls[i].kind, "showMessage");
            EXPECT_EQ(calls[i].text, "Abbruch durch StopLoading – Eintrag übersprungen!");
        }
        EXPECT_EQ(calls[2].kind, "startDialog");
        EXPECT_EQ(calls[2].headline, "Warnung");
        EXPECT_EQ(calls[2].text, "Das Speichern wurde abgebrochen!");
        EXPECT_EQ(calls[2].icon, diWarning);
        EXPECT_EQ(calls[2].buttons, dbOK);

        EXPECT_TRUE(frm.StopLoading);
        if (oldExists) {
            // The user had agreed to overwrite, but a stopped save must leave the old catalogue
            // untouched, so it may be replaced only after a complete walk.
            EXPECT_EQ(catalogueDir.read("Quelle.sorvx"), old);
            EXPECT_EQ(folderEntries(catalogues), std::vector<std::string>{"Quelle.sorvx"});
        } else {
            EXPECT_TRUE(folderEntries(catalogues).empty());
        }
        expectEmptyForm(frm);
        // The window closes, but only after the save has ended.
        EXPECT_FALSE(frm.isVisible());
        // The count taken at closing equals the final count, so no dialog came after the window
        // had finished.
        EXPECT_EQ(callsWhenClosed, dialogs.calls.size());
    }
}

struct RefusedNameCase {
    const char* typed;
    bool catalogueFolderMissing;
    const char* headline;
    const char* text;
    bool reasonFollows;  // the text is followed by why the file could not be made
    TDialogIcon icon;
};

class ReadDataRefusedNameTest : public ReadDataTest,
                                public ::testing::WithParamInterface<RefusedNameCase> {};

TEST_P(ReadDataRefusedNameTest, RefusedNameWritesNothingAndKeepsTheForm) {
    const RefusedNameCase& c = GetParam();
    // The path points into the temporary folder but is not created, and the save is expected to
    // fail instead of making it.
    if (c.catalogueFolderMissing)
        OptPfadDatenbank = catalogueDir.file("fehlt");
    auto frm = listed(smallTree());
    frm->lbledtArchiv->setText(q(c.typed));
    frm->lbledtKommentar->setText(q("Sommer"));
    // For the emptied name the button must still be enabled; a disabled one would ignore the click
    // and the message would not come.
    frm->bitbtnSave->click();

    ASSERT_EQ(dialogs.calls.size(), 1u);
    const DialogCall& call = dialogs.calls[0];
    EXPECT_EQ(call.kind, "startDialog");
    EXPECT_EQ(call.headline, c.headline);
    if (c.reasonFollows) {
        // rfind with position 0 tests whether the text begins with the expected part. The reason
        // behind it depends on the system, so only its presence is checked.
        EXPECT_EQ(call.text.rfind(c.text, 0), 0u) << call.text;
        EXPECT_GT(call.text.size(), std::string(c.text).size());
    } else {
        EXPECT_EQ(call.text, c.text);
    }
    EXPECT_EQ(call.icon, c.icon);
    EXPECT_EQ(call.buttons, dbOK);
    EXPECT_TRUE(folderEntries(catalogues).empty());

    // Unlike a declined overwrite, a refused name keeps the comment and the count as well, so the
    // user has to correct only the name.
    EXPECT_EQ(frm->memoFoundFiles->toPlainText(), q("A\nb.txt\nc.TXT"));
    EXPECT_EQ(frm->lbledtKommentar->text(), q("Sommer"));
    EXPECT_EQ(frm->statusText(0), "Gefundene Dateien: 3");
    EXPECT_EQ(frm->statusText(1), "");
    // Saving the same name again would fail again, so the button stays off until the name changes.
    EXPECT_FALSE(frm->bitbtnSave->isEnabled());
    frm->lbledtArchiv->setText(q("Ein anderer Name"));
    EXPECT_TRUE(frm->bitbtnSave->isEnabled());
}

// Both separators are refused on every platform, and ".." may not lead out of the catalogue
// folder. The last case has a valid name and fails because of the missing folder.
INSTANTIATE_TEST_SUITE_P(
    Names, ReadDataRefusedNameTest,
    ::testing::Values(
        RefusedNameCase{"", false, "Hinweis", "Bitte einen Namen für das Archiv eingeben!", false,
                        diWarning},
        // Only an extension: nothing is left of the name.
        RefusedNameCase{".iso", false, "Hinweis", "Bitte einen Namen für das Archiv eingeben!",
                        false, diWarning},
        RefusedNameCase{"a/b", false, "Fehler!",
                        "Die Archivdatei konnte nicht angelegt werden:\r\n", true, diError},
        RefusedNameCase{"a\\b", false, "Fehler!",
                        "Die Archivdatei konnte nicht angelegt werden:\r\n", true, diError},
        RefusedNameCase{"..", false, "Fehler!", "Die Archivdatei konnte nicht angelegt werden:\r\n",
                        true, diError},
        RefusedNameCase{"Urlaub", true, "Fehler!",
                        "Die Archivdatei konnte nicht angelegt werden:\r\n", true, diError}));

TEST_F(ReadDataTest, ClearButtonEmptiesTheFormOnlyOnYes) {
    const std::string root = smallTree();
    for (const int answer : {kJa, kNein, kClosed}) {
        SCOPED_TRACE(answer);
        dialogs.calls.clear();
        auto frm = listed(root);
        frm->lbledtKommentar->setText(q("Sommer"));
        // Set by hand to show that "Ja" clears this panel too and that the other answers leave it
        // alone.
        frm->setStatusText(1, "Hinweis");
        dialogs.questionAnswers.push_back(answer);
        frm->bitbtnClear->click();

        ASSERT_TRUE(test::oneCall(
            dialogs.calls, test::questionCall("Warnung", "Soll die Liste wirklich gelöscht werden?",
                                              MessageIcon::Warning, {"Ja", "Nein"})));

        // The folder is kept even when the list is cleared; only the form is emptied.
        EXPECT_EQ(frm->Directory, root);
        if (answer == kJa) {
            EXPECT_EQ(frm->memoFoundFiles->toPlainText(), QString());
            EXPECT_FALSE(frm->lbledtArchiv->isEnabled());
            expectEmptyForm(*frm);
        } else {
            EXPECT_EQ(frm->memoFoundFiles->toPlainText(), q("A\nb.txt\nc.TXT"));
            EXPECT_EQ(frm->lbledtArchiv->text(), q("Urlaub"));
            EXPECT_EQ(frm->lbledtKommentar->text(), q("Sommer"));
            EXPECT_TRUE(frm->bitbtnSave->isEnabled());
            EXPECT_EQ(frm->statusText(1), "Hinweis");
        }
    }
}

TEST_F(ReadDataTest, ReachesTheMainWindowOnlyThroughItsLink) {
    // Records what the window asks of the main window, so no real one is needed and each request
    // can be compared exactly.
    test::FakeMainWindow link;
    TfrmReadData frm(&link);
    EXPECT_EQ(frm.parentWidget(), &link.window);

    // Hints of its controls go to the main window's status bar.
    QStatusTipEvent tip(frm.bitbtnSave->statusTip());
    QApplication::sendEvent(&frm, &tip);
    EXPECT_EQ(link.hints, std::vector<std::string>{"Dateiliste speichern"});

    // Closing reloads the list from the catalogue folder and disables rename and delete only.
    frm.show();
    QCoreApplication::processEvents();
    frm.bitbtnClose->click();
    EXPECT_EQ(link.reloads, std::vector<std::string>{catalogues});
    // One call that names both commands and passes false. A call that also touched further
    // commands would have a different mask and fail.
    const std::vector<std::pair<unsigned, bool>> disabled{{rcRename | rcDelete, false}};
    EXPECT_EQ(link.rowCommands, disabled);
}

// A main window over the catalogue folder, started without a start screen.
class ReadDataWithMainWindowTest : public ReadDataTest {
protected:
    void SetUp() override {
        // The base class sets the catalogue path first and the options are written after it, both
        // before a test constructs a main window.
        ReadDataTest::SetUp();
        writeOptions();
    }
    std::unique_ptr<TfrmMain> mainWindow(std::vector<std::string> args = {}) {
        return std::make_unique<TfrmMain>(std::move(args));
    }
};

TEST_F(ReadDataWithMainWindowTest, ClosingReloadsTheListAndDisablesRowCommands) {
    enum class Way { CloseButton, Esc, CloseBox };
    for (const Way way : {Way::CloseButton, Way::Esc, Way::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Removes the catalogue of the previous pass, so each main window starts with an empty
        // list.
        fs::remove_all(catalogueDir.path() / "Neu.sorvx");
        auto frmMain = mainWindow();
        frmMain->show();
        ASSERT_EQ(frmMain->Archive, 0);
        // Switched on by hand, since otherwise the commands could be off from the start and the
        // checks below would prove nothing.
        frmMain->pomnuRenameFile->setEnabled(true);
        frmMain->pomnuDeleteFile->setEnabled(true);

        TfrmReadData frm(frmMain.get());
        frm.show();
        QCoreApplication::processEvents();
        // Written after the main window has read its list, so a count of 1 can come only from a
        // new reading.
        catalogueDir.write("Neu.sorvx", "[Drive] E: \r\n[Root] E:\\\r\n");

        switch (way) {
            case Way::CloseButton:
                frm.bitbtnClose->click();
                break;
            case Way::Esc: {
                // With the focus in a text field the key has to get past that field to the window,
                // so it is sent to the native window and takes the usual route.
                frm.lbledtKommentar->setFocus();
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(frm.windowHandle(), &esc);
                EXPECT_TRUE(frm.StopLoading);
                EXPECT_EQ(frm.statusText(1), "Einlesen wurde vom Benutzer abgebrochen.");
                break;
            }
            case Way::CloseBox:
                frm.close();
                break;
        }
        EXPECT_FALSE(frm.isVisible());
        EXPECT_FALSE(frmMain->pomnuRenameFile->isEnabled());
        EXPECT_FALSE(frmMain->pomnuDeleteFile->isEnabled());
        // The close box leaves the reload to the main window, which does it after the
        // window returns.
        EXPECT_EQ(frmMain->Archive, way == Way::CloseBox ? 0 : 1);
    }
}

TEST_F(ReadDataWithMainWindowTest, ReadInButtonOpensTheWindowModallyAndRereadsTheList) {
    auto frmMain = mainWindow();
    // Puts the main window into the state after a search: results shown, list hidden, a term
    // entered. Coming back from reading in has to undo all three.
    frmMain->memSearchResults->show();
    frmMain->lvDatabases->hide();
    frmMain->coboSearchFile->setEnabled(true);
    frmMain->coboSearchFile->setEditText(q("urlaub"));

    int runs = 0;
    QPointer<QDialog> opened;
    TfrmMain::modalRunner = [&](QDialog& dialog) {
        ++runs;
        // The pointer becomes null when the dialog is destroyed, which shows after the click that
        // the main window does not keep the closed window.
        opened = &dialog;
        auto* readData = qobject_cast<TfrmReadData*>(&dialog);
        EXPECT_NE(readData, nullptr);
        if (readData) {
            EXPECT_EQ(readData->Directory, "");
            EXPECT_EQ(readData->parentWidget(), frmMain.get());
        }
        // Stands for a save made while the window is open; the main window has to find the file
        // once the runner returns.
        catalogueDir.write("Neu.sorvx", "[Drive] E: \r\n[Root] E:\\\r\n");
        return 0;
    };
    frmMain->bitbtnReadData->click();

    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(opened.isNull());
    EXPECT_EQ(frmMain->Archive, 1);
    EXPECT_EQ(frmMain->statusText(0), "Archive: 1");
    EXPECT_FALSE(frmMain->lvDatabases->isHidden());
    EXPECT_TRUE(frmMain->memSearchResults->isHidden());
    EXPECT_EQ(frmMain->coboSearchFile->currentText(), QString());
}

TEST_F(ReadDataWithMainWindowTest, CommandLineFolderOpensTheWindowWithItPreset) {
    const std::string picture = tree.write("Fotos/bild.jpg", "x");
    struct Case {
        std::string arg;
        std::string directory;
    };
    // A folder is taken as it is, a file stands for the folder it lies in, and a path that does
    // not exist still opens the window, but with nothing preset.
    const Case cases[] = {
        {tree.file("Fotos"), tree.file("Fotos")},
        {picture, tree.file("Fotos")},
        {tree.file("fehlt"), ""},  // through the read-in button, without a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        std::vector<std::string> opened;
        // Has to be in place before the main window is made: no events are processed between
        // construction and the check, so the window opens inside the constructor.
        TfrmMain::modalRunner = [&](QDialog& dialog) {
            auto* readData = qobject_cast<TfrmReadData*>(&dialog);
            // The "?" marks a dialog of another type, so an unexpected window shows up as a wrong
            // entry.
            opened.push_back(readData ? readData->Directory : "?");
            return 0;
        };
        auto frmMain = mainWindow({c.arg});
        // Comparing the whole list also proves that exactly one window was opened for each
        // argument.
        EXPECT_EQ(opened, std::vector<std::string>{c.directory});
    }
}

}  // namespace
}  // namespace sorvinex
