// The message dialog: its layout rules, its button sets and what it answers.
#include "ui/kit/message_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/fake_main_window.h"
#include "support/modal_dialogs.h"
#include "ui/app/main_window_link.h"
#include "ui/kit/dialog_pictures.h"
#include "ui/kit/qt_dialogs.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

// Used wherever a test needs plain layout: it is narrow enough to leave the dialog at its minimum
// width of 450 and contains no CR LF.
const std::string kShort = "Die Liste wurde gespeichert.";
// The text shown in place of the caller's message when the button set is invalid. It must match
// the dialog's wording to the byte, including the two CR LF pairs, which make CountLineBreaks
// return 3.
const std::string kInvalidText =
    "Es wurde ein ungültiger ButtonType übergeben!\r\n\r\n"
    "Aus Sicherheitsgründen wird nun der Wert \"Cancel\" gesendet";

// Height of one text line in the label's own font, the unit in which the tests express label
// heights. The font is read from the label because it need not be the application font, so
// expectations hold whatever font is installed.
int sampleHeight(const QLabel* label) {
    return QFontMetrics(label->font()).size(Qt::TextSingleLine, QStringLiteral("Wg")).height();
}

using test::buttonWithText;
using test::whenModalShown;

// The order left, middle, right is the index order of the arrays in ButtonSetCase, so index i
// means the same slot in both. The pointers belong to the given dialog and must not be used after
// it is gone.
std::array<QPushButton*, 3> buttonsOf(const TfrmDialogExtra& dlg) {
    return {dlg.bitbtnLeft, dlg.bitbtnMiddle, dlg.bitbtnRight};
}

// ---- Layout -----------------------------------------------------------------------------

TEST(DialogExtraLayout, ShortMessageGetsMinimumWidthAndTwoLines) {
    // At 450 pixels the label is 450 - 140 - 20 = 290 wide. A text narrower than that gives 0 full
    // widths, plus 1, plus 1 from CountLineBreaks, hence two lines even though one would hold it.
    TfrmDialogExtra dlg("Speichern", kShort, diInfo, dbOK);
    const int wg = sampleHeight(dlg.lblQuestion);

    EXPECT_EQ(dlg.width(), 450);
    EXPECT_EQ(dlg.lblQuestion->geometry(), QRect(140, 55, 450 - 140 - 20, 2 * wg));
    EXPECT_EQ(dlg.height(), 55 + 2 * wg + 30 + 40 + 50);
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the dialog has a fixed size";
    EXPECT_EQ(dlg.bvlMain->geometry(), QRect(5, 5, dlg.width() - 10, dlg.height() - 10));
    EXPECT_EQ(dlg.DialogImage->geometry(), QRect(25, 25, 64, 64));
    EXPECT_TRUE(dlg.lblQuestion->wordWrap());
    // The buttons' bottom edge stays 30 pixels above the bevel's bottom edge.
    const QRect left = dlg.bitbtnLeft->geometry();
    EXPECT_EQ(left.height(), 40);
    // QRect::bottom() is y + height - 1, so the 1 is added back to get the true edge. The bevel
    // ends at the dialog's height - 5, which puts the buttons' lower edge at height - 35.
    EXPECT_EQ(left.y() + left.height(), dlg.bvlMain->geometry().bottom() + 1 - 30);
}

