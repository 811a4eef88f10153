// Catalogue commands of the main window: rename, delete, help, website, info window.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "core/app/program_info.h"
#include "core/app/website.h"
#include "core/catalogue/catalogue_ops.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "support/catalogue_names.h"
#include "support/recording_opener.h"
#include "support/sandbox.h"
#include "support/under_wine.h"
#include "ui/app/info_window.h"
#include "ui/app/main_window.h"
#include "ui/catalogue/comment_dialog.h"
#include "ui/catalogue/rename_dialog.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;

// The two catalogues hold different bytes, so a comparison of the folder's contents also shows
// which catalogue's data ended up under which name.
const std::string kUrlaub = "[Drive] E: U\r\n[Root] E:\\\r\n";
const std::string kMusik = "[Drive] F: M\r\n[Root] F:\\\r\n";

// Drives a real TfrmMain without a nested event loop. A test writes its files with add(), builds
// the window with open(), sets a script for the dialog it expects and calls the command. The
// command's dialog reaches modalRunner, which shows it, runs the script synchronously and hands
// back the result, so the command has finished when its call returns. Afterwards files(),
// captions(), dialogTexts() and the status panels are compared.
class CatalogueOpsWindow : public test::SandboxTest {
protected:
    // Tests set pathResult to choose whether opening a file succeeds, and read back paths and
    // addresses to see what was asked for.
    test::RecordingOpener opened;
    // Null until open(). row(), select() and captions() use it unchecked, so open() has to come
    // first.
    std::unique_ptr<TfrmMain> window;
    // What the next rename dialog does once shown.
    std::function<void(TfrmRename&)> renameScript;
    // The same for the comment dialog. With an empty script a dialog is shown and its result
    // returned as it stands, which is Rejected (0), as if nobody had pressed anything.
    std::function<void(TfrmComment&)> commentScript;
    std::unique_ptr<TfrmInfo> lastInfo;
    // Counts the rename dialogs that reached the runner. Zero proves that a command refused before
    // it asked for a name.
    int renameDialogs = 0;

    void SetUp() override {
        // Options and folder exist before a test builds its window. A test that needs other
        // options writes them again before open(), as HelpCases does.
        writeOptions();
        fs::create_directories(catalogues);
        // modalRunner is static and this lambda holds the fixture's `this`, so TearDown() has to
        // clear it. Left in place, it would point to a destroyed fixture when the next test opens
        // a dialog.
        TfrmMain::modalRunner = [this](QDialog& d) {
            // The dialog's real type picks the script. A type not listed here is neither shown nor
            // scripted; just its result is returned.
            if (auto* rename = qobject_cast<TfrmRename*>(&d)) {
                ++renameDialogs;
                rename->show();
                if (renameScript)
                    renameScript(*rename);
            } else if (auto* comment = qobject_cast<TfrmComment*>(&d)) {
                comment->show();
                if (commentScript)
                    commentScript(*comment);
            } else if (auto* info = qobject_cast<TfrmInfo*>(&d)) {
                info->show();
                captureInfo(*info);
            }
            // The scripts set this result by clicking a button or calling reject(), as a user
            // would in exec().
            return d.result();
        };
    }
    void TearDown() override {
        // Cleared first, so that nothing the window does while it is destroyed can run a script of
        // this test.
        TfrmMain::modalRunner = nullptr;
        window.reset();
    }

    // The list is expected to show the files present at this moment. A file added later needs
    // LoadSORVXFiles(), as in the browser command test.
    void open() { window = std::make_unique<TfrmMain>(std::vector<std::string>{}); }
    // Hands on what write() returns; callers use it as the file's full path, for fs::remove() and
    // for the expected log line.
    std::string add(const std::string& fileName, const std::string& bytes) {
        return programDir.write("catalogues/" + fileName, bytes);
    }
    // The row of the catalogue named `caption` (its bytes as stored).
    QTreeWidgetItem* row(const std::string& caption) const {
        // Compared as bytes with an explicit length, because a name need not be valid UTF-8. The
        // bytes "caf\xff" find their row here, while the text of that row is the escaped form.
        const QByteArray name(caption.data(), static_cast<qsizetype>(caption.size()));
        for (int i = 0; i < window->lvDatabases->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = window->lvDatabases->topLevelItem(i);
            if (r->data(0, TfrmMain::RowNameRole).toByteArray() == name)
                return r;
        }
        return nullptr;
    }
    // ASSERT_NE leaves only this helper, not the calling test, so after a missing row the test
    // runs on without the selection and further failures may follow from that.
    void select(const std::string& caption) {
        QTreeWidgetItem* r = row(caption);
        ASSERT_NE(r, nullptr) << caption;
        window->lvDatabases->setCurrentItem(r);
        // Selected explicitly as well, so the row is selected and not merely current, whatever the
        // list's selection mode makes of setCurrentItem().
        r->setSelected(true);
    }
    // Name and content of each entry. The map sorts by name, so the order in which the system
    // lists the folder does not matter.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(catalogues)) {
            const std::string name = fromPath(e.path().filename());
            // A folder cannot be read as a file. The marker keeps it visible, so a stray folder
            // makes a comparison fail instead of going unnoticed.
            out[name] = e.is_regular_file() ? programDir.read("catalogues/" + name) : "<folder>";
        }
        return out;
    }
    // The texts as shown, not the stored bytes that row() looks for. For names that are not valid
    // UTF-8 the two differ.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (int i = 0; i < window->lvDatabases->topLevelItemCount(); ++i)
            out.push_back(fromQ(window->lvDatabases->topLevelItem(i)->text(0)));
        // Sorted bytewise, so expectations do not depend on the list's own order but must be
        // written sorted themselves: capitals come before small letters, as in {"Musik",
        // "urlaub"}.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Types `name` into the rename dialog and confirms it.
    void renameTo(const std::string& name) {
        // The name is captured by value, since the script stays set after this call and outlives
        // the argument. A later rename in the same test runs it again unless the test sets another
        // one.
        renameScript = [name](TfrmRename& d) {
            d.lbledtNewFileName->setText(toQ(name));
            d.bitbtnOk->click();
        };
        window->pomnuRenameFileClick();
    }
    // One "headline|text" string for each message, in the order they appeared. A comparison with
    // the whole vector therefore also catches a message too many, a missing one or a wrong order.
    std::vector<std::string> dialogTexts() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs.calls)
            out.push_back(c.headline + "|" + c.text);
        return out;
    }

    // Info window texts as shown.
    std::map<std::string, std::string> info;
    // Copied while the window is shown, because the dialog may be gone once the command returns. A
    // second info window overwrites the entries of the same label names.
    std::map<std::string, QColor> infoColour;
    // Called by the runner after show(), when the labels have their final geometry. Texts are
    // stored under the labels' object names, which the tests use as keys.
    void captureInfo(TfrmInfo& w) {
        for (QLabel* l : w.findChildren<QLabel*>()) {
            info[fromQ(l->objectName())] = fromQ(l->text());
            infoColour[fromQ(l->objectName())] = l->palette().color(QPalette::WindowText);
        }
        // QRect::right() is x + width - 1, so the + 1 gives the first pixel after the label, and
        // the gap follows. A label at x 10 with width 100 has right() 109, so its value starts at
        // 130. Measuring from the neighbour keeps this valid for any font width.
        EXPECT_EQ(w.lblUpdate_Value->x(), w.lblManualBackup->geometry().right() + 1 + 20);
        EXPECT_EQ(w.lblAutoBackup_Value->x(), w.lblUpdate_Value->x());
        EXPECT_EQ(w.lblDomain->x(), w.lblWebsite->geometry().right() + 1 + 10);
    }
};

