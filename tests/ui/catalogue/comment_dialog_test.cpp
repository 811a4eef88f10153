// The comment dialog: what it reads, what it writes, and its messages.
#include "ui/catalogue/comment_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <string>

#include "support/fake_main_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/app/main_window_link.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialogs;
using test::TempDir;

// The header lines that the catalogues in these tests start with. No blank line is included, so a
// case that wants one after the header has to bring its own "\r\n".
const std::string kHead = "[Drive] /: STICK\r\n[Root] /media/stick/\r\n";

// No file exists until a test calls open(), which writes one, selects it and shows the dialog.
// Tests for a missing file or a missing selection call openDialog() directly and set `selected`
// themselves, or leave it empty.
class CommentDialog : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedDialogs dialogs;
    test::FakeMainWindow main;
    std::optional<std::string> selected;

    CommentDialog() { main.parent = nullptr; }  // the dialog stands alone

    std::string file() const { return dir.file("Fotos.sorvx"); }

    // The file has to be written and selected before openDialog(), because the dialog reads it
    // during the event processing there, before the caller gets the pointer.
    std::unique_ptr<TfrmComment> open(const std::string& bytes) {
        dir.write("Fotos.sorvx", bytes);
        selected = file();
        return openDialog();
    }
    std::unique_ptr<TfrmComment> openDialog() {
        // The lambda looks at the fixture's `selected` at each call, not at a copy from
        // construction time. It holds `this`, so the dialog must not outlive the fixture; the
        // tests keep it in a local pointer.
        auto frm = std::make_unique<TfrmComment>(main, [this] { return selected; });
        frm->show();
        QApplication::processEvents();  // the read after the first show
        return frm;
    }
    // Gives "" when no message came up, so a comparison fails normally instead of calling back()
    // on an empty vector.
    std::string lastText() const { return dialogs.calls.empty() ? "" : dialogs.calls.back().text; }
};

TEST_F(CommentDialog, LooksAsItShould) {
    auto frm = open(kHead);
    EXPECT_EQ(frm->windowTitle(), toQ("Dateikommentar bearbeiten/einfügen"));
    EXPECT_EQ(frm->size(), QSize(478, 176));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize());
    EXPECT_EQ(frm->lbledtComment->placeholderText(), toQ("Kommentar"));
    EXPECT_EQ(frm->lbledtComment->toolTip(),
              toQ("Hier können Sie einen neuen Kommentar eingeben,\noder den bestehenden "
                  "bearbeiten"));
    EXPECT_EQ(frm->bitbtnOK->text(), toQ("&Ok"));
    EXPECT_EQ(frm->bitbtnOK->toolTip(), toQ("Eingabe bestätigen"));
    EXPECT_EQ(frm->bitbtnCancel->text(), toQ("Ab&brechen"));
    EXPECT_EQ(frm->lbledtCommentLabel->buddy(), frm->lbledtComment);
    EXPECT_EQ(frm->Datapath, file());
}

// One round of reading and saving. `shown` and `label` are checked before anything is typed;
// `before` and `after` both leave out kHead, which the test puts in front.
struct CommentCase {
    const char* name;
    std::string before;  // after the header
    const char* shown;
    const char* label;
    const char* typed;
    std::string after;
};

class CommentCases : public CommentDialog, public ::testing::WithParamInterface<CommentCase> {};

// Reads the file through the first show, checks field and label, then types and clicks OK. The
// whole file is compared afterwards, so a change to any line besides the comment would be noticed.
TEST_P(CommentCases, ShowsAndSavesTheComment) {
    const CommentCase& c = GetParam();
    auto frm = open(kHead + c.before);
    EXPECT_EQ(fromQ(frm->lbledtComment->text()), c.shown);
    EXPECT_EQ(fromQ(frm->lbledtCommentLabel->text()), c.label);
    frm->lbledtComment->setText(toQ(c.typed));
    frm->bitbtnOK->click();
    EXPECT_EQ(dir.read("Fotos.sorvx"), kHead + c.after);
    EXPECT_EQ(main.status[1], "Der Kommentar wurde erfolgreich in der Datenbank gespeichert!");
    EXPECT_TRUE(frm->isVisible());  // OK leaves the dialog open
    EXPECT_TRUE(dialogs.calls.empty());
}

