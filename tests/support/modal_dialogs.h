#pragma once
// Answering modal dialogs from a test while their exec() runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace sorvinex::test {

// Runs `action` on the modal widget once it is shown, so a blocking exec() returns.
// Should the widget never appear, every open dialog is closed so the test fails instead of
// hanging.
inline void whenModalShown(std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, tries = 0]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->deleteLater();
            poll->stop();
            action(modal);
        } else if (++tries > 500) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no modal dialog appeared";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            }
        }
    });
    poll->start(10);
}

inline QPushButton* buttonWithText(QWidget* dlg, const QString& text) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == text)
            return b;
    }
    return nullptr;
}

}  // namespace sorvinex::test