// One attempt to rename Urlaub while Musik lies beside it. An empty dialogPart means that no
// message at all may appear.
struct RenameCase {
    std::string typed;
    std::string status;                        // status panel 1 afterwards
    std::string dialogPart;                    // part of the error dialog's text, if any
    std::map<std::string, std::string> files;  // the folder afterwards
    std::vector<std::string> captions;         // the list afterwards
};

// Used twice: Names holds the renames that succeed or change nothing, Refused the names that are
// turned down.
class RenameCases : public CatalogueOpsWindow, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameCases, ChangeFileAndRowTogetherOrNeither) {
    if (test::underWine() && GetParam().typed == "urlaub")
        GTEST_SKIP() << "Wine reports a rename that changes only the letter case as done and "
                        "keeps the old name (Windows renames the file)";
    add("Urlaub.sorvx", kUrlaub);
    add("Musik.sorvx", kMusik);
    open();
    // A marker. Refused names expect it to be still there, which proves that a refusal leaves the
    // panel alone; the cases under Names expect it overwritten.
    window->setStatusText(1, "vorher");
    select("Urlaub");
    renameTo(GetParam().typed);

    // The dialog appears in each case, since the outcome depends on what is typed into it.
    EXPECT_EQ(renameDialogs, 1);
    EXPECT_EQ(window->statusText(1), GetParam().status);
    EXPECT_EQ(files(), GetParam().files);
    EXPECT_EQ(captions(), GetParam().captions);
    if (GetParam().dialogPart.empty()) {
        EXPECT_TRUE(dialogs.calls.empty());
    } else {
        // ASSERT rather than EXPECT, because the next lines index the first call.
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].headline, "Fehler");
        EXPECT_EQ(dialogs.calls[0].icon, diError);
        EXPECT_NE(dialogs.calls[0].text.find(GetParam().dialogPart), std::string::npos)
            << dialogs.calls[0].text;
    }
    // OldFileName keeps the full path from before the rename, after a success as well as after a
    // refusal.
    EXPECT_EQ(window->OldFileName, catalogues + test::kSep + "Urlaub.sorvx");
}

// The folder when nothing changed. It copies kUrlaub and kMusik during static initialization,
// which works because they are defined further up in the same source file.
const std::map<std::string, std::string> kBoth = {{"Urlaub.sorvx", kUrlaub},
                                                  {"Musik.sorvx", kMusik}};
// In the sorted order that captions() returns.
const std::vector<std::string> kBothRows = {"Musik", "Urlaub"};

// Typing the current file name with its extension counts as no change. A change of letter case
// alone is a real rename. An upper-case extension is taken as part of the name: "Reise 2026.SORVX"
// becomes the file "Reise 2026.SORVX.sorvx" with the caption "Reise 2026.SORVX".
INSTANTIATE_TEST_SUITE_P(Names, RenameCases,
                         ::testing::ValuesIn(std::vector<RenameCase>{
                             {"Urlaub.sorvx", "Keine Änderung! Dateinamen identisch", "", kBoth,
                              kBothRows},
                             {"urlaub",
                              "Datei erfolgreich umbenannt",
                              "",
                              {{"urlaub.sorvx", kUrlaub}, {"Musik.sorvx", kMusik}},
                              {"Musik", "urlaub"}},
                             {"Reise 2026.SORVX",
                              "Datei erfolgreich umbenannt",
                              "",
                              {{"Reise 2026.SORVX.sorvx", kUrlaub}, {"Musik.sorvx", kMusik}},
                              {"Musik", "Reise 2026.SORVX"}},
                         }));

// What the rename refuses, the window refuses with the same reason, and changes nothing.
std::vector<RenameCase> refusedRenames() {
    // Each refusal becomes a case that expects its reason in the error dialog, the marker still in
    // the status panel, and both files and rows as they were.
    std::vector<RenameCase> cases;
    for (const test::RenameRefusal& r : test::renameRefusalTable())
        cases.push_back({r.typed, "vorher", r.reason, kBoth, kBothRows});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Refused, RenameCases, ::testing::ValuesIn(refusedRenames()));

// One rename and what must hold afterwards. With `rewrite` set, a comment and a refresh must still
// work on the renamed file.
struct RenameThenCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique among the cases.
    const char* name;
    std::string file;    // the catalogue in the list's folder
    std::string typed;   // empty: the dialog's text taken unchanged
    bool folderChanged;  // the catalogue folder is another one since the list was read
    std::string status;  // status panel 1 afterwards
    std::string after;   // the catalogue's file afterwards, in the list's folder
    bool rewrite;        // comment and refresh follow
};

