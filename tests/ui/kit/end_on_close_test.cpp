// The program ends when the main window closes, with another top-level window open or not,
// and only then.
#include "ui/kit/end_on_close.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace sorvinex {
namespace {

// A window whose close handler may refuse, like a main window asking before it ends.
class Window final : public QWidget {
public:
    bool refuse = false;
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

enum class Act { CloseOther, Hide, RefusedClose, Close };

struct EndCase {
    const char* name;
    std::vector<Act> acts;
    int ends;
    bool mainVisible;
};

class EndOnCloseTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOnCloseTest, EndsOnlyWhenTheWindowAcceptsClosing) {
    const EndCase& c = GetParam();
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    Window main;
    QWidget other;  // a second top-level window, as the browser is
    int ends = 0;
    EndOnClose::install(main, [&ends] { ++ends; });
    main.show();
    other.show();

    for (const Act a : c.acts) {
        switch (a) {
            case Act::CloseOther:
                other.close();
                break;
            case Act::Hide:  // into the tray
                main.hide();
                break;
            case Act::RefusedClose:
                main.refuse = true;
                EXPECT_FALSE(main.close());
                main.refuse = false;
                break;
            case Act::Close:
                EXPECT_TRUE(main.close());
                break;
        }
    }
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(main.isVisible(), c.mainVisible);
    // The window's own handler saw each close request once.
    EXPECT_EQ(main.closeEvents,
              static_cast<int>(std::count_if(c.acts.begin(), c.acts.end(), [](Act a) {
                  return a == Act::Close || a == Act::RefusedClose;
              })));
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, EndOnCloseTest,
    ::testing::Values(EndCase{"CloseWithAnotherWindowOpen", {Act::Close}, 1, false},
                      EndCase{"OtherWindowClosed", {Act::CloseOther}, 0, true},
                      EndCase{"HiddenInTheTray", {Act::Hide}, 0, false},
                      EndCase{"HiddenThenClosedFromTheTray", {Act::Hide, Act::Close}, 1, false},
                      EndCase{"RefusedClose", {Act::RefusedClose}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvinex
