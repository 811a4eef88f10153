#include "platform/dir_listing.h"

namespace sorvinex::platform {

namespace {
struct VectorSink final : ListingSink {
    std::vector<FolderEntry>& out;
    explicit VectorSink(std::vector<FolderEntry>& o) : out(o) {}
    void entry(std::string_view name, bool isDirectory, bool isLink) override {
        out.push_back(FolderEntry{std::string(name), isDirectory, isLink});
    }
};
}  // namespace

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    OpenFolder folder;
    FolderLister lister;
    VectorSink sink(entries);
    if (folder.open(path) && lister.list(folder, sink))
        return true;
    entries.clear();
    return false;
}

}  // namespace sorvinex::platform