class RenameThen : public CatalogueOpsWindow,
                   public ::testing::WithParamInterface<RenameThenCase> {};

// Every name the command accepts stays a catalogue the other commands can rewrite, in the
// folder the list shows.
TEST_P(RenameThen, TheFileStaysInItsFolderAndRewritable) {
    const RenameThenCase& c = GetParam();
    // A real folder for the refresh to read. The catalogue's [Root] points to it, and neu.txt is
    // there but not yet in the catalogue, so finding it listed later proves that the folder was
    // read.
    test::TempDir medium;
    medium.write("neu.txt", "x");
    const std::string bytes = "[Drive] /: \r\n[Root] " + medium.str() + "/\r\n\r\n[D] alt\r\n";
    add(c.file, bytes);
    open();
    // The caption is the file name up to its last dot, so "x.SORVX" is looked up as "x".
    select(c.file.substr(0, c.file.rfind('.')));
    const std::string other = programDir.file("anderer");
    // Switched after open(), so the list still shows the old folder. The rename has to work there,
    // and the newly configured folder must stay empty.
    if (c.folderChanged) {
        fs::create_directories(other);
        OptPfadDatenbank = other;
    }
    // Captures by reference, which holds because the dialog runs inside the click below, while
    // these locals are alive.
    renameScript = [&](TfrmRename& d) {
        // With nothing typed, the caption "x" is confirmed as offered. The file must then stay
        // x.SORVX and not get a lower-case extension.
        if (!c.typed.empty())
            d.lbledtNewFileName->setText(toQ(c.typed));
        d.bitbtnOk->click();
    };
    window->pomnuRenameFileClick();
    EXPECT_EQ(window->statusText(1), c.status);
    // The extra parentheses are needed: without them the macro would split its arguments at the
    // comma inside the template's angle brackets.
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{c.after, bytes}}));
    // calls[0] is evaluated only when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.calls[0].text;
    if (c.folderChanged) {
        EXPECT_TRUE(fs::is_empty(other));
    }
    if (!c.rewrite)
        return;

    // 6 is the length of ".sorvx". For the long case, 246 bytes lose 6 and leave the caption of
    // 240. Finding the row by it also shows that the list took over the new name.
    select(c.after.substr(0, c.after.size() - 6));
    commentScript = [](TfrmComment& d) {
        d.lbledtComment->setText(toQ("Sommer"));
        d.bitbtnOK->click();
    };
    window->pomnuCommentClick();
    EXPECT_EQ(window->statusText(1),
              "Der Kommentar wurde erfolgreich in der Datenbank gespeichert!");
    // Answers are button numbers from 0; HelpCases shows 0 acting as the first button there.
    dialogs.questionAnswers = {0};
    // Goes through the action instead of the handler. A disabled action ignores trigger(), so this
    // also needs the refresh command to be enabled after the rename.
    window->pomnuRefresh->trigger();
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back().text, "Die Datenbank wurde erfolgreich aktualisiert.");
    ASSERT_EQ(files().size(), 1u);
    // Both lines must be in the same file: [K] comes from the comment command and has to survive
    // the refresh, which adds [D] neu.txt.
    const std::string now = files().at(c.after);
    EXPECT_NE(now.find("\r\n[K] Sommer\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("\r\n[D] neu.txt\r\n"), std::string::npos) << now;
}

// 240 bytes and the extension make 246, still below the 255 bytes that common Linux file systems
// allow for a name. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameThen,
    ::testing::Values(RenameThenCase{"NameOf240Bytes", "Urlaub.sorvx", std::string(240, 'n'), false,
                                     "Datei erfolgreich umbenannt",
                                     std::string(240, 'n') + ".sorvx", true},
                      RenameThenCase{"CatalogueFolderChangedMeanwhile", "Urlaub.sorvx", "Neu", true,
                                     "Datei erfolgreich umbenannt", "Neu.sorvx", false},
                      RenameThenCase{"UpperCaseExtensionUnchanged", "x.SORVX", "", false,
                                     "Keine Änderung! Dateinamen identisch", "x.SORVX", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogueOpsWindow, RenameDialogStartsWithTheCaptionAndNeedsAName) {
    add("Urlaub.sorvx", kUrlaub);
    open();
    select("Urlaub");
    renameScript = [](TfrmRename& d) {
        EXPECT_EQ(d.windowTitle(), toQ("Datei umbenennen"));
        EXPECT_EQ(d.size(), QSize(TfrmRename::ClientWidth, TfrmRename::ClientHeight));
        EXPECT_EQ(d.lbledtNewFileNameLabel->text(), toQ("Geben Sie den neuen Namen ein:"));
        EXPECT_EQ(d.lbledtNewFileName->text(), toQ("Urlaub"));
        // The whole text is preselected, so typing replaces the old name.
        EXPECT_EQ(d.lbledtNewFileName->selectedText(), toQ("Urlaub"));
        EXPECT_TRUE(d.bitbtnOk->isEnabled());
        // An empty field switches the OK button off, and text switches it on again, so an empty
        // name cannot be confirmed with the button.
        d.lbledtNewFileName->clear();
        EXPECT_FALSE(d.bitbtnOk->isEnabled());
        d.lbledtNewFileName->setText(toQ("Neu"));
        // Leaving the field for the OK button confirms.
        QApplication::setActiveWindow(&d);
        // Focus events arrive only in the active window, hence the activation before. Moving the
        // focus to the OK button is enough to confirm: nothing is clicked, yet the name is taken
        // and the result is Accepted.
        d.lbledtNewFileName->setFocus();
        d.bitbtnOk->setFocus();
        EXPECT_EQ(d.NewFileName, "Neu");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    window->pomnuRenameFileClick();
    EXPECT_EQ(captions(), std::vector<std::string>{"Neu"});
    EXPECT_EQ(window->statusText(1), "Datei erfolgreich umbenannt");
}

// Both ways end without acceptance, but only the Cancel button reports it in the status panel.
TEST_F(CatalogueOpsWindow, CancelSaysSoAndClosingSaysNothing) {
    add("Urlaub.sorvx", kUrlaub);
    open();
    select("Urlaub");
    window->setStatusText(1, "vorher");
    // Closes the dialog without its Cancel button, so the marker in the status panel must stay.
    renameScript = [](TfrmRename& d) { d.reject(); };
    window->pomnuRenameFileClick();
    EXPECT_EQ(window->statusText(1), "vorher");

    renameScript = [](TfrmRename& d) {
        d.lbledtNewFileName->setText(toQ("Neu"));
        d.bitbtnCancel->click();
        // The typed "Neu" stays in the field: NewFileName is filled by confirming, not by typing.
        EXPECT_TRUE(d.NewFileName.empty());
    };
    window->pomnuRenameFileClick();
    EXPECT_EQ(window->statusText(1), "Umbenennung abgebrochen");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Urlaub.sorvx", kUrlaub}}));
    EXPECT_TRUE(dialogs.calls.empty());
}

// Unlike a confirmed but unchanged name, a real rename gives the file the lower-case extension:
// x.SORVX becomes y.sorvx. The content "x" is no catalogue text, so neither command may depend on
// reading it.
TEST_F(CatalogueOpsWindow, UpperCaseExtensionRowsAreRenamedAndDeleted) {
    add("x.SORVX", "x");
    open();
    select("x");
    renameTo("y");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"y.sorvx", "x"}}));
    EXPECT_EQ(captions(), std::vector<std::string>{"y"});

    select("y");
    // Answers for the question dialogs, used up in order, one for each question.
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(window->statusText(1), "Datei erfolgreich gelöscht");
}