// NoComment gets its line appended at the end of the file. ReplacedInPlace has two [K] lines, and
// only the first, "alt", is shown and changed, while "zwei" stays. EmptyComment shows the same
// empty field as NoComment, but its existing "[K] " line selects the label for correcting. In
// LeadingBlanksKept one blank after "[K]" is the separator, so "[K]   drei  " reads as "  drei  "
// and is written back without trimming.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentCases,
    ::testing::ValuesIn(std::vector<CommentCase>{
        {"NoComment", "\r\n[D] a.jpg\r\n", "", "Geben Sie einen neuen Kommentar ein:", "Urlaub",
         "\r\n[D] a.jpg\r\n[K] Urlaub\r\n"},
        {"ReplacedInPlace", "[K] alt\r\n\r\n[D] a.jpg\r\n[K] zwei\r\n", "alt",
         "Korrigieren Sie den vorhandenen Kommentar:", "neu",
         "[K] neu\r\n\r\n[D] a.jpg\r\n[K] zwei\r\n"},
        {"EmptyComment", "[K] \r\n[D] a.jpg\r\n", "",
         "Korrigieren Sie den vorhandenen Kommentar:", "", "[K] \r\n[D] a.jpg\r\n"},
        {"LeadingBlanksKept", "[D] a.jpg\r\n[K]   drei  \r\n", "  drei  ",
         "Korrigieren Sie den vorhandenen Kommentar:", "  drei  ", "[D] a.jpg\r\n[K]   drei  \r\n"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The first OK appends a [K] line; the second has to find that line and replace it, or the file
// would end with two.
TEST_F(CommentDialog, OkTwiceAddsOneLineAndALongCommentIsNotCut) {
    auto frm = open(kHead + "[D] a\r\n");
    // QLineEdit stops at 32767 characters unless its limit is raised, which would cut 7233 of
    // these 40000.
    const std::string comment(40000, 'x');  // more than a line edit takes by default
    frm->lbledtComment->setText(toQ(comment));
    frm->bitbtnOK->click();
    frm->bitbtnOK->click();
    EXPECT_EQ(dir.read("Fotos.sorvx"), kHead + "[D] a\r\n[K] " + comment + "\r\n");
}

TEST_F(CommentDialog, ReadsOnlyWhenFirstShown) {
    auto frm = open(kHead + "[K] alt\r\n");
    frm->lbledtComment->setText(toQ("getippt"));
    frm->hide();
    frm->show();
    // Gives a read that the second show might have queued the chance to run; it would put "alt"
    // back into the field.
    QApplication::processEvents();
    EXPECT_EQ(fromQ(frm->lbledtComment->text()), "getippt");
}

TEST_F(CommentDialog, MissingFileOnOpenClosesTheDialog) {
    // The path is selected but never written, so the read after the first show finds no file. The
    // last check makes sure that the attempt did not create one.
    selected = file();
    auto frm = openDialog();
    ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Fehler", "Datenbank-Datei nicht gefunden!",
                                     diError, dbOK));
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(fs::exists(file()));
}

// `selected` stays empty. Unlike a missing file, this leaves the dialog open, and OK then answers
// with a message of its own.
TEST_F(CommentDialog, NoSelection) {
    auto frm = openDialog();
    EXPECT_EQ(lastText(), "Fehler: Keine Datei ausgewählt!");
    EXPECT_TRUE(frm->isVisible());
    frm->bitbtnOK->click();
    EXPECT_EQ(lastText(), "Bitte eine Datei auswählen!");
}

TEST_F(CommentDialog, MissingFileOnOkWritesNothing) {
    auto frm = open(kHead);
    // The file goes away after it was read, so OK has to look for it again. Writing without that
    // check could create a new file holding only a comment.
    fs::remove(file());
    frm->lbledtComment->setText(toQ("neu"));
    frm->bitbtnOK->click();
    EXPECT_EQ(lastText(), "Datei nicht gefunden!");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(main.status[1], "");
}

TEST_F(CommentDialog, ReadOnlyFileIsKeptAndSaysWhy) {
    auto frm = open(kHead);
    // This replaces all permission bits, leaving read access for the owner only. Writing is
    // refused, while the comparison of the contents below can still open the file.
    fs::permissions(file(), fs::perms::owner_read);
    frm->lbledtComment->setText(toQ("neu"));
    frm->bitbtnOK->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].headline, "Fehler");
    EXPECT_TRUE(lastText().starts_with("Der Kommentar konnte nicht gespeichert werden:\r\n"));
    EXPECT_NE(lastText().find("schreibgeschützt"), std::string::npos);
    EXPECT_EQ(dir.read("Fotos.sorvx"), kHead);
    EXPECT_EQ(main.status[1], "");
}

TEST_F(CommentDialog, CancelAndEscCloseWithANote) {
    for (const bool esc : {false, true}) {
        // Both passes share one fixture, so the note from the Cancel pass would otherwise satisfy
        // the check in the Esc pass.
        main.status[1].clear();
        auto frm = open(kHead + "[K] alt\r\n");
        frm->lbledtComment->setText(toQ("neu"));
        if (esc) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key goes to the input field, as it does while the user is typing, and has to
            // take effect on the dialog from there.
            QApplication::sendEvent(frm->lbledtComment, &key);
        } else {
            frm->bitbtnCancel->click();
        }
        EXPECT_FALSE(frm->isVisible());
        EXPECT_EQ(main.status[1], "Der Kommentar wurde nicht verändert!");
        EXPECT_EQ(dir.read("Fotos.sorvx"), kHead + "[K] alt\r\n");
    }
}

TEST_F(CommentDialog, EnterSavesAndStaysOpen) {
    auto frm = open(kHead);
    frm->lbledtComment->setText(toQ("neu"));
    frm->lbledtComment->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(frm->lbledtComment, &key);
    // Enter has the effect of OK: it saves once and does not close the dialog. With only the
    // header in the file, the new line follows directly after [Root].
    EXPECT_EQ(dir.read("Fotos.sorvx"), kHead + "[K] neu\r\n");
    EXPECT_TRUE(frm->isVisible());
}

}  // namespace
}  // namespace sorvinex
