// A modal window no test scripted ends its test with a failure that names it, at once.
#include "support/modal_watchdog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "ui/kit/qt_dialogs.h"

namespace sorvinex {
namespace {

using test::ModalWatchdog;

// Puts up windows that nothing answers and checks that the watchdog names each one in a failure
// and closes it. A table row blocks while its window stands; the watchdog's timer, which must
// already be running on this thread, fires in that nested event loop, reports and closes the
// window. A fake reporter catches the failure, so the test can examine the message instead of
// failing by it.
class ModalWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override { ModalWatchdog::instance().setGraceMs(200); }
    // The watchdog is one instance for the whole program, so a shortened grace would also apply to
    // the tests that run after this one.
    void TearDown() override {
        ModalWatchdog::instance().setGraceMs(ModalWatchdog::kDefaultGraceMs);
    }
};

struct Planted {
    const char* what;
    std::function<void()> show;  // blocks in exec() until the window closes
    std::vector<std::string> named;
};

TEST_F(ModalWatchdogTest, AnUnansweredModalWindowFailsTheTestWithItsTitleAndTexts) {
    const std::vector<Planted> planted = {
        {"the platform's message box",
         [] { QtDialogs().messageBox("Sicherung", "Die Datei fehlt.", MessageIcon::Warning); },
         {"\"Sicherung\"", "Die Datei fehlt.", "OK"}},
        {"the platform's question",
         [] {
             // This check runs while the fake reporter is in place: a result other than -1 lands
             // in `failures` as a second entry and trips the count below.
             EXPECT_EQ(QtDialogs().questionDialog("Löschen", "Archiv löschen?",
                                                  MessageIcon::Question, {"Ja", "Nein"}),
                       -1);
         },
         {"\"Löschen\"", "Archiv löschen?", "Ja", "Nein"}},
        {"the program's message dialog",
         [] {
             EXPECT_EQ(QtDialogs().startDialog("Einlesen", "Wirklich abbrechen?", diConfirmation,
                                               dbYesNo),
                       drCancel);
         },
         {"Einlesen", "Wirklich abbrechen?"}},
        {"a window of its own",
         [] {
             QDialog dialog;
             dialog.setWindowTitle(QStringLiteral("Optionen"));
             auto* layout = new QVBoxLayout(&dialog);
             layout->addWidget(new QLabel(QStringLiteral("Archivordner wählen"), &dialog));
             dialog.exec();
         },
         {"\"Optionen\"", "QDialog", "Archivordner wählen"}},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            // The watchdog looks every 50 ms and at first only notes the window, so with a grace
            // of 200 ms this returns after about a quarter of a second.
            p.show();
        }
        // Fatal, since reading entry 0 of an empty array would abort the program.
        ASSERT_EQ(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("modal window no test answered"), std::string::npos) << message;
        for (const std::string& text : p.named)
            EXPECT_NE(message.find(text), std::string::npos) << text << " missing in " << message;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
}  // namespace sorvinex