// A folder with a catalogue's name gets a row too. Even after a Yes it must stay, be reported as
// not found and keep its row.
TEST_F(CatalogueOpsWindow, AFolderNamedLikeACatalogueIsNeverDeleted) {
    fs::create_directory(fs::path(catalogues) / "y.sorvx");
    open();
    select("y");
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    EXPECT_TRUE(fs::is_directory(fs::path(catalogues) / "y.sorvx"));
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{
                  "Warnung!|Soll die Datei\r\n\r\n\"y\"\r\n\r\n wirklich gelöscht werden?",
                  "Fehler|Datei y.sorvx nichtgefunden"}));
    EXPECT_EQ(captions(), std::vector<std::string>{"y"});
}

TEST_F(CatalogueOpsWindow, DeletingTheLastCatalogueLeavesArchiveZero) {
    const std::string file = add("Urlaub.sorvx", kUrlaub);
    open();
    // Switched on before the delete, so that the delete writes the log line looked for at the end.
    setDebugMode(true);
    InitLog();
    // Shown and active, so that the move of the focus after the delete can be observed.
    window->show();
    QApplication::setActiveWindow(window.get());
    select("Urlaub");
    // Forced on, so that finding it off below is the work of the delete and not a state it had all
    // along.
    window->pomnuComment->setEnabled(true);

    // First a No, which must leave the file in place. The same selection then serves the second
    // attempt.
    dialogs.startDialogAnswers = {drNo};
    window->pomnuDeleteFileClick();
    EXPECT_EQ(files().size(), 1u);

    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(window->lvDatabases->topLevelItemCount(), 0);
    EXPECT_EQ(window->statusText(0), "Archive: 0");
    EXPECT_EQ(window->statusText(1), "Datei erfolgreich gelöscht");
    EXPECT_FALSE(window->pomnuRenameFile->isEnabled());
    EXPECT_FALSE(window->pomnuDeleteFile->isEnabled());
    EXPECT_FALSE(window->pomnuRefresh->isEnabled());
    // No row is left selected, so the comment has no catalogue either.
    EXPECT_FALSE(window->pomnuComment->isEnabled());
    // With the list empty, the focus goes to the button that reads data.
    EXPECT_EQ(window->focusWidget(), window->bitbtnReadData);
    // The search box follows only the next read of the list.
    EXPECT_TRUE(window->coboSearchFile->isEnabled());

    // The path is fetched before resetLog(), so it does not depend on what the reset leaves
    // behind. The file is read once logging has ended.
    const std::string log = logPath();
    resetLog();
    setDebugMode(false);
    std::ifstream in(toPath(log), std::ios::binary);
    const std::string logText((std::istreambuf_iterator<char>(in)), {});
    // `file` is the path add() returned, so the log entry has to name the full path and not just
    // the caption.
    EXPECT_NE(logText.find("Aktiv: pomnuDeleteFileClick - Datei gelöscht: " + file),
              std::string::npos)
        << logText;
}

TEST_F(CatalogueOpsWindow, CatalogueDeletedByAnotherProgramGivesTheNotFoundMessages) {
    const std::string file = add("Urlaub.sorvx", kUrlaub);
    open();
    select("Urlaub");
    // Removed behind the window's back, so the list still shows the row. Rename reports the loss
    // at once; delete asks its question first and looks for the file after the Yes. Neither
    // command takes the row away.
    fs::remove(file);
    renameTo("Neu");
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{
                  "Fehler|Datei Urlaub.sorvx nicht gefunden",
                  "Warnung!|Soll die Datei\r\n\r\n\"Urlaub\"\r\n\r\n wirklich gelöscht werden?",
                  "Fehler|Datei Urlaub.sorvx nichtgefunden"}));
    EXPECT_EQ(captions(), std::vector<std::string>{"Urlaub"});
    EXPECT_TRUE(files().empty());
}

// Opening the window selects no row, so both commands stop at their first check: rename shows no
// dialog and delete asks no question.
TEST_F(CatalogueOpsWindow, WithoutASelectedRowRenameAndDeleteSaySo) {
    add("Urlaub.sorvx", kUrlaub);
    open();
    window->pomnuRenameFileClick();
    window->pomnuDeleteFileClick();
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{"Fehler|Bitte eine Datei zum Umbenennen auswählen!",
                                        "Fehler|Bitte eine Datei zum Löschen auswählen!"}));
    EXPECT_EQ(renameDialogs, 0);
}

