#include "ui/kit/end_on_close.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace sorvinex {

EndOnClose::EndOnClose(QWidget& window, std::function<void()> end)
    : QObject(&window), window_(&window), end_(std::move(end)) {}

EndOnClose* EndOnClose::install(QWidget& window, std::function<void()> end) {
    auto* filter = new EndOnClose(window, std::move(end));
    window.installEventFilter(filter);
    return filter;
}

bool EndOnClose::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || watched != window_ || inClose_)
        return QObject::eventFilter(watched, event);
    // The window's own close handling runs first (it may refuse); the same event object
    // carries its answer back to whoever asked the window to close.
    inClose_ = true;
    QCoreApplication::sendEvent(watched, event);
    inClose_ = false;
    if (event->isAccepted() && end_)
        end_();
    return true;
}

}  // namespace sorvinex
