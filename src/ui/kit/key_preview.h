#pragma once
// Lets a window see every key before its controls: an event filter on its native window,
// which receives key events before they are delivered to the focused widget.
#include <QPointer>
#include <QWindow>

class QObject;
class QWidget;

namespace sorvinex {

class KeyPreview {
public:
    ~KeyPreview() { detach(); }

    // Installs `filter` on the native window of `window` (made when missing); call again
    // when the native window was recreated.
    void attach(QWidget* window, QObject* filter);
    void detach();
    bool isPreviewWindow(const QObject* watched) const { return window_ && watched == window_; }

private:
    QPointer<QWindow> window_;
    QObject* filter_ = nullptr;
};

}  // namespace sorvinex
