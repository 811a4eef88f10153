// Win32 services checked against the system they run on (Windows, or Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/drives.h"

namespace sorvinex::platform {
namespace {

TEST(DriveExistsWin32, AgreesWithTheSystemsDriveList) {
    EXPECT_TRUE(driveExists('C'));
    const DWORD present = GetLogicalDrives();
    ASSERT_NE(present, 0u);
    bool sawMissing = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const bool listed = (present & (1u << (letter - 'A'))) != 0;
        sawMissing = sawMissing || !listed;
        EXPECT_EQ(driveExists(letter), listed) << letter;
        EXPECT_EQ(driveExists(static_cast<char>(letter - 'A' + 'a')), listed) << letter;
    }
    EXPECT_TRUE(sawMissing);
}

TEST(VolumeLabelWin32, ReadsTheLabelOfTheDriveHoldingAPath) {
    // Whatever the system drive is called; reading it must work and not depend on the form.
    const std::string system = volumeLabel("C:\\");
    for (const char* path : {"C:", "c:/", "C:\\Windows\\System32"})
        EXPECT_EQ(volumeLabel(path), system) << path;

    const DWORD present = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0) {
            EXPECT_EQ(volumeLabel(std::string(1, letter) + ":\\"), "") << letter;
            break;
        }
    }
    for (const char* path : {"", "\\\\", "\\\\server", "\\\\server\\"})
        EXPECT_EQ(volumeLabel(path), "") << path;
}

}  // namespace
}  // namespace sorvinex::platform
