#pragma once
// A window as the host of a walk: its status bar shows the progress, and the walk hands
// the event loop the window's pending input once per folder.
#include <QCoreApplication>
#include <string>

#include "core/catalogue/walk_progress.h"

namespace sorvinex {

// `Window` has setStatusText(int panel, const std::string& text).
template <class Window>
class WindowWalkHost final : public WalkHost {
public:
    explicit WindowWalkHost(Window& window) : window_(window) {}
    void setStatusText(int panel, const std::string& text) override {
        window_.setStatusText(panel, text);
    }
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    Window& window_;
};

}  // namespace sorvinex
