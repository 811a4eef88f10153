/*
 * Checks how a path is matched to its mounted volume and how label, id, type and free space of
 * that volume are found. On POSIX the functions take the mount table as text and the label and id
 * links as folders, so a fake table and fake devices stand in for the real system. The fixture
 * builds both, and the tests add ids, further mounts or replacement readers before they ask. On
 * Windows just the drive letter check is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/drives.h"
#include "support/fake_mounts.h"

#ifdef _WIN32
#include "platform/user_folders.h"
#else
#include "platform/posix/mount_labels.h"
#endif

namespace sorvinex::platform {
namespace {

#ifndef _WIN32

// Without drive letters there is nothing to look up, so even '?' counts as present.
TEST(DriveExists, IsTrueForEveryLetterWithoutDriveLetters) {
    for (const char letter : {'A', 'C', 'z', '?'})
        EXPECT_TRUE(driveExists(letter)) << letter;
}

// GoogleTest makes a new fixture for every test, so ids or devices added in one are not seen by
// the next.
class MountLabelFixture : public testing::Test {
protected:
    void SetUp() override {
        for (const char* device : {"sda1", "sdb1", "sdc1", "sdd1", "sde1", "my disk"})
            mounts_.device(device);
        mounts_.label("SYSTEM", "sda1");
        // Link names carry the label in udev's escaped form, here \x20 for the space. A slash
        // could not stand in a file name at all, which is why the label A/B\C below is written
        // with \x2f and \x5c.
        mounts_.label("USB\\x20STICK", "sdb1");
        mounts_.label("Backup", "sdc1");
        mounts_.label("A\\x2fB\\x5cC", "sde1");
        mounts_.label("Spaced", "my disk");
        // sdd1 has no label
    }

    // Gives the device path as the mount table names it. Lines and expectations both go through
    // it, so they agree on the spelling.
    std::string device(const std::string& name) const { return mounts_.device(name); }
    std::string byLabel() const { return mounts_.byLabel(); }
    // The optional fields stand before the lone dash of a mountinfo line and vary in number. The
    // table below uses none, one and two of them, so a parser that counts columns from the left
    // would misread the type and source.
    static std::string line(int id, const std::string& mountPoint, const std::string& fsType,
                            const std::string& source, const std::string& optional = "shared:1") {
        return test::FakeMounts::line(id, mountPoint, fsType, source, optional);
    }

    // The order of the lines matters: of two mounts on the same point the later one is seen. The
    // device sdd1 is mounted twice, once in the open and once hidden below sdc1.
    std::string mountinfo() const {
        return line(21, "/", "ext4", device("sda1")) + line(22, "/proc", "proc", "proc", "") +
               line(23, "/media/usb", "vfat", device("sdb1"), "shared:7 master:2") +
               line(24, "/media/my disk", "ext4", device("my disk")) +
               line(25, "/mnt/plain", "ext4", device("sdd1")) +
               line(26, "/media/cam", "vfat", device("sdd1")) +
               line(27, "/media/cam", "vfat", device("sdc1")) +  // hides the mount above
               line(28, "/srv/odd", "xfs", device("sde1"));
    }

    test::FakeMounts mounts_;
};

TEST_F(MountLabelFixture, LabelOfTheMountHoldingThePath) {
    // The longest mount point that holds the path decides, and its answer is final: /mnt/plain/x
    // gives an empty label and does not fall back to SYSTEM. Paths that do not start at the root
    // belong to no mount.
    const struct {
        const char* path;
        const char* label;
    } cases[] = {
        {"/", "SYSTEM"},
        {"/home/u/photos", "SYSTEM"},
        {"/media/usb", "USB STICK"},  // the longer mount point wins over /
        {"/media/usb/", "USB STICK"},
        {"/media/usb/2024/holiday", "USB STICK"},
        {"/media/usb2/x", "SYSTEM"},  // a prefix only counts at a folder boundary
        {"/media/my disk/a", "Spaced"},
        {"/media/my", "SYSTEM"},
        {"/mnt/plain/x", ""},  // device without a label
        {"/proc/self", ""},    // no device file at all
        {"/media/cam/dcim", "Backup"},
        {"/srv/odd", "A/B\\C"},
        {"relative/path", ""},
        {"", ""},
    };
    const std::string table = mountinfo();
    for (const auto& c : cases)
        EXPECT_EQ(volumeLabelFrom(c.path, table, byLabel()), c.label) << c.path;
}

TEST_F(MountLabelFixture, EmptyWithoutTableOrLabelFolder) {
    EXPECT_EQ(volumeLabelFrom("/media/usb", "", byLabel()), "");
    EXPECT_EQ(volumeLabelFrom("/media/usb", mountinfo(), mounts_.file("dev/disk/missing")), "");
    // Lines that cannot be parsed are passed over; the last one breaks off before its mount point.
    EXPECT_EQ(volumeLabelFrom("/media/usb", "garbage line\n\n21 1 8:1 /\n", byLabel()), "");
}

// Without a link (no udev) label and id come from the device; the links win when both are
// there, and a device is read once however often it is mounted.
TEST_F(MountLabelFixture, MountedVolumesWithTheirLabelsAndIds) {
    // Only sda1 and sdb1 get an id link. The other devices lack a label or an id, which is what
    // sends the lookup to the device itself.
    mounts_.uuid("0a1b2c3d-0000-4000-8000-00000000000a", "sda1");
    mounts_.uuid("1A2B-3C4D", "sdb1");
    device("sdf1");  // neither label nor id: no medium to find again
    std::vector<std::string> read;
    VolumeSources sources{"", byLabel(), mounts_.byUuid(), {}, {}};
    // Stands in for reading the device and notes each request, so that the test can see which
    // devices were read and how often.
    sources.readDevice = [&](const std::string& dev) {
        read.push_back(dev);
        if (dev == device("sdd1"))
            return DeviceFacts{"dddd-id", "OHNE UDEV"};
        // Carries a label although sdc1 has a label link: if it showed up in the result, the
        // device would have won over the link.
        if (dev == device("sdc1"))
            return DeviceFacts{"cccc-id", "vom Gerät"};
        return DeviceFacts{};
    };
    // Refuses all mount points but one, so the result must also cope with unknown space.
    sources.readSpace = [](const std::string& at, std::uint64_t* size, std::uint64_t* free) {
        if (at != "/media/usb")
            return false;
        *size = 8000;
        *free = 1234;
        return true;
    };
    // Adds one more mount of sdd1, which has no links, to show that its facts are read once and
    // used for both visible places.
    sources.mountinfo = mountinfo() + line(29, "/mnt/again", "ext4", device("sdd1")) +
                        line(31, "/mnt/bare", "ext4", device("sdf1"));
    // A folder of a file system mounted elsewhere (bind mount) is not the medium's root.
    sources.mountinfo += "30 1 8:2 /sub /srv/bound rw - ext4 " + device("sdb1") + " rw\n";
    const std::vector<VolumeIdentity> volumes = mountedVolumesFrom(sources);

    std::vector<std::string> got;
    for (const VolumeIdentity& v : volumes)
        got.push_back(v.mountPoint + "|" + v.label + "|" + v.id + "|" + v.fsType);
    // The rows follow the order of the table. Left out are /proc with no device file, the hidden
    // mount on /media/cam, the bind mount, and sdf1 with neither label nor id. A label without an
    // id is enough to be listed, as "Spaced" shows.
    const std::vector<std::string> expected = {
        "/|SYSTEM|0a1b2c3d-0000-4000-8000-00000000000a|ext4",
        "/media/usb|USB STICK|1A2B-3C4D|vfat",
        "/media/my disk|Spaced||ext4",
        "/mnt/plain|OHNE UDEV|dddd-id|ext4",
        "/media/cam|Backup|cccc-id|vfat",  // label from its link, id from the device
        "/srv/odd|A/B\\C||xfs",
        "/mnt/again|OHNE UDEV|dddd-id|ext4"};
    EXPECT_EQ(got, expected);
    // The order of the reads is not part of the rule, but a repeated device would remain visible
    // after sorting. sda1 and sdb1 must be missing, since their links told everything.
    std::sort(read.begin(), read.end());
    const std::vector<std::string> readOnce = {device("my disk"), device("sdc1"), device("sdd1"),
                                               device("sde1"), device("sdf1")};
    EXPECT_EQ(read, readOnce);
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_EQ(volumes[1].size, std::optional<std::uint64_t>(8000));
    EXPECT_EQ(volumes[1].free, std::optional<std::uint64_t>(1234));
    // Space that could not be read stays unset and is not reported as 0.
    EXPECT_FALSE(volumes[0].size.has_value());
}

TEST_F(MountLabelFixture, VolumeOfAPath) {
    mounts_.uuid("1A2B-3C4D", "sdb1");
    // No reader functions are given, so label and id can come from the links alone. The root
    // therefore has its label but no id.
    VolumeSources sources{mountinfo(), byLabel(), mounts_.byUuid(), {}, {}};
    sources.mountinfo += "30 1 8:2 /sub /srv/bound rw - ext4 " + device("sdb1") + " rw\n";
    // Unlike the list of volumes, this lookup also answers for /proc and for a bind mount; the
    // fields that are not known stay empty.
    const struct {
        const char* path;
        const char* expected;  // mount point|label|id|type, "" for none
    } cases[] = {
        {"/media/usb/2024/x", "/media/usb|USB STICK|1A2B-3C4D|vfat"},
        {"/media/usb", "/media/usb|USB STICK|1A2B-3C4D|vfat"},
        {"/home/u", "/|SYSTEM||ext4"},
        {"/proc/self", "/proc|||proc"},
        // The bind mount's point is not the stick's root: a path below it cannot be placed
        // on the stick, so it names no id.
        {"/srv/bound/a", "/srv/bound|USB STICK||ext4"},
        {"relative", ""},
    };
    for (const auto& c : cases) {
        const auto v = volumeOfPathFrom(c.path, sources);
        EXPECT_EQ(v ? v->mountPoint + "|" + v->label + "|" + v->id + "|" + v->fsType : "",
                  c.expected)
            << c.path;
    }
}

TEST(MountHolding, ReadsEscapedFieldsAndDeviceNumbers) {
    // The table escapes blanks and backslashes in octal: \040 is a space, \011 a tab and \134 a
    // backslash. They must be decoded after the line is split, or the space would cut the mount
    // point in two.
    const std::string table =
        "36 35 98:0 /mnt1 /mnt\\040two\\011tab rw,noatime master:1 - ext3 /dev/my\\134disk "
        "rw,errors=continue\n";
    const auto m = mountHolding("/mnt two\ttab/file", table);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->mountPoint, "/mnt two\ttab");
    EXPECT_EQ(m->source, "/dev/my\\disk");
    EXPECT_EQ(m->devMajor, 98u);
    EXPECT_EQ(m->devMinor, 0u);
}

TEST(FileSystemTypeOfDevice, TypeOfTheLastMountOfTheDevice) {
    // Device 0:40 appears twice, first as fuse.sshfs and then as overlay, and the later line wins.
    // Major and minor must both match: 9:5 finds nothing although 0:5 is there.
    const std::string table =
        "21 1 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8g\n"
        "22 21 0:24 / /dev/shm rw shared:3 - tmpfs tmpfs rw\n"
        "23 1 0:25 / /run rw - tmpfs tmpfs rw\n"
        "24 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "25 1 8:1 /srv /mnt/srv rw - ext4 /dev/sda1 rw\n"
        "26 1 0:40 / /mnt/x rw - fuse.sshfs host:/x rw\n"
        "27 26 0:40 / /mnt/x rw - overlay overlay rw\n"
        "broken line\n";
    const struct {
        unsigned major, minor;
        const char* type;
    } cases[] = {{0, 5, "devtmpfs"}, {0, 24, "tmpfs"}, {0, 25, "tmpfs"}, {8, 1, "ext4"},
                 {0, 40, "overlay"}, {0, 99, ""},      {9, 5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(fileSystemTypeOfDevice(c.major, c.minor, table), c.type)
            << c.major << ":" << c.minor;
    EXPECT_EQ(fileSystemTypeOfDevice(0, 5, ""), "");
}

TEST(DecodeUdevName, DecodesHexEscapesOnly) {
    // An escape is \x with two hex digits in either case. Incomplete or invalid ones stay as they
    // are. Bytes are decoded singly, so \xc3\xa9 gives the two UTF-8 bytes of one letter.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"USB\\x20STICK", "USB STICK"},
        {"Caf\\xc3\\xa9", "Caf\xc3\xa9"},
        {"a\\x2Fb", "a/b"},
        {"plain", "plain"},
        {"bad\\xZZ", "bad\\xZZ"},
        {"cut\\x2", "cut\\x2"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeUdevName(c.in), c.out) << c.in;
}

#else

TEST(DriveExists, IsTrueForTheDriveOfThisProgram) {
    // The running program lies on a drive that must exist, so no letter has to be assumed.
    const std::string file = programFile();
    ASSERT_GE(file.size(), 2u);
    // A network path would start with backslashes and have no letter to ask for.
    ASSERT_EQ(file[1], ':');
    EXPECT_TRUE(driveExists(file[0]));
}

#endif

}  // namespace
}  // namespace sorvinex::platform
