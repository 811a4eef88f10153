// The dialogs of the platform behind the program's dialog seam.
#include "ui/kit/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/modal_dialogs.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

using test::buttonWithText;
using test::whenModalShown;

// The answer is an index into the captions passed in, whatever the button's role in the box, so
// each of the three is chosen once.
TEST(QtDialogsQuestion, AnswersTheIndexOfTheChosenButton) {
    QtDialogs d;
    const std::vector<std::string> captions = {"Ja", "Nein", "Später"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Filled in the order of the captions, so the values ascend only if the buttons stand in
        // that order from left to right.
        std::vector<int> lefts;
        whenModalShown([&lefts, &captions, i](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // CR LF in the passed text must reach the box as a plain LF.
                EXPECT_EQ(box->text(), QStringLiteral("Zeile 1\nZeile 2"));
            }
            for (const std::string& c : captions) {
                if (QPushButton* b = buttonWithText(modal, toQ(c))) {
                    // Mapped to the dialog's coordinates, since x() alone is relative to the
                    // button's direct parent.
                    lefts.push_back(b->mapTo(modal, QPoint()).x());
                }
            }
            if (QPushButton* chosen = buttonWithText(modal, toQ(captions[i]))) {
                chosen->click();
            } else {
                // Without a button to click the dialog still has to end, or questionDialog would
                // never return.
                modal->close();
            }
        });
        EXPECT_EQ(d.questionDialog("Warnung", "Zeile 1\r\nZeile 2", MessageIcon::Warning, captions),
                  i);
        // Guards the order check below, which a missing button would otherwise pass unnoticed.
        EXPECT_EQ(lefts.size(), captions.size());
        EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end())) << "buttons in the given order";
    }
}

TEST(QtDialogsQuestion, ClosingWithoutChoosingAnswersMinusOne) {
    QtDialogs d;
    const std::vector<std::function<void(QWidget*)>> closers = {
        [](QWidget* modal) { modal->close(); },
        [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); },
    };
    for (const auto& closer : closers) {
        whenModalShown(closer);
        EXPECT_EQ(d.questionDialog("Warnung", "Löschen?", MessageIcon::Question, {"Ja", "Nein"}),
                  -1);
    }
}

// Name and pattern alternate between the pipes. The pattern goes in brackets after the name, with
// spaces for semicolons, unless the name already contains it. A text without a pipe stays as it
// is.
TEST(QtDialogsFilter, ConvertsPipeSeparatedFilters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sorvinex-Backup (*.svbak)|*.svbak", "Sorvinex-Backup (*.svbak)"},
        {"Textdateien|*.txt;*.log|Alle Dateien|*.*",
         "Textdateien (*.txt *.log);;Alle Dateien (*.*)"},
        {"Bilder (*.png *.jpg)", "Bilder (*.png *.jpg)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QtDialogs::toQtFilter(in), out) << in;
}

}  // namespace
}  // namespace sorvinex
