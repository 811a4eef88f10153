#pragma once
// A modal window no test answers would block its test until ctest's time-out, with no word
// of what it was. The watchdog fails the running test with the window's title and texts
// instead, and closes the window so that the test's exec() returns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace sorvinex::test {

// The title, class, label texts and button captions of a window, for a failure message.
inline std::string describeWindow(QWidget* w) {
    std::string s =
        "\"" + w->windowTitle().toStdString() + "\" (" + w->metaObject()->className() + ")";
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            s += "\n  text: \"" + label->text().toStdString() + "\"";
    }
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->text().isEmpty())
            s += "\n  button: \"" + b->text().toStdString() + "\"";
    }
    return s;
}

class ModalWatchdog final {
public:
    // How long a modal window may stand before the test counts as blocked: long enough for
    // the scripted answers (they act within milliseconds), short against ctest's time-out.
    static constexpr int kDefaultGraceMs = 3000;

    static ModalWatchdog& instance() {
        static ModalWatchdog dog;
        return dog;
    }

    // Checks from the event loop of the calling (the GUI) thread, nested loops included.
    void start() {
        if (timer_)
            return;
        timer_ = new QTimer(qApp);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { check(); });
        timer_->start(50);
    }

    int graceMs() const { return graceMs_; }
    void setGraceMs(int ms) { graceMs_ = ms; }

    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            seen_ = nullptr;
            return;
        }
        if (modal != seen_) {
            seen_ = modal;
            since_.start();
            return;
        }
        if (since_.elapsed() < graceMs_)
            return;
        seen_ = nullptr;
        ADD_FAILURE() << "a modal window no test answered stood for " << graceMs_
                      << " ms: " << describeWindow(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        if (modal->isVisible())
            modal->close();
    }

private:
    ModalWatchdog() = default;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> seen_;
    QElapsedTimer since_;
    int graceMs_ = kDefaultGraceMs;
};

}  // namespace sorvinex::test