TEST(DialogExtraLayout, LineWiderThanMaximumGivesMaximumWidthAndWraps) {
    std::string text;
    QFontMetrics fm(QApplication::font());
    // The text is grown by measured width rather than by a fixed count of words, so it passes the
    // maximum width with any font. It has no line break, so CountLineBreaks gives 1 for it.
    while (fm.horizontalAdvance(toQ(text)) < 1700)
        text += "Katalogeintrag ";
    TfrmDialogExtra dlg("Lang", text, diWarning, dbOK);
    const QFontMetrics labelMetrics(dlg.lblQuestion->font());
    const int wg = sampleHeight(dlg.lblQuestion);
    // Measured again with the label's font, since the loop above used the application font and the
    // two may differ. The expected line count depends on this width.
    const int textWidth = labelMetrics.horizontalAdvance(toQ(text));
    ASSERT_GT(textWidth, 740);

    EXPECT_EQ(dlg.width(), 800);
    const int labelWidth = 800 - 140 - 20;
    EXPECT_EQ(dlg.lblQuestion->width(), labelWidth);
    const int lines = dlg.lblQuestion->height() / wg;
    EXPECT_EQ(dlg.lblQuestion->height(), lines * wg);
    // Full label widths in the text, plus one for the remainder, plus one from CountLineBreaks.
    // With a text 1750 pixels wide: 1750 / 640 = 2, so 2 + 1 + 1 = 4 lines.
    EXPECT_EQ(lines, textWidth / labelWidth + 1 + 1);
    EXPECT_GE(lines, 4) << "a text of more than two label widths needs more than two lines";
}

// Words wider than the label (a 249-byte file name, a long path, a list of names) are
// broken so that every character is inside the label: no line is wider than the label, the
// label is as tall as its lines, and no character is lost or added but line breaks.
TEST(DialogExtraLayout, LongWordsAreBrokenSoTheWholeTextShows) {
    const std::string longName(245, 'x');
    const std::string path = "/media/benutzer/SICHERUNG/" + std::string(60, 'p') + "/" +
                             std::string(70, 'q') + "/" + std::string(50, 'r') + ".sorvx";
    // The cases put the long word alone between line breaks, next to a second long line, in the
    // middle of ordinary words, and around four-byte UTF-8 sequences, each of which becomes two
    // UTF-16 units in a QString.
    const std::string cases[] = {
        "Soll die Datei\r\n\r\n\"" + longName + "\"\r\n\r\n wirklich gelöscht werden?",
        "Nicht wiederhergestellt:\r\n" + path + "\r\n" + longName + ".sorvx\r\nkurz.sorvx",
        "Eine Zeile mit Wörtern und einem langen Namen mittendrin " + std::string(120, 'w') +
            " und danach noch weiteren Wörtern, die umbrochen werden müssen.",
        std::string(80, 'a') + "\xF0\x9F\x93\xB7" + std::string(80, 'b') + "\xF0\x9F\x93\xB7" +
            std::string(40, 'c'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        TfrmDialogExtra dlg("Warnung!", text, diWarning, dbYesNo);
        QLabel* label = dlg.lblQuestion;
        EXPECT_LE(label->minimumSizeHint().width(), label->width())
            << "a word is wider than the label";
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << "the label's lines need more height than it has";
        // Breaks in the label are either the caller's or added to split a word, and the two can't
        // be told apart, so they are removed from both sides. Only LF is removed here: a CR left
        // in the label would fail the comparison.
        QString shown = label->text();
        shown.remove(QLatin1Char('\n'));
        QString expected = toQ(text);
        expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        EXPECT_EQ(shown, expected);
    }
}

// The text counts as three lines by its two CR LF pairs, and its width adds 0 + 1, so the label is
// four lines tall. questionText() keeps the CR LF pairs as passed, while the label gets plain LF.
TEST(DialogExtraLayout, LineBreaksAddLines) {
    const std::string text = "Erste Zeile\r\n\r\nDritte Zeile";
    TfrmDialogExtra dlg("Umbruch", text, diInfo, dbOK);
    const int wg = sampleHeight(dlg.lblQuestion);

    EXPECT_EQ(TfrmDialogExtra::CountLineBreaks(toQ(text)), 3);
    EXPECT_EQ(dlg.lblQuestion->height(), 4 * wg);
    EXPECT_EQ(dlg.height(), 55 + 4 * wg + 30 + 40 + 50);
    EXPECT_EQ(dlg.questionText(), toQ(text));
    EXPECT_EQ(dlg.lblQuestion->text(), QStringLiteral("Erste Zeile\n\nDritte Zeile"));
}

// The space for the picture stays reserved without a symbol: the label still starts at x = 140 and
// the dialog has the same size as one with a picture.
TEST(DialogExtraLayout, NoSymbolLeavesPictureEmptyAndLabelInPlace) {
    TfrmDialogExtra plain("Ohne", kShort, diNone, dbOK);
    TfrmDialogExtra withIcon("Mit", kShort, diInfo, dbOK);

    EXPECT_TRUE(plain.DialogImage->pixmap().isNull());
    EXPECT_EQ(plain.lblQuestion->pos(), QPoint(140, 55));
    EXPECT_EQ(plain.lblQuestion->geometry(), withIcon.lblQuestion->geometry());
    EXPECT_EQ(plain.size(), withIcon.size());
}

TEST(DialogExtraWindow, TitleBarHasOnlyTheCloseBox) {
    TfrmDialogExtra dlg("Titel", kShort, diInfo, dbOK);
    const Qt::WindowFlags flags = dlg.windowFlags();

    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Titel"));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.parentWidget(), nullptr);
}

TEST(DialogExtraWindow, OpensCentredOverTheLinkedMainWindow) {
    test::FakeMainWindow main;
    // This window's centre lies about 1030 pixels, counted as x plus y distance, from that of the
    // window activated below, so the tolerance of 2 can't confuse the two. The tolerance absorbs
    // rounding when sizes are halved.
    main.window.setGeometry(100, 120, 900, 700);
    main.window.show();
    // Another window the user worked in last must not draw the dialog away.
    QWidget other;
    other.setGeometry(1100, 800, 200, 100);
    other.show();
    other.activateWindow();
    QtDialogs dialogs;
    dialogs.setMainWindowLink(&main);

    QPoint centre;
    // Must be set up before startDialog, which doesn't return until the dialog is answered. The
    // callback reads the position while the dialog is on screen and then rejects it, which ends
    // the wait with drCancel. If it never ran, centre would stay at 0, 0 and the distance check
    // would fail.
    whenModalShown([&](QWidget* dlg) {
        centre = dlg->frameGeometry().center();
        static_cast<QDialog*>(dlg)->reject();
    });
    EXPECT_EQ(dialogs.startDialog("Mitte", kShort, diInfo, dbYesNo), drCancel);

    EXPECT_LE((centre - main.window.frameGeometry().center()).manhattanLength(), 2);
}

TEST(DialogExtraWindow, HiddenMainWindowLeavesThePlaceToTheActiveWindow) {
    // Never shown, yet passed to the dialog as its main window below. Centring on it anyway would
    // miss the active window by about 580 pixels in x plus y.
    QWidget main;
    main.setGeometry(100, 120, 900, 700);
    QWidget active;
    active.setGeometry(600, 400, 700, 500);
    active.show();
    active.activateWindow();
    // Activation arrives as an event, so it has to be processed before the active window can be
    // relied on. The assertion stops the test if the platform didn't activate it.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &active);
    TfrmDialogExtra dlg("Mitte", kShort, diInfo, dbYesNo, &main);
    // open() shows the dialog and returns at once, so its final position can be read here without
    // a callback.
    dlg.open();

    const QPoint diff = dlg.frameGeometry().center() - active.frameGeometry().center();
    EXPECT_LE(diff.manhattanLength(), 2);
}

// ---- Symbols ----------------------------------------------------------------------------

struct IconCase {
    TDialogIcon icon;
    // Number given to dialogPicture. It follows no order of the symbols, so each pair is listed by
    // hand below.
    int image;
};

class DialogExtraIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(DialogExtraIcon, ShowsItsImage) {
    TfrmDialogExtra dlg("Symbol", kShort, GetParam().icon, dbOK);
    const QPixmap shown = dlg.DialogImage->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The expected picture is requested at the shown pixmap's device pixel ratio, otherwise the
    // images would differ in size on a scaled display. Both are turned into QImage because QPixmap
    // has no comparison of pixels.
    EXPECT_EQ(shown.toImage(), dialogPicture(GetParam().image, shown.devicePixelRatio()).toImage());
}

INSTANTIATE_TEST_SUITE_P(AllSymbols, DialogExtraIcon,
                         ::testing::ValuesIn(std::vector<IconCase>{
                             {diInfo, 0}, {diWarning, 7}, {diError, 2}, {diConfirmation, 1}}));

// ---- Button sets ------------------------------------------------------------------------

struct ButtonSetCase {
    // Becomes the suffix of the test name, so it must be unique in the table and consist of
    // letters, digits and underscores only.
    const char* name;
    // Kept as int so that the table can hold numbers such as 6 and -1; the fixture casts it.
    int buttons;                          // TDialogButtons, also invalid values
    std::array<const char*, 3> captions;  // left, middle, right; nullptr = hidden
    std::array<int, 3> widths;
    std::array<int, 3> glyphs;
    // Entries for hidden buttons are never read, since the tests skip slots whose caption is null.
    std::array<TDialogResult, 3> results;
    // The visible buttons are centred as a group with gaps of 15, rounding down. For two buttons
    // of 95: 95 + 15 + 95 = 205, (450 - 205) / 2 = 122, and the second starts at 122 + 95 + 15 =
    // 232. Three of 115 take 375, giving 37, 167 and 297.
    std::array<int, 3> xs;  // left edges in a 450-pixel window
};

// A single button sits in the left slot, and a pair uses left and right with the middle one
// hidden. Within a set all buttons share one width. Invalid sets fall back to one button,
// "Abbrechen", which answers drCancel.
const std::vector<ButtonSetCase> kButtonSets = {
    {"OK", dbOK, {"OK", nullptr, nullptr}, {95, 0, 0}, {3, 0, 0}, {drOK}, {177, 0, 0}},
    {"YesNo",
     dbYesNo,
     {"Ja", nullptr, "Nein"},
     {95, 0, 95},
     {3, 0, 6},
     {drYes, drNone, drNo},
     {122, 0, 122 + 95 + 15}},
    {"OkCancel",
     dbOkCancel,
     {"OK", nullptr, "Abbrechen"},
     {115, 0, 115},
     {3, 0, 4},
     {drOK, drNone, drCancel},
     {102, 0, 232}},
    {"YesNoCancel",
     dbYesNoCancel,
     {"Ja", "Nein", "Abbrechen"},
     {115, 115, 115},
     {3, 6, 4},
     {drYes, drNo, drCancel},
     {37, 167, 297}},
    {"RetryCancel",
     dbRetryCancel,
     {"Erneut versuchen", nullptr, "Abbrechen"},
     {130, 0, 130},
     {5, 0, 4},
     {drRetry, drNone, drCancel},
     {87, 0, 232}},
    {"InvalidYES",
     dbYES,
     {"Abbrechen", nullptr, nullptr},
     {115, 0, 0},
     {3, 0, 0},
     {drCancel},
     {167, 0, 0}},
    {"InvalidSix",
     6,
     {"Abbrechen", nullptr, nullptr},
     {115, 0, 0},
     {3, 0, 0},
     {drCancel},
     {167, 0, 0}},
    {"InvalidNegative",
     -1,
     {"Abbrechen", nullptr, nullptr},
     {115, 0, 0},
     {3, 0, 0},
     {drCancel},
     {167, 0, 0}},
};

class DialogExtraButtons : public ::testing::TestWithParam<ButtonSetCase> {
protected:
    TDialogButtons buttons() const { return static_cast<TDialogButtons>(GetParam().buttons); }
};

TEST_P(DialogExtraButtons, CaptionsWidthsGlyphsAndCentring) {
    const ButtonSetCase& c = GetParam();
    TfrmDialogExtra dlg("Knöpfe", kShort, diConfirmation, buttons());
    // The left edges in the table hold only for this width, so a wider dialog would make every
    // position check below meaningless.
    ASSERT_EQ(dlg.width(), 450);
    const int buttonTop = dlg.height() - 5 - 30 - 40;

    const auto all = buttonsOf(dlg);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QPushButton* b = all[i];
        // isVisibleTo is needed because the dialog hasn't been shown: isVisible would be false for
        // all three buttons, while this tells whether a button would appear along with the dialog.
        ASSERT_EQ(b->isVisibleTo(&dlg), c.captions[i] != nullptr);
        if (!c.captions[i])
            continue;
        EXPECT_EQ(b->text(), toQ(c.captions[i]));
        EXPECT_EQ(b->geometry(), QRect(c.xs[i], buttonTop, c.widths[i], 40));
        EXPECT_EQ(b->iconSize().width(), 24);
        // QIcon doesn't enlarge a pixmap beyond its source, so asking for 64 returns a smaller
        // glyph at its own size. Both sides are converted to one format because QImage compares
        // images of different formats as unequal.
        const QImage glyph = b->icon().pixmap(64, 64).toImage();
        EXPECT_EQ(glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  dialogPicture(c.glyphs[i])
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_FALSE(b->isDefault());
    }
}

TEST_P(DialogExtraButtons, EachButtonAnswersItsResult) {
    const ButtonSetCase& c = GetParam();
    for (int i = 0; i < 3; ++i) {
        if (!c.captions[i])
            continue;
        SCOPED_TRACE(c.captions[i]);
        // A new dialog for each button, since the click closes it and sets its result.
        TfrmDialogExtra dlg("Knöpfe", kShort, diConfirmation, buttons());
        dlg.open();
        buttonsOf(dlg)[i]->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.dialogResult(), c.results[i]);
    }
}

