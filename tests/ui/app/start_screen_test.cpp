// The start screen shown while the program starts.
#include "ui/app/start_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

namespace sorvinex {
namespace {

// Checks the start screen's fixed look and its one-shot timer: showing the window arms the timer,
// and calling the timer's handler directly closes the screen without waiting out the interval.
QString q(const char* s) {
    return QString::fromUtf8(s);
}

TEST(StartScreenTest, LooksLikeTheSplash) {
    TfrmStartScreen screen;
    EXPECT_EQ(screen.size(), QSize(371, 128));
    EXPECT_EQ(screen.minimumSize(), screen.maximumSize());
    EXPECT_TRUE(screen.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(screen.windowTitle(), q("Sorvinex V1.7"));
    EXPECT_EQ(screen.bvlMain->geometry(), QRect(5, 5, 361, 118));
    // The centre of a QRect is rounded to whole pixels, so a centred logo may sit one pixel off;
    // the Manhattan distance allows for that.
    EXPECT_LE((screen.imgLogo->geometry().center() - screen.rect().center()).manhattanLength(), 1);
    EXPECT_FALSE(screen.imgLogo->pixmap().isNull());
}

TEST(StartScreenTest, TimerRunsFromActivationAndClosesTheScreen) {
    TfrmStartScreen screen;
    EXPECT_EQ(screen.Timer1->interval(), 2500);
    EXPECT_TRUE(screen.Timer1->isSingleShot());
    EXPECT_FALSE(screen.Timer1->isActive());

    screen.show();
    EXPECT_TRUE(screen.Timer1->isActive());

    screen.Timer1Timer();
    EXPECT_FALSE(screen.Timer1->isActive());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace sorvinex