TEST_F(CatalogueOpsWindow, RenameTestsTheFolderHoldingTheCatalogueNotTheStandardFolder) {
    add("Urlaub.sorvx", kUrlaub);
    open();
    select("Urlaub");
    // A standard folder that cannot take files does not matter ...
    window->StandardDataPath = programDir.write("blocker", "") + "/data";
    // StandardDataPath now lies below a regular file, where no folder can exist. The rename must
    // succeed all the same.
    renameTo("Neu");
    EXPECT_EQ(captions(), std::vector<std::string>{"Neu"});
    EXPECT_TRUE(dialogs.calls.empty());

    // ... the folder that holds the catalogue does, whatever the configured one is now: it
    // is gone (as with a medium removed), so the catalogue is not found, and no name is
    // asked for.
    fs::rename(catalogues, programDir.file("weg"));
    // A regular file takes the old folder's name, so the path behind the row can no longer lead to
    // a catalogue.
    programDir.write("catalogues", "");
    // The option now points to the moved folder, where Neu.sorvx really lies. A rename that
    // followed the option would find it; the expected error shows that the row's own folder
    // counts.
    OptPfadDatenbank = programDir.file("weg");
    select("Neu");
    renameTo("Wieder");
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"Fehler|Datei Neu.sorvx nicht gefunden"});
    // Still the one dialog of the first rename; the second stopped before asking.
    EXPECT_EQ(renameDialogs, 1);
}

#ifndef _WIN32
// The write test of the rename asks the system and makes no file: a write-protected medium
// says so, a medium without free file entries (a rename needs none) renames.
struct RenameMediumCase {
    const char* name;
    const char* mountOptions;  // of the catalogue folder's own tmpfs
    // Uses up the medium's file entries before the window opens.
    bool fillFileEntries;
    std::vector<std::string> dialogs;
    // Also selects the expected outcome: "Urlaub" in front means the rename was refused.
    std::vector<std::string> captions;
};

class RenameOnMedium : public CatalogueOpsWindow,
                       public ::testing::WithParamInterface<RenameMediumCase> {
protected:
    // The window goes first, then the mount, since a file system still in use cannot be unmounted.
    // TearDown() also runs after a skip, so `mounted` keeps it from unmounting what was not
    // mounted.
    void TearDown() override {
        CatalogueOpsWindow::TearDown();
        if (mounted) {
            EXPECT_EQ(std::system(("umount '" + catalogues + "'").c_str()), 0);
        }
    }
    bool mounted = false;
};

