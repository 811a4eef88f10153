/*
 * Checks which folders the program picks for its settings and temporary files, and where it finds
 * its own executable. Tables of environment values are set through scoped variables, so each case
 * sees only its own and the old ones return afterwards. Windows and other systems have separate
 * tables because their fallbacks differ; the last test runs on both and compares the program's
 * path with the file system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/user_folders.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <cctype>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace sorvinex::platform {
namespace {

using Env = std::optional<std::string>;
// Unset is not the same as set to "", and the tables try both.
const Env kUnset = std::nullopt;

#ifndef _WIN32

struct AppDataCase {
    Env appData;
    Env xdgConfigHome;
    Env home;
    std::string expected;
};

class AppDataFolder : public testing::TestWithParam<AppDataCase> {};

// All three variables are set or cleared in each case, so nothing from the environment of the test
// run can decide the result.
TEST_P(AppDataFolder, FollowsTheVariablesInOrder) {
    const auto& c = GetParam();
    test::EnvVar appData("APPDATA", c.appData);
    test::EnvVar xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    test::EnvVar home("HOME", c.home);
    EXPECT_EQ(appDataFolder(), c.expected);
}

// APPDATA and XDG_CONFIG_HOME are taken as they are, less trailing slashes, while HOME gets
// "/.config" added. A HOME of "/" must give "/.config" and not "//.config".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataFolder,
    testing::Values(AppDataCase{"/win/app data", "/xdg", "/home/u", "/win/app data"},
                    AppDataCase{"/win/appdata//", kUnset, kUnset, "/win/appdata"},
                    AppDataCase{"", "/xdg/config", "/home/u", "/xdg/config"},
                    AppDataCase{kUnset, "/xdg/config/", "/home/u", "/xdg/config"},
                    AppDataCase{kUnset, "", "/home/u", "/home/u/.config"},
                    // a relative XDG folder is invalid and ignored
                    AppDataCase{kUnset, "relative/config", "/home/u", "/home/u/.config"},
                    AppDataCase{kUnset, kUnset, "/home/u/", "/home/u/.config"},
                    AppDataCase{kUnset, kUnset, "/", "/.config"}));

TEST(AppDataFolderFallback, UsesTheAccountsHomeWithoutHome) {
    const passwd* pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || *pw->pw_dir == '\0')
        GTEST_SKIP() << "this account has no home folder in the user database";
    // Copied at once, because getpwuid returns storage that a later call may overwrite, and
    // appDataFolder may look up the account too.
    std::string home = pw->pw_dir;
    // Stops at one character so that a home of "/" is not cut down to nothing.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();

    test::EnvVar appData("APPDATA", kUnset);
    test::EnvVar xdg("XDG_CONFIG_HOME", kUnset);
    test::EnvVar homeVar("HOME", kUnset);
    // For the root folder the slash is dropped before joining, which gives "/.config".
    EXPECT_EQ(appDataFolder(), (home == "/" ? "" : home) + "/.config");
}

struct TempCase {
    Env temp;
    Env tmpdir;
    std::string expected;
};

class TempFolder : public testing::TestWithParam<TempCase> {};

TEST_P(TempFolder, FollowsTheVariablesInOrder) {
    const auto& c = GetParam();
    test::EnvVar temp("TEMP", c.temp);
    test::EnvVar tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(tempFolder(), c.expected);
}

// An empty TEMP falls through to TMPDIR just as an unset one does, and /tmp is left when neither
// holds a value.
INSTANTIATE_TEST_SUITE_P(Cases, TempFolder,
                         testing::Values(TempCase{"/t/temp", "/t/tmpdir", "/t/temp"},
                                         TempCase{"/t/temp/", kUnset, "/t/temp"},
                                         TempCase{"", "/t/tmpdir", "/t/tmpdir"},
                                         TempCase{kUnset, "/t/tmpdir/", "/t/tmpdir"},
                                         TempCase{kUnset, kUnset, "/tmp"},
                                         TempCase{"", "", "/tmp"}));

#else

struct WinFolderCase {
    Env appData;
    Env temp;
    Env tmp;  // the system's own fallback for TEMP
    std::string expectedAppData;
    std::string expectedTemp;
};

class UserFoldersWin32 : public testing::TestWithParam<WinFolderCase> {};

TEST_P(UserFoldersWin32, TakeTheVariablesWithoutTrailingSeparators) {
    const auto& c = GetParam();
    test::EnvVar appData("APPDATA", c.appData);
    test::EnvVar temp("TEMP", c.temp);
    test::EnvVar tmp("TMP", c.tmp);
    EXPECT_EQ(appDataFolder(), c.expectedAppData);
    EXPECT_EQ(tempFolder(), c.expectedTemp);
}

// The last row leaves APPDATA unset and expects an empty string, so there is no fallback for it
// here, while the temporary folder comes from TMP.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserFoldersWin32,
    testing::Values(WinFolderCase{"C:\\Users\\u\\AppData\\Roaming\\", "C:\\Temp\\", "C:\\Tmp",
                                  "C:\\Users\\u\\AppData\\Roaming", "C:\\Temp"},
                    WinFolderCase{"D:\\Daten/", "\\\\server\\temp", kUnset, "D:\\Daten",
                                  "\\\\server\\temp"},
                    WinFolderCase{kUnset, kUnset, "C:\\Tmp\\", "", "C:\\Tmp"}));

// Sets a variable from UTF-16, as the system does for a user named with non-ASCII letters.
class WideEnvVar {
public:
    // A variable holds at most 32767 characters, so the buffer has room for the longest one and
    // its terminator. On success n leaves out the terminator.
    WideEnvVar(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buf[32768];
        const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
        if (n > 0 && n < 32768)
            old_ = std::wstring(buf, n);
        SetEnvironmentVariableW(name, value);
    }
    // A null value deletes the variable, which is right when there was none to save.
    ~WideEnvVar() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    WideEnvVar(const WideEnvVar&) = delete;
    WideEnvVar& operator=(const WideEnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the literals used here do.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(UserFoldersWin32Text, AreUtf8) {
    WideEnvVar appData(L"APPDATA", L"C:\\Users\\J\u00fcrgen\\AppData\\Roaming");
    WideEnvVar temp(L"TEMP", L"C:\\Users\\J\u00fcrgen\\\u4e34\u65f6\\");
    // The same letters in UTF-8: U+00FC becomes c3 bc, and the two Chinese characters take three
    // bytes each.
    EXPECT_EQ(appDataFolder(), "C:\\Users\\J\xc3\xbcrgen\\AppData\\Roaming");
    EXPECT_EQ(tempFolder(), "C:\\Users\\J\xc3\xbcrgen\\\xe4\xb8\xb4\xe6\x97\xb6");
}

TEST(ProgramFileWin32, IsAFullDrivePathOfTheExe) {
    const std::string file = programFile();
    // Ends the test here if the path is too short for the index and the substr that follow.
    ASSERT_GE(file.size(), 3u);
    // The cast is needed because isalpha is undefined for negative values, which a plain char can
    // hold.
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(file[0]))) << file;
    EXPECT_EQ(file.substr(1, 2), ":\\") << file;
    EXPECT_TRUE(file.ends_with(".exe")) << file;
    // Also shows that the folder comes without a trailing separator.
    EXPECT_EQ(programFolder() + "\\platform_tests.exe", file);
}

#endif

// The expected names are those of the test executable, so renaming it means changing them here and
// in the Windows test above.
TEST(ProgramFile, IsThisTestProgram) {
    const std::filesystem::path file = test::utf8Path(programFile());
#ifdef _WIN32
    EXPECT_EQ(file.filename(), "platform_tests.exe");
#else
    EXPECT_EQ(file.filename(), "platform_tests");
#endif
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_TRUE(file.is_absolute()) << file;
    EXPECT_EQ(test::utf8Path(programFolder()), file.parent_path());
    EXPECT_TRUE(std::filesystem::is_directory(test::utf8Path(programFolder())));
}

}  // namespace
}  // namespace sorvinex::platform
