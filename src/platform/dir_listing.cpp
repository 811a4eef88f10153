/*
 * Collects a folder's entries into a vector and tells the kernel's pseudo file systems from real
 * ones. The listing opens the folder, then lets the lister push each entry through a sink that
 * appends to the caller's vector.
 */
#include "platform/dir_listing.h"

#include <algorithm>
#include <iterator>

namespace sorvinex::platform {

namespace {
struct VectorSink final : ListingSink {
    std::vector<FolderEntry>& out;
    explicit VectorSink(std::vector<FolderEntry>& o) : out(o) {}
    // The name is copied because the view is valid only during the call.
    void entry(std::string_view name, bool isDirectory, bool isLink) override {
        out.push_back(FolderEntry{std::string(name), isDirectory, isLink});
    }
};
}  // namespace

bool isPseudoFileSystem(const FileSystemType& type) {
    static constexpr std::string_view kNames[] = {
        "autofs",  "binfmt_misc", "binder",   "bpf",      "cgroup",     "cgroup2",    "configfs",
        "debugfs", "devpts",      "devtmpfs", "efivarfs", "fusectl",    "hugetlbfs",  "mqueue",
        "nfsd",    "nsfs",        "proc",     "pstore",   "rpc_pipefs", "securityfs", "selinuxfs",
        "smackfs", "sysfs",       "tracefs",  "usbfs",    "xenfs"};
    // Linux magic numbers; tmpfs and ramfs also carry devtmpfs, which only the name tells.
    static constexpr std::uint64_t kMagics[] = {
        0x0187,      // autofs
        0x1cd1,      // devpts
        0x9fa0,      // proc
        0x9fa1,      // openprom
        0x9fa2,      // usbfs
        0x27e0eb,    // cgroup
        0x19800202,  // mqueue
        0x42494e4d,  // binfmt_misc
        0x43415d53,  // smackfs
        0x6165676c,  // pstore
        0x62656570,  // configfs
        0x62656572,  // sysfs
        0x63677270,  // cgroup2
        0x64626720,  // debugfs
        0x65735543,  // fusectl
        0x6c6f6f70,  // binder
        0x6e736673,  // nsfs
        0x73636673,  // securityfs
        0x74726163,  // tracefs
        0x958458f6,  // hugetlbfs
        0xabba1974,  // xenfs
        0xcafe4a11,  // bpf
        0xde5e81e4,  // efivarfs
        0xf97cff8c,  // selinuxfs
    };
    // A name settles the question alone: "ext4" gives false whatever the magic number says.
    // Without one, 0x9fa0 gives true, and an unknown type (magic 0) gives false. Names are
    // compared exactly, including letter case.
    if (!type.name.empty())
        return std::find(std::begin(kNames), std::end(kNames), type.name) != std::end(kNames);
    return std::find(std::begin(kMagics), std::end(kMagics), type.magic) != std::end(kMagics);
}

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    OpenFolder folder;
    FolderLister lister;
    VectorSink sink(entries);
    // list runs only on a folder that was opened. It may fail after reporting some entries, hence
    // the second clear: a caller never gets a partial listing.
    if (folder.open(path) && lister.list(folder, sink))
        return true;
    entries.clear();
    return false;
}

}  // namespace sorvinex::platform