TEST_P(RenameOnMedium, TellsWhyOrRenames) {
    const RenameMediumCase& c = GetParam();
    // The user is checked first, so without root no mount is tried. The limit of 16 file entries
    // makes the medium quick to fill.
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=1m,nr_inodes=16 tmpfs '" +
                                         catalogues + "' >/dev/null 2>&1")
                                            .c_str()) != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    mounted = true;
    add("Urlaub.sorvx", kUrlaub);
    if (c.fillFileEntries) {
        // Each round creates one empty file, and the loop ends when that fails. The bound of 100
        // stops it should the entry limit not take effect.
        for (int i = 0; std::ofstream(catalogues + "/voll" + std::to_string(i)); ++i)
            ASSERT_LT(i, 100);
    }
    // The remount comes after the files are written, since a read-only medium would not take them.
    // An empty option string means no remount.
    if (*c.mountOptions) {
        ASSERT_EQ(std::system(
                      ("mount -o remount," + std::string(c.mountOptions) + " '" + catalogues + "'")
                          .c_str()),
                  0);
    }
    // Names and contents, so a refused rename that left or changed anything would show.
    const auto before = files();
    open();
    select("Urlaub");
    renameTo("Neu");
    EXPECT_EQ(dialogTexts(), c.dialogs);
    EXPECT_EQ(captions(), c.captions);
    if (c.captions.front() == "Urlaub") {
        EXPECT_EQ(files(), before);  // no probe file left, none made
        EXPECT_EQ(renameDialogs, 0);
    } else {
        EXPECT_EQ(window->statusText(1), "Datei erfolgreich umbenannt");
        // Only the new file is checked, because the folder also holds the files that used up the
        // entries.
        EXPECT_TRUE(fs::is_regular_file(fs::path(catalogues) / "Neu.sorvx"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOnMedium,
    ::testing::ValuesIn(std::vector<RenameMediumCase>{
        {"WriteProtected",
         "ro",
         false,
         {"Fehler|Fehler: Das gewählte Datenbankverzeichnis ist schreibgeschützt!\r\nMögliche "
          "Lösungen:\r\n1. Verschieben Sie die Datenbanken.\r\n2. Starten Sie das Programm mit "
          "Administratorrechten.\r\n3. Installieren Sie das Programm in ein anderes "
          "Verzeichnis."},
         {"Urlaub"}},
        {"NoFreeFileEntries", "", true, {}, {"Neu"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A rename that needs room the medium no longer has (a longer name in a full folder of a
// full medium) says so in the user's words, and nothing changes.
TEST_F(CatalogueOpsWindow, RenameOnAFullMediumSaysThereIsNoRoom) {
    // ext2 without a folder index and without reserved blocks: the folder's blocks are
    // packed, so the longer name needs a new block, and there is none.
    const std::string image = programDir.file("voll.img");
    if (::geteuid() != 0 ||
        std::system(("truncate -s 2M '" + image + "' && mkfs.ext2 -q -m 0 -b 1024 -N 512 -O " +
                     "^dir_index '" + image + "' && mount -o loop '" + image + "' '" + catalogues +
                     "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "mounting a file-system image needs root and loop devices";
    // A guard, so that each way out of the test unmounts the image, a skip or a failed ASSERT
    // included. It runs before TearDown() destroys the window, so the window must not keep a file
    // open there.
    struct Unmount {
        std::string at;
        ~Unmount() { EXPECT_EQ(std::system(("umount '" + at + "'").c_str()), 0); }
    } unmount{catalogues};
    add("Urlaub.sorvx", kUrlaub);
    // The count matters. An ext2 entry takes 8 bytes plus the name, rounded up to 4: 116 for these
    // 108-byte names, so 8 fit in a block of 1024. Of the 71 files, 8 share the first block with
    // the small entries, 56 fill seven blocks and 7 lie in the last, leaving 1024 - 812 = 212
    // bytes. The new name of 206 bytes needs 216.
    for (int i = 10; i <= 80; ++i)
        add(std::string(100, 'f') + std::to_string(i) + ".sorvx", "");
    std::ofstream fill(catalogues + "/fuellung", std::ios::binary);
    const std::string block(1024, '\0');
    // Flushed after each block, so a full medium shows up as a stream error that ends the loop,
    // instead of staying in the buffer.
    while (fill.write(block.data(), block.size()))
        fill.flush();
    fill.close();
    const std::string longName(200, 'N');
    const std::string probeFrom = catalogues + "/" + std::string(100, 'f') + "10.sorvx";
    const std::string probeTo = catalogues + "/" + longName + "x.sorvx";
    // Tries the situation with another file first. The probe's name has 207 bytes and, like the
    // real one of 206, needs an entry of 216. If it fits, or fails for another reason than lack of
    // space, the test would prove nothing and is skipped.
    if (std::rename(probeFrom.c_str(), probeTo.c_str()) == 0 || errno != ENOSPC)
        GTEST_SKIP() << "the medium still takes the longer name";
    const auto before = files();
    open();
    select("Urlaub");
    renameTo(longName);
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{
                                 "Fehler|Die Datei \"Urlaub.sorvx\" konnte nicht in \"" + longName +
                                 ".sorvx\" umbenannt werden.\r\nAuf dem Datenträger ist "
                                 "kein Platz mehr frei."});
    EXPECT_EQ(files(), before);
    EXPECT_NE(row("Urlaub"), nullptr);
    // No marker was set here, so the panel must still be empty after the failure.
    EXPECT_EQ(window->statusText(1), "");
}
#endif  // real media need mounts, which Windows tests have none of

// After a delete no row looks selected while the commands are off; selecting one with the
// keyboard or the mouse turns them on again.
TEST_F(CatalogueOpsWindow, AfterADeleteNoRowIsSelectedUntilTheUserSelectsOne) {
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        add(std::string(name) + ".sorvx", kUrlaub);
    open();
    window->show();
    QApplication::setActiveWindow(window.get());
    QTreeWidget* list = window->lvDatabases;
    // The commands that need a selected row; they are expected to switch on and off together.
    QAction* const commands[] = {window->pomnuRenameFile, window->pomnuRefresh,
                                 window->pomnuComment, window->pomnuDeleteFile};
    const auto enabled = [&] {
        std::vector<bool> out;
        for (QAction* a : commands)
            out.push_back(a->isEnabled());
        return out;
    };
    const std::vector<bool> allOn(4, true), allOff(4, false);

    select("Beta");
    EXPECT_EQ(enabled(), allOn);
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Alpha", "Gamma"}));
    // Removing a row can make its neighbour current. The list must not show that neighbour as
    // selected while the commands are off.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(enabled(), allOff);

    // The keyboard: Down in the list selects a row, and its commands are there.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(enabled(), allOn);

    // The mouse: a click on the row that was next to the deleted one.
    dialogs.startDialogAnswers = {drYes};
    // Deletes whichever row the Down key selected. The test need not know which, since just one is
    // left either way.
    window->pomnuDeleteFileClick();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(enabled(), allOff);
    QTreeWidgetItem* left = list->topLevelItem(0);
    // The click goes to the viewport, because visualItemRect() gives its coordinates there and not
    // in the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(left).center());
    EXPECT_TRUE(left->isSelected());
    EXPECT_EQ(enabled(), allOn);
}

// A catalogue whose file name is not valid UTF-8 shows its bytes and can be renamed and
// deleted like any other.
TEST_F(CatalogueOpsWindow, ABrokenNameIsShownRenamedAndDeleted) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are UTF-16: none is invalid UTF-8 there";
#endif
    // The bytes 0xff and 0xfe do not occur in UTF-8. A hex escape takes in every hex digit that
    // follows it; here it ends in time because "k" is none.
    const std::string cafe = "caf\xff", kaputt = "\xfe\xfekaputt";
    add(cafe + ".sorvx", kUrlaub);
    add(kaputt + ".sorvx", kMusik);
    open();
    ASSERT_NE(row(cafe), nullptr);
    // Found by its real bytes, shown with the invalid byte written out as a backslash, "x" and two
    // hex digits.
    EXPECT_EQ(fromQ(row(cafe)->text(0)), "caf\\xff");
    EXPECT_EQ(fromQ(row(kaputt)->text(0)), "\\xfe\\xfekaputt");

    // Confirming the shown name unchanged keeps the file as it is.
    std::string offered;
    renameScript = [&](TfrmRename& d) {
        offered = fromQ(d.lbledtNewFileName->text());
        d.bitbtnOk->click();
    };
    // The dialog offers the escaped text of seven characters. Confirmed as it is, it must count as
    // no change; taken literally, it would rename the file to a name with a real backslash.
    select(cafe);
    window->pomnuRenameFileClick();
    EXPECT_EQ(offered, "caf\\xff");
    EXPECT_EQ(window->statusText(1), "Keine Änderung! Dateinamen identisch");
    EXPECT_TRUE(fs::is_regular_file(fs::path(catalogues) / toPath(cafe + ".sorvx")));

    select(cafe);
    renameTo("café");
    EXPECT_EQ(window->statusText(1), "Datei erfolgreich umbenannt");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"café.sorvx", kUrlaub},
                                                           {kaputt + ".sorvx", kMusik}}));

    select(kaputt);
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    // The question carries the name's stored bytes, unlike the row, which shows them escaped.
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{"Warnung!|Soll die Datei\r\n\r\n\"" + kaputt +
                                        "\"\r\n\r\n wirklich gelöscht werden?"}));
    EXPECT_EQ(window->statusText(1), "Datei erfolgreich gelöscht");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"café.sorvx", kUrlaub}}));
    EXPECT_EQ(captions(), std::vector<std::string>{"café"});
}

