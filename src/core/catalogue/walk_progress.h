#pragma once
// A walk that runs in a window: it shows the folder being read in the window's status bar
// and lets the window handle its pending input once per folder, which is how Esc sets
// the stop flag the walk looks at.
#include <string>

#include "core/catalogue/folder_walk.h"

namespace sorvinex {

// The window a walk runs in.
class WalkHost {
public:
    virtual ~WalkHost() = default;
    virtual void setStatusText(int panel, const std::string& text) = 0;
    // Repaints and handles pending input.
    virtual void processEvents() = 0;
};

class WalkProgress final : public WalkObserver {
public:
    // Whether the user hears of every level the stop flag ends.
    enum class StopNotice { None, EachLevel };

    // A walk of `root` that stops once `stop` is set.
    WalkProgress(const bool& stop, WalkHost& host, const std::string& root, StopNotice notice);

    bool stopRequested() override { return stop_; }
    void enteringFolder(const std::string& relativePath) override;
    void stoppedBeforeFolder() override;
    void folderNotEntered(const std::string& relativePath, NotEntered why) override;

private:
    const bool& stop_;
    WalkHost& host_;
    bool slashes_;  // paths under a POSIX root are shown with "/"
    StopNotice notice_;
};

}  // namespace sorvinex
