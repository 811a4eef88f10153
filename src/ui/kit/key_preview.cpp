/*
 * Keeps one filter on one native window: attach removes the previous pair before installing the
 * new one.
 */
#include "ui/kit/key_preview.h"

#include <QWidget>

namespace sorvinex {

void KeyPreview::attach(QWidget* window, QObject* filter) {
    // winId() forces the native window into being; windowHandle() can be null until then.
    if (!window->windowHandle())
        window->winId();
    QWindow* handle = window->windowHandle();
    if (!handle || (handle == window_ && filter == filter_))
        return;
    detach();
    handle->installEventFilter(filter);
    window_ = handle;
    filter_ = filter;
}

void KeyPreview::detach() {
    if (window_ && filter_)
        window_->removeEventFilter(filter_);
    window_ = nullptr;
    filter_ = nullptr;
}

}  // namespace sorvinex
