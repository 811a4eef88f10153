/*
 * Finds the volume behind a path, or lists the mounted volumes, from mount table text and folders
 * of links named by label or UUID. parseLine turns a line into an entry; mountHolding picks the
 * deepest mount over a path, while mountedVolumesFrom walks the lines itself. The mount's source
 * is then resolved to a device file, labelFromLinks looks for a link leading to it, and the reader
 * passed in is asked only for what the links leave open. No state is kept between calls, and a
 * missing mount, label or id comes back as nullopt or an empty string.
 */
#include "platform/posix/mount_labels.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

namespace sorvinex::platform {
namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The -1 for anything but a hex digit is what decodeUdevName tests before it takes two digits as
// an escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The kernel writes blank, tab, newline and backslash in mountinfo fields as "\ooo".
std::string unescapeMountField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound makes sure three characters follow the backslash. "\040" gives (0 << 6) | (4
        // << 3) | 0 = 32, a blank; a backslash without three octal digits after it is copied as it
        // stands.
        if (s[i] == '\\' && i + 3 < s.size() && isOctal(s[i + 1]) && isOctal(s[i + 2]) &&
            isOctal(s[i + 3])) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) |
                                     (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The fields are views into `line` and must not outlive its text. Several blanks in a row give no
// empty field.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // For the last field find returns npos; cut down to the line's size, it puts pos one past
        // the end and the loop stops.
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// Line layout: id parent major:minor root mountpoint options [optional...] - type source super
std::optional<MountEntry> parseLine(std::string_view line) {
    // Split first, unescape later: a blank inside a mount point is still "\040" here, so
    // "/media/my\040disk" stays one field.
    const auto f = splitFields(line);
    // Nine is six fixed fields, the dash, the type and the source; the super options may be
    // absent.
    if (f.size() < 9)
        return std::nullopt;
    // The number of optional fields varies, so type and source are found by their distance from
    // the dash, which stands at index 6 at the earliest.
    const auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
    if (dash == f.end() || f.end() - dash < 3)
        return std::nullopt;

    MountEntry e;
    e.root = unescapeMountField(f[3]);
    e.mountPoint = unescapeMountField(f[4]);
    e.source = unescapeMountField(*(dash + 2));
    e.type = unescapeMountField(*(dash + 1));
    const std::string_view dev = f[2];
    const std::size_t colon = dev.find(':');
    if (colon != std::string_view::npos) {
        try {
            e.devMajor = static_cast<unsigned>(std::stoul(std::string(dev.substr(0, colon))));
            e.devMinor = static_cast<unsigned>(std::stoul(std::string(dev.substr(colon + 1))));
        } catch (const std::exception&) {
            // stoul throws on text without a leading number or on one too large. Both halves go
            // back to 0, so no half-read pair remains, and the entry itself is kept.
            e.devMajor = e.devMinor = 0;
        }
    }
    return e;
}

bool holds(const std::string& mountPoint, const std::string& path) {
    // The general test below would fail for the root: in "/home" the character after "/" is 'h',
    // not another slash.
    if (mountPoint == "/")
        return true;
    // The character after the prefix must be a slash, or "/media/usb" would also claim
    // "/media/usb2", where path[10] is '2'.
    return path.size() >= mountPoint.size() &&
           path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::filesystem::path canonicalOrEmpty(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::canonical(p, ec);
    return ec ? std::filesystem::path() : c;
}

// A link leads to the device when both resolve to the same file, or when it is the block
// device the mount table names by number (the source may be an alias such as /dev/root).
bool leadsTo(const std::filesystem::path& link, const std::filesystem::path& device,
             const MountEntry& mount) {
    const auto target = canonicalOrEmpty(link);
    if (target.empty())
        return false;
    if (!device.empty() && target == device)
        return true;
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node. Character devices have numbers of their own that may coincide,
    // hence the block test.
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
           major(st.st_rdev) == mount.devMajor && minor(st.st_rdev) == mount.devMinor;
}

}  // namespace

std::optional<MountEntry> mountHolding(const std::string& path, const std::string& mountinfoText) {
    std::string p = path;
    // "/media/usb/" must become "/media/usb" to equal its mount point; the size test keeps a lone
    // "/" whole.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty() || p.front() != '/')
        return std::nullopt;

    std::optional<MountEntry> best;
    std::string_view text = mountinfoText;
    while (!text.empty()) {
        const std::size_t nl = std::min(text.find('\n'), text.size());
        const auto entry = parseLine(text.substr(0, nl));
        text.remove_prefix(std::min(nl + 1, text.size()));
        if (!entry || !holds(entry->mountPoint, p))
            continue;
        // Two mount points of equal length that both hold the path are the same point, so >= lets
        // the later line win.
        if (!best || entry->mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}

std::string fileSystemTypeOfDevice(unsigned devMajor, unsigned devMinor,
                                   const std::string& mountinfoText) {
    std::string type;
    std::string_view text = mountinfoText;
    while (!text.empty()) {
        const std::size_t nl = std::min(text.find('\n'), text.size());
        const auto entry = parseLine(text.substr(0, nl));
        text.remove_prefix(std::min(nl + 1, text.size()));
        if (entry && entry->devMajor == devMajor && entry->devMinor == devMinor)
            type = entry->type;
    }
    return type;
}

std::string decodeUdevName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "\x20" gives 2 * 16 + 0 = 32. Each escape yields one byte, so a UTF-8 letter such as
        // "\xc3\xa4" is put together from two.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

namespace {

// The label of the link in `byLabelDir` that leads to the mount's device.
std::string labelFromLinks(const std::filesystem::path& device, const MountEntry& mount,
                           const std::string& byLabelDir) {
    std::error_code ec;
    std::vector<std::string> names;
    // A missing folder sets ec and the loop never starts; an error on the way ends it with the
    // names found so far.
    for (std::filesystem::directory_iterator it(byLabelDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (leadsTo(it->path(), device, mount))
            names.push_back(it->path().filename().string());
    }
    if (names.empty())
        return {};
    // Two labels for one device are not expected; take a fixed one all the same.
    return decodeUdevName(*std::min_element(names.begin(), names.end()));
}

std::string labelOf(const MountEntry& mount, const std::filesystem::path& device,
                    const std::string& byLabelDir, const DeviceLabelReader& readDeviceLabel) {
    std::string label = labelFromLinks(device, mount, byLabelDir);
    // An empty std::function throws when called, so the reader is tested first.
    if (label.empty() && readDeviceLabel && !device.empty())
        label = readDeviceLabel(device.string());
    return label;
}

}  // namespace

std::string volumeLabelFrom(const std::string& path, const std::string& mountinfoText,
                            const std::string& byLabelDir,
                            const DeviceLabelReader& readDeviceLabel) {
    const auto mount = mountHolding(path, mountinfoText);
    if (!mount)
        return {};
    // Pseudo file systems name no device file ("proc", "tmpfs", "overlay").
    return labelOf(*mount, canonicalOrEmpty(mount->source), byLabelDir, readDeviceLabel);
}

namespace {

// A source that names a device file; pseudo file systems name none ("proc", "tmpfs").
std::filesystem::path deviceOf(const MountEntry& mount) {
    // canonical would resolve a bare name such as "proc" against the working directory.
    if (mount.source.empty() || mount.source.front() != '/')
        return {};
    return canonicalOrEmpty(mount.source);
}

DeviceFacts factsOf(const MountEntry& mount, const std::filesystem::path& device,
                    const VolumeSources& sources) {
    DeviceFacts facts;
    facts.label = labelFromLinks(device, mount, sources.byLabelDir);
    facts.id = labelFromLinks(device, mount, sources.byUuidDir);
    // One missing value is enough to read the device, but a value found through a link is never
    // overwritten.
    if ((facts.label.empty() || facts.id.empty()) && sources.readDevice && !device.empty()) {
        const DeviceFacts read = sources.readDevice(device.string());
        if (facts.label.empty())
            facts.label = read.label;
        if (facts.id.empty())
            facts.id = read.id;
    }
    return facts;
}

VolumeIdentity identityOf(const MountEntry& mount, const DeviceFacts& facts,
                          const VolumeSources& sources) {
    VolumeIdentity v;
    v.mountPoint = mount.mountPoint;
    v.fsType = mount.type;
    v.label = facts.label;
    if (mount.root == "/")
        v.id = facts.id;
    std::uint64_t size = 0, free = 0;
    // The locals keep numbers left behind by a failed read out of the result.
    if (sources.readSpace && sources.readSpace(mount.mountPoint, &size, &free)) {
        v.size = size;
        v.free = free;
    }
    return v;
}

}  // namespace

std::optional<VolumeIdentity> volumeOfPathFrom(const std::string& path,
                                               const VolumeSources& sources) {
    const auto mount = mountHolding(path, sources.mountinfo);
    if (!mount)
        return std::nullopt;
    // Unlike in mountedVolumesFrom, a volume with neither label nor id is still returned.
    return identityOf(*mount, factsOf(*mount, deviceOf(*mount), sources), sources);
}

std::vector<VolumeIdentity> mountedVolumesFrom(const VolumeSources& sources) {
    std::vector<VolumeIdentity> volumes;
    std::map<std::string, DeviceFacts> known;  // one read per device
    std::string_view text = sources.mountinfo;
    while (!text.empty()) {
        const std::size_t nl = std::min(text.find('\n'), text.size());
        const auto entry = parseLine(text.substr(0, nl));
        text.remove_prefix(std::min(nl + 1, text.size()));
        if (!entry || entry->mountPoint.empty() || entry->mountPoint.front() != '/')
            continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(volumes,
                      [&](const VolumeIdentity& v) { return v.mountPoint == entry->mountPoint; });
        // This test comes after the erase: a bind mount is not listed itself, yet it still hides
        // the volume mounted there before.
        if (entry->root != "/")
            continue;
        const auto device = deviceOf(*entry);
        // The resolved path gives aliases of one device the same key. Without a device file the
        // key is like "0:45", which cannot equal a path, as those begin with a slash.
        const std::string key = !device.empty() ? device.string()
                                                : std::to_string(entry->devMajor) + ":" +
                                                      std::to_string(entry->devMinor);
        auto facts = known.find(key);
        if (facts == known.end())
            facts = known.emplace(key, factsOf(*entry, device, sources)).first;
        // Empty facts stay in the map as well, so a device that tells nothing is not asked again.
        if (facts->second.label.empty() && facts->second.id.empty())
            continue;
        volumes.push_back(identityOf(*entry, facts->second, sources));
    }
    return volumes;
}

}  // namespace sorvinex::platform
