#pragma once
// Ends the program when one window closes, whatever other top-level windows are open: the
// application's own rule ends it only with the last visible window, and a window hidden in
// the tray does not count as open.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace sorvinex {

class EndOnClose final : public QObject {
    Q_OBJECT
public:
    // Calls `end` once `window` has accepted a close request. Hiding the window, a refused
    // close and other windows closing do not count. Owned by `window`.
    static EndOnClose* install(QWidget& window, std::function<void()> end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EndOnClose(QWidget& window, std::function<void()> end);

    QPointer<QWidget> window_;
    std::function<void()> end_;
    bool inClose_ = false;
};

}  // namespace sorvinex
