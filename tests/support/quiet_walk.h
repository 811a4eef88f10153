#pragma once
// A walk observer for tests that only want the catalogue: the walk runs to its end.
#include <string>

#include "core/catalogue/folder_walk.h"

namespace sorvinex::test {

class QuietWalk final : public WalkObserver {
public:
    bool stopRequested() override { return false; }
    void enteringFolder(const std::string&) override {}
    void stoppedBeforeFolder() override {}
};

}  // namespace sorvinex::test