TEST_P(DialogExtraButtons, StartDialogReturnsTheClickedButton) {
    const ButtonSetCase& c = GetParam();
    for (int i = 0; i < 3; ++i) {
        if (!c.captions[i])
            continue;
        SCOPED_TRACE(c.captions[i]);
        const QString caption = toQ(c.captions[i]);
        // Registered anew before each StartDialog call, which blocks until the dialog closes. The
        // button is found by caption because the dialog is created inside that call and only
        // reaches the test as a QWidget.
        whenModalShown([caption](QWidget* modal) {
            EXPECT_NE(qobject_cast<TfrmDialogExtra*>(modal), nullptr);
            if (QPushButton* b = buttonWithText(modal, caption)) {
                b->click();
            } else {
                ADD_FAILURE() << "no button " << fromQ(caption);
                // Without this the dialog would stay open and StartDialog would never return, so a
                // missing button would hang the run instead of failing it.
                modal->close();
            }
        });
        EXPECT_EQ(TfrmDialogExtra::StartDialog("Knöpfe", kShort, diInfo, buttons()), c.results[i]);
    }
}

// Closing answers drCancel for each set, even those without a cancel button such as OK and YesNo.
// Both ways of showing the dialog are tried: the blocking StartDialog, and open() with the result
// read afterwards.
TEST_P(DialogExtraButtons, CloseBoxAnswersCancel) {
    whenModalShown([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(TfrmDialogExtra::StartDialog("Schließen", kShort, diInfo, buttons()), drCancel);

    TfrmDialogExtra dlg("Schließen", kShort, diInfo, buttons());
    dlg.open();
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.dialogResult(), drCancel);
}

INSTANTIATE_TEST_SUITE_P(AllSets, DialogExtraButtons, ::testing::ValuesIn(kButtonSets),
                         [](const auto& info) { return std::string(info.param.name); });

class DialogExtraInvalidButtons : public ::testing::TestWithParam<int> {};

// An invalid set replaces the title, the text and the symbol together, so nothing of the caller's
// question remains. Even questionText() returns the error text, not "Wirklich?".
TEST_P(DialogExtraInvalidButtons, ShowsTheErrorInsteadOfTheMessage) {
    TfrmDialogExtra dlg("Frage", "Wirklich?", diConfirmation,
                        static_cast<TDialogButtons>(GetParam()));

    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Fehler im ButtonType"));
    EXPECT_EQ(dlg.questionText(), toQ(kInvalidText));
    EXPECT_EQ(dlg.lblQuestion->text(),
              toQ(kInvalidText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(dlg.DialogImage->pixmap().toImage(),
              dialogPicture(4, dlg.DialogImage->pixmap().devicePixelRatio()).toImage());
    // Three text lines: the widest line plus one, plus three for the two line breaks.
    EXPECT_GE(dlg.lblQuestion->height(), 4 * sampleHeight(dlg.lblQuestion));
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, DialogExtraInvalidButtons, ::testing::Values(0, 6, -1, 99));

// ---- Text measuring ---------------------------------------------------------------------

struct LineBreakCase {
    const char* text;
    int expected;
};

// The result is one plus the number of CR LF pairs, so an empty text gives 1. In "a\r\r\nb" the
// first CR stands alone and the second forms a pair, giving 2; in "a\n\rb" the order is reversed
// and nothing is counted.
TEST(DialogExtraText, CountLineBreaksCountsOnlyCrLfPairs) {
    const LineBreakCase cases[] = {
        {"", 1},     {"eine Zeile", 1}, {"a\r\nb", 2},       {"a\r\n\r\nb", 3}, {"a\nb", 1},
        {"a\rb", 1}, {"a\n\rb", 1},     {"\r\n\r\n\r\n", 4}, {"a\r\r\nb", 2},   {"a\r\n\nb\r", 2},
    };
    for (const LineBreakCase& c : cases) {
        EXPECT_EQ(TfrmDialogExtra::CountLineBreaks(toQ(c.text)), c.expected)
            << '"' << c.text << '"';
    }
}

struct LineWidthCase {
    const char* text;
    // Empty entries stand for the gaps between neighbouring CR and LF. They measure 0 and so never
    // change the maximum.
    std::vector<const char*> lines;  // the lines the text is split into
};

// Unlike CountLineBreaks, this measurement treats a lone CR or a lone LF as the end of a line. The
// expected value is the widest of the listed pieces, measured with the same font metrics.
TEST(DialogExtraText, GetMaxLineWidthMeasuresTheWidestLine) {
    const QFontMetrics fm(QApplication::font());
    const LineWidthCase cases[] = {
        {"", {}},
        {"Wort", {"Wort"}},
        {"kurz\r\nviel längere Zeile", {"kurz", "viel längere Zeile"}},
        {"WWWWWWWW\rii", {"WWWWWWWW", "ii"}},
        {"ii\nWWWWWWWW", {"ii", "WWWWWWWW"}},
        {"ii\n\rWWWWWWWW\r\n", {"ii", "", "WWWWWWWW", ""}},
    };
    for (const LineWidthCase& c : cases) {
        int widest = 0;
        for (const char* line : c.lines)
            widest = std::max(widest, fm.horizontalAdvance(toQ(line)));
        EXPECT_EQ(TfrmDialogExtra::GetMaxLineWidth(toQ(c.text), fm), widest)
            << '"' << c.text << '"';
    }
    EXPECT_EQ(TfrmDialogExtra::GetMaxLineWidth(QString(), fm), 0);
    // If the CR were ignored, the two parts would be measured as one line and the width would
    // reach that of the joined text.
    EXPECT_LT(TfrmDialogExtra::GetMaxLineWidth(QStringLiteral("WWWWWWWW\rii"), fm),
              fm.horizontalAdvance(QStringLiteral("WWWWWWWWii")))
        << "a lone CR ends a line";
}

}  // namespace
}  // namespace sorvinex