TEST_F(CatalogueOpsWindow, ContextMenuHoldsTheFourCommandsInOrder) {
    add("Urlaub.sorvx", kUrlaub);
    open();
    QStringList items;
    for (QAction* a : window->pomListbox->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{toQ("Datei umbenennen"), toQ("-"), toQ("Archiv aktualisieren"),
                                  toQ("-"), toQ("Kommentar hinzufügen/bearbeiten"), toQ("-"),
                                  toQ("Datei löschen")}));
    select("Urlaub");
    dialogs.startDialogAnswers = {drNo};
    // Runs the commands by way of their menu items, which proves that each item is tied to its own
    // handler. The No keeps the catalogue, so the rename after it still has a selected row.
    window->performMenuItem(window->pomnuDeleteFile);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].headline, "Warnung!");
    // No script is set, so the dialog just opens and ends as Rejected; only its appearance counts.
    window->performMenuItem(window->pomnuRenameFile);
    EXPECT_EQ(renameDialogs, 1);
}

TEST_F(CatalogueOpsWindow, BrowserCommandRunsOnlyWithCataloguesAndOnce) {
    open();
    EXPECT_FALSE(window->beginBrowserCommand());
    add("Urlaub.sorvx", kUrlaub);
    // The file came after open(), so the list has to be read again before the command finds a
    // catalogue.
    window->LoadSORVXFiles(OptPfadDatenbank);
    // A successful call sets ArchivBrowserActive to 1, and further calls are refused until it is 0
    // again, which the test does by hand here.
    EXPECT_TRUE(window->beginBrowserCommand());
    EXPECT_EQ(window->ArchivBrowserActive, 1);
    EXPECT_FALSE(window->beginBrowserCommand());
    window->ArchivBrowserActive = 0;
    EXPECT_TRUE(window->beginBrowserCommand());
}

// The word "missing" in `dialogs` stands for the message with the help file's full path, which is
// known only at run time. An answer of -1 marks cases in which no question is expected.
struct HelpCase {
    bool installed;
    bool fileThere;
    bool opens;
    int answer;  // to the online-help question
    std::vector<std::string> dialogs;
    bool pathOpened;
    bool onlineHelpOpened;
};

class HelpCases : public CatalogueOpsWindow, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpCases, OpenTheFileOrOfferTheOnlineHelp) {
    const HelpCase& c = GetParam();
    if (c.installed) {
        // The flag file and the options in appData make up an installed program. They are written
        // before open(), and the ASSERT below confirms that the window took them as such.
        programDir.write("setup.flag", "");
        writeOptions(appData, "", "Sorvinex/");
    }
    open();
    ASSERT_EQ(OptInstalled, c.installed);
    // An installed program has its help file in the folder "help", otherwise it lies directly in
    // the program folder.
    const std::string name = std::string(c.installed ? "help/" : "") + kHelpFileName;
    const std::string file = programDir.file(name);
    if (c.fileThere)
        programDir.write(name, "<html></html>");
    opened.pathResult = c.opens;
    dialogs.questionAnswers = {c.answer};
    window->mnuAnleitungClick();

    std::vector<std::string> expectedDialogs;
    for (const std::string& d : c.dialogs)
        expectedDialogs.push_back(d == "missing"
                                      ? "Anleitung nicht gefunden|Die Hilfedatei \r\n\r\n" + file +
                                            "\r\n\r\n wurde nicht gefunden!"
                                      : d);
    EXPECT_EQ(dialogTexts(), expectedDialogs);
    EXPECT_EQ(opened.paths,
              c.pathOpened ? std::vector<std::string>{file} : std::vector<std::string>{});
    EXPECT_EQ(opened.addresses, c.onlineHelpOpened ? std::vector<std::string>{onlineHelpAddress()}
                                                   : std::vector<std::string>{});
    // Leaves the online-help offer, which must be a question with two buttons and the error icon,
    // not a plain message.
    if (!c.dialogs.empty() && c.dialogs[0] != "missing") {
        EXPECT_EQ(dialogs.calls[0].kind, "question");
        EXPECT_EQ(dialogs.calls[0].icon, static_cast<int>(MessageIcon::Error));
        EXPECT_EQ(dialogs.calls[0].buttonCaptions, (std::vector<std::string>{"Ja", "Nein"}));
    }
}

const std::string kOfferOnline =
    "Fehler|Die Hilfedatei konnte nicht geöffnet werden.\r\nMöchten Sie stattdessen die "
    "Online-Hilfe im Browser aufrufen?";

// The online help is offered only when the file exists but does not open; the attempt is recorded
// even though it failed. A missing file just gives the message, and its answer of 0 stays unused.
INSTANTIATE_TEST_SUITE_P(Cases, HelpCases,
                         ::testing::ValuesIn(std::vector<HelpCase>{
                             {false, true, true, -1, {}, true, false},
                             {true, true, true, -1, {}, true, false},
                             {false, true, false, 0, {kOfferOnline}, true, true},
                             {false, true, false, 1, {kOfferOnline}, true, false},
                             {false, false, true, 0, {"missing"}, false, false},
                             {true, false, true, 0, {"missing"}, false, false},
                         }));

