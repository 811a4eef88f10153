/*
 * Builds a frameless splash dialog of fixed size that closes itself. The constructor places panel,
 * frame and logo by absolute coordinates and prepares a single-shot timer without starting it.
 * Showing or activating the window starts that timer through FormActivate, and its timeout accepts
 * the dialog, which hides it.
 */
#include "ui/app/start_screen.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

namespace sorvinex {

namespace {

constexpr int kWidth = 371;
constexpr int kHeight = 128;
constexpr int kFrameInset = 5;

}  // namespace

TfrmStartScreen::TfrmStartScreen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmStartScreen"));
    setWindowTitle(toQ("Sorvinex V1.7"));
    setFixedSize(kWidth, kHeight);

    Farbverlauf =
        named(GradientBar::bluePanel(this, GradientBar::Direction::Diagonal), "Farbverlauf");
    Farbverlauf->setGeometry(0, 0, kWidth, kHeight);

    bvlMain = named(new QFrame(Farbverlauf), "bvlMain");
    bvlMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bvlMain->setLineWidth(2);
    bvlMain->setGeometry(kFrameInset, kFrameInset, kWidth - 2 * kFrameInset,
                         kHeight - 2 * kFrameInset);

    const QSize logoSize(300, 96);
    imgLogo = named(new QLabel(Farbverlauf), "imgLogo");
    imgLogo->setPixmap(programLogo(logoSize));
    // Centres the logo with integer division: (371 - 300) / 2 gives x = 35 and (128 - 96) / 2
    // gives y = 16.
    imgLogo->setGeometry((kWidth - logoSize.width()) / 2, (kHeight - logoSize.height()) / 2,
                         logoSize.width(), logoSize.height());

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(DisplayMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmStartScreen::Timer1Timer);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(0, 0, kWidth, kHeight);
        r.moveCenter(screen->geometry().center());
        // An explicit move before the first show keeps QDialog from choosing a position of its
        // own.
        move(r.topLeft());
    }
}

void TfrmStartScreen::FormActivate() {
    // A second activation must not push the end further out.
    if (!Timer1->isActive())
        Timer1->start();
}

void TfrmStartScreen::Timer1Timer() {
    Timer1->stop();
    accept();
}

// Shown counts as activated too: without a window manager the splash is never activated
// and would otherwise stay forever.
void TfrmStartScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// ActivationChange also arrives when the window loses activation, so isActiveWindow lets only the
// gain start the timer.
void TfrmStartScreen::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

}  // namespace sorvinex
