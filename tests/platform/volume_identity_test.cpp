/*
 * Checks that a path is traced to the volume it lies on, and that the volume's identity belongs to
 * the medium, not to the place where it is mounted. The first tests need only a temporary folder;
 * the parameterized one, left out on Windows, mounts two loop media per file system and is skipped
 * if either mount fails. It looks up single paths first, then moves one medium and compares the
 * lookup with the list of mounted volumes.
 */
#include "platform/volume_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

#ifndef _WIN32
#include "support/loop_medium.h"
#endif

namespace sorvinex::platform {
namespace {

TEST(VolumeOfPath, NoneForAPathThatDoesNotExist) {
    test::TempDir dir;
    // The temporary folder itself exists, so this also rules out falling back to the nearest
    // existing parent.
    EXPECT_FALSE(volumeOfPath(dir.file("fehlt/auch")).has_value());
    EXPECT_FALSE(volumeOfPath("").has_value());
}

TEST(VolumeOfPath, AFolderAndItsFilesLieOnOneVolumeWithSpace) {
    test::TempDir dir;
    dir.write("a/b.txt", "x");
    const auto folder = volumeOfPath(dir.str());
    const auto file = volumeOfPath(dir.file("a/b.txt"));
    ASSERT_TRUE(folder && file);
    EXPECT_EQ(folder->mountPoint, file->mountPoint);
    EXPECT_EQ(folder->id, file->id);
    EXPECT_FALSE(folder->mountPoint.empty());
    ASSERT_TRUE(folder->size && folder->free);
    EXPECT_GT(*folder->size, 0u);
    EXPECT_LE(*folder->free, *folder->size);
}

#ifndef _WIN32

using Fs = test::LoopMedium::Fs;

// The identity comes from the medium itself (no udev links on such systems): the same
// wherever it is mounted, and another for a second medium of the same label.
class VolumeIdentityOnMedia : public testing::TestWithParam<Fs> {};

TEST_P(VolumeIdentityOnMedia, IdTypeLabelAndSpaceOfARealMedium) {
    test::TempDir media;
    test::LoopMedium stick(media, "SVXVOLID", GetParam()), twin(media, "SVXVOLID", GetParam());
    if (!stick.mountAt(media.file("alice/SVXVOLID")) || !twin.mountAt(media.file("twin")))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    // Written only after mounting, so the file lands on the medium; made earlier, it would be
    // hidden beneath the mount.
    media.write("alice/SVXVOLID/Urlaub/Foto.jpg", "x");

    const auto v = volumeOfPath(media.file("alice/SVXVOLID/Urlaub/Foto.jpg"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, stick.id());
    EXPECT_EQ(v->fsType, stick.fsType());
    EXPECT_EQ(v->label, "SVXVOLID");
    EXPECT_EQ(v->mountPoint, media.file("alice/SVXVOLID"));
    ASSERT_TRUE(v->size && v->free);
    // The file system's own structures take up part of the medium, so the size is only bounded:
    // for 100 MiB, above 50 and up to 100 passes.
    EXPECT_GT(*v->size, stick.bytes() / 2);
    EXPECT_LE(*v->size, stick.bytes());
    EXPECT_LT(*v->free, *v->size);
    EXPECT_EQ(volumeOfPath(media.file("twin"))->id, twin.id());
    EXPECT_NE(twin.id(), stick.id());

    // Mounted elsewhere: the same identity at the new place, the old folder now lies on the
    // volume of the temporary folder.
    ASSERT_TRUE(stick.mountAt(media.file("bob/anders")));
    EXPECT_EQ(volumeOfPath(media.file("bob/anders/Urlaub"))->id, stick.id());
    // The emptied mount folder still exists, so the lookup has a value to compare.
    EXPECT_NE(volumeOfPath(media.file("alice/SVXVOLID"))->id, stick.id());

    const auto all = mountedVolumes();
    // Gives all.end() when nothing is mounted there, so each result is checked before it is
    // dereferenced.
    const auto at = [&](const std::string& mountPoint) {
        return std::find_if(all.begin(), all.end(),
                            [&](const VolumeIdentity& m) { return m.mountPoint == mountPoint; });
    };
    ASSERT_NE(at(media.file("bob/anders")), all.end());
    EXPECT_EQ(at(media.file("bob/anders"))->id, stick.id());
    EXPECT_EQ(at(media.file("bob/anders"))->label, "SVXVOLID");
    ASSERT_NE(at(media.file("twin")), all.end());
    EXPECT_EQ(at(media.file("twin"))->id, twin.id());
    EXPECT_EQ(at(media.file("alice/SVXVOLID")), all.end());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, VolumeIdentityOnMedia,
                         testing::Values(Fs::Ext4, Fs::Vfat, Fs::Btrfs), [](const auto& info) {
                             // Vfat is the fallback: a further file system needs its own branch
                             // here, or two instances would share a name, which GoogleTest
                             // rejects.
                             return std::string(info.param == Fs::Ext4    ? "Ext4"
                                                : info.param == Fs::Btrfs ? "Btrfs"
                                                                          : "Vfat");
                         });

#endif

}  // namespace
}  // namespace sorvinex::platform