TEST_F(CatalogueOpsWindow, WebsiteQuestionNamesTheHost) {
    open();
    // The No comes first and must open nothing, so the one recorded address belongs to the second
    // click.
    dialogs.startDialogAnswers = {drNo, drYes};
    window->mnuWebsiteClick();
    EXPECT_TRUE(opened.addresses.empty());
    window->mnuWebsiteClick();
    EXPECT_EQ(opened.addresses, std::vector<std::string>{websiteBaseAddress()});
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].headline, "Internetseite aufrufen");
    // The question shows just the host, while the full base address is what gets opened.
    EXPECT_EQ(
        dialogs.calls[1].text,
        "Soll die Internetseite \"" + websiteHost(websiteBaseAddress()) + "\" aufgerufen werden?");
    EXPECT_EQ(dialogs.calls[1].icon, diConfirmation);
    EXPECT_EQ(dialogs.calls[1].buttons, dbYesNo);
}

// The stored dates and the texts shown for them. `red` applies to both backup labels.
struct InfoCase {
    std::string lastUpdate;
    std::string manual;
    std::string automatic;
    std::string manualShown;
    std::string automaticShown;
    std::string updateShown;
    bool red;
};

class InfoCases : public CatalogueOpsWindow, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoCases, ShowTheStoredDates) {
    open();
    // Set after open(), so that nothing read while opening can replace them.
    OptLastUpdate = GetParam().lastUpdate;
    OptDateManualBackup = GetParam().manual;
    OptDateAutobackupWritten = GetParam().automatic;
    window->menuInfoClick();
    EXPECT_EQ(info["lblManualBackup_Value"], GetParam().manualShown);
    EXPECT_EQ(info["lblAutoBackup_Value"], GetParam().automaticShown);
    EXPECT_EQ(info["lblUpdate_Value"], GetParam().updateShown);
    const QColor colour = GetParam().red ? QColor(Qt::red) : QColor(Qt::black);
    EXPECT_EQ(infoColour["lblManualBackup_Value"], colour);
    EXPECT_EQ(infoColour["lblAutoBackup_Value"], colour);
}

// A fresh program with automatic backups off: the daily trigger records its day, but no
// backup was made, and the window says so.
TEST_F(CatalogueOpsWindow, InfoWindowShowsNoAutomaticBackupWhereNoneWasWritten) {
    open();
    // FormActivate() records the day in OptDateAutobackup, which the ASSERT confirms. The info
    // window must go by OptDateAutobackupWritten instead, or it would report a backup that does
    // not exist.
    OptAutoBackup = false;
    window->FormActivate();
    ASSERT_FALSE(OptDateAutobackup.empty());
    window->menuInfoClick();
    EXPECT_EQ(info["lblManualBackup_Value"], "Bislang wurde noch keine");
    EXPECT_EQ(info["lblAutoBackup_Value"], "Datensicherung durchgeführt!");
    EXPECT_EQ(infoColour["lblAutoBackup_Value"], QColor(Qt::red));
}

// Without any backup the two labels form one sentence in red; a single date of either kind turns
// both black. The update date is cut by position: "20260307" gives 07.03.2026, while the short
// "2026" gives "26..2026", its last two characters as the day, an empty month and the first four
// as the year. An empty date leaves just the dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoCases,
    ::testing::ValuesIn(std::vector<InfoCase>{
        {"", "", "", "Bislang wurde noch keine", "Datensicherung durchgeführt!", "..", true},
        {"20260307", "", "2026-03-07", "Es wurde noch kein manuelles Backup erstellt!",
         "07.03.2026", "07.03.2026", false},
        {"2026", "05.03.2026 14:07 Uhr", "", "05.03.2026 14:07 Uhr", "..", "26..2026", false},
    }));

TEST_F(CatalogueOpsWindow, InfoWindowShowsVersionFoldersAndTheListsCount) {
    add("Urlaub.sorvx", kUrlaub);
    add("Musik.sorvx", kMusik);
    open();
    window->menuInfoClick();
    EXPECT_EQ(info["lblProgrammInfo"], "Programmversion: " + fromQ(window->windowTitle()) + " (" +
                                           GetKompilierDatum() + ")");
    EXPECT_EQ(info["lblArchivAnzahl"], "Anzahl der Archive: 2");
    // A folder of more than 60 characters (a Windows temporary folder) shows its end only.
    EXPECT_EQ(info["lblArchivPfad"],
              "Archivpfad: " + (catalogues.size() <= 60
                                    ? catalogues
                                    : "..." + catalogues.substr(catalogues.size() - 61)));
    EXPECT_EQ(info["lblDomain"], websiteBaseAddress());

    // The delete must lower the count. The folder set next does not exist, so a count still at 1
    // shows that it comes from the window and not from reading the configured folder again.
    select("Urlaub");
    dialogs.startDialogAnswers = {drYes};
    window->pomnuDeleteFileClick();
    const std::string longFolder = "/" + std::string(99, 'k');
    OptPfadDatenbank = longFolder;
    window->menuInfoClick();
    EXPECT_EQ(info["lblArchivAnzahl"], "Anzahl der Archive: 1");
    // Of a path longer than 60 characters the last 61 are shown: this one has 100, so the cut is
    // at 39 and leaves 61 times "k" without the slash.
    EXPECT_EQ(info["lblArchivPfad"], "Archivpfad: ..." + std::string(61, 'k'));
    EXPECT_EQ(window->Archive, 1);  // kept current at a delete
}

TEST_F(CatalogueOpsWindow, InfoLinksOpenTheWebsiteAfterAskingAndTheDonationPageAtOnce) {
    open();
    // A local object with the main window as parent. It is destroyed at the end of the test,
    // before TearDown() deletes the window, so it is not deleted twice.
    TfrmInfo w(window.get(), "Sorvinex", 0);
    // One answer for two clicks, since only the website link may ask. The expected texts confirm
    // that the donation link opens without a question.
    dialogs.startDialogAnswers = {drYes};
    w.lblDomainClick();
    w.lblSpendenlinkClick();
    EXPECT_EQ(dialogTexts(),
              std::vector<std::string>{"Internetseite aufrufen|Soll die "
                                       "Internetseite \"" +
                                       websiteBaseAddress() + "\"\r\naufgerufen werden?"});
    EXPECT_EQ(opened.addresses,
              (std::vector<std::string>{websiteBaseAddress(), donationAddress()}));
}

}  // namespace
}  // namespace sorvinex
