#pragma once
// An opener for tests: records what the program asked to open and answers as told.
#include <string>
#include <vector>

#include "ui/kit/opener.h"

namespace sorvinex::test {

class RecordingOpener final : public Opener {
public:
    RecordingOpener() { setOpener(this); }
    ~RecordingOpener() override { setOpener(nullptr); }

    std::vector<std::string> paths;
    std::vector<std::string> addresses;
    bool pathResult = true;
    bool addressResult = true;

    bool openPath(const std::string& path) override {
        paths.push_back(path);
        return pathResult;
    }
    bool openAddress(const std::string& url) override {
        addresses.push_back(url);
        return addressResult;
    }
};

}  // namespace sorvinex::test
