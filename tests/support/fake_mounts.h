#pragma once
// A fake /dev with device files and by-label and by-uuid folders of relative links, as udev makes
// them, and the lines of a mount table (/proc/self/mountinfo) naming those devices.
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sorvinex::test {

class FakeMounts {
public:
    FakeMounts() {
        std::filesystem::create_directories(dir_.path() / "dev/disk/by-label");
        std::filesystem::create_directories(dir_.path() / "dev/disk/by-uuid");
    }

    // The device file `name`, made on first use.
    std::string device(const std::string& name) const {
        const std::string path = dir_.file("dev/" + name);
        if (!std::filesystem::exists(dir_.path() / "dev" / utf8Path(name)))
            dir_.write("dev/" + name, "");
        return path;
    }
    // The link `label` (as udev escapes it) to the device `name`.
    void label(const std::string& label, const std::string& name) const {
        device(name);
        std::filesystem::create_symlink("../../" + name, dir_.path() / "dev/disk/by-label" / label);
    }
    // The link `uuid` to the device `name`, as udev makes it in by-uuid.
    void uuid(const std::string& uuid, const std::string& name) const {
        device(name);
        std::filesystem::create_symlink("../../" + name, dir_.path() / "dev/disk/by-uuid" / uuid);
    }
    std::string byLabel() const { return dir_.file("dev/disk/by-label"); }
    std::string byUuid() const { return dir_.file("dev/disk/by-uuid"); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // One mount table line; source and mount point as the kernel writes them (blank as \040).
    static std::string line(int id, const std::string& mountPoint, const std::string& fsType,
                            const std::string& source, const std::string& optional = "shared:1") {
        return std::to_string(id) + " 1 8:" + std::to_string(id) + " / " + escaped(mountPoint) +
               " rw,relatime " + optional + " - " + fsType + " " + escaped(source) + " rw\n";
    }

private:
    static std::string escaped(const std::string& s) {
        std::string out;
        for (const char c : s)
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        return out;
    }

    TempDir dir_;
};

}  // namespace sorvinex::test
