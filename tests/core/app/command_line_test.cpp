/*
 * Pins how the program reads its start arguments: the debug switch, a backup file to restore, the
 * folder to open, a damaged drive root and the restart argument. Most of these rules work on the
 * text alone, but the start folder also depends on what exists on disk, so that test builds a real
 * tree in a temporary folder. Path syntax differs by platform, so the affected expectations branch
 * on _WIN32.
 */
#include "core/app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/user_folders.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

struct DebugCase {
    std::vector<std::string> args;
    bool debug;
};

TEST(CommandLine, DebugModeOnlyAsFirstArgumentInAnyCase) {
    // The whole argument must match: "-debugmodex" begins with the switch and still does not
    // count.
    const DebugCase cases[] = {{{}, false},
                               {{"-debugmode"}, true},
                               {{"-DebugMode"}, true},
                               {{"-DEBUGMODE", "x"}, true},
                               {{"x", "-debugmode"}, false},
                               {{"-debugmodex"}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isDebugModeArgument(c.args), c.debug) << c.args.size();
    // Only the first argument is used, in lower case. An empty list gives an empty text instead of
    // failing.
    EXPECT_EQ(commandLineParameter({"E:\\Urlaub\\Bild.JPG", "second"}), "e:\\urlaub\\bild.jpg");
    EXPECT_EQ(commandLineParameter({}), "");
}

TEST(CommandLine, BackupArgumentAndPrompt) {
    EXPECT_TRUE(isBackupFileArgument("/home/u/Sicherung.SVBAK"));
    EXPECT_TRUE(isBackupFileArgument("a.svbak"));
    // The ending decides, dot included: another extension after it, or the bare word without a
    // dot, is no backup.
    EXPECT_FALSE(isBackupFileArgument("a.svbak.txt"));
    EXPECT_FALSE(isBackupFileArgument("svbak"));
    EXPECT_EQ(restorePromptText("/home/u/Sorvinex-Backup - 2026-01-02_10-00.svbak"),
              "Möchten Sie die Sicherung aus der Datei\r\n\r\n"
              "\"Sorvinex-Backup - 2026-01-02_10-00.svbak\"\r\n\r\nwiederherstellen?");
}

// On Linux a backslash and a colon are ordinary characters of a file name, so the whole argument
// is shown there.
TEST(CommandLine, PromptNamesTheFileWithThePlatformsSeparators) {
    const struct {
        const char* arg;
        const char* shown;
    } cases[] = {
#ifdef _WIN32
        {"E:\\Sicherung\\a.svbak", "a.svbak"},
        {"\\\\server\\share\\a.svbak", "a.svbak"},
        {"E:a.svbak", "a.svbak"},  // relative to the current folder of drive E:
#else
        {"E:\\Sicherung\\a.svbak", "E:\\Sicherung\\a.svbak"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(restorePromptText(c.arg), "Möchten Sie die Sicherung aus der Datei\r\n\r\n\"" +
                                                std::string(c.shown) +
                                                "\"\r\n\r\nwiederherstellen?")
            << c.arg;
}

TEST(CommandLine, StartFolderRules) {
    const std::string sep(1, platform::kPathDelim);
    TempDir dir;
    dir.write("Urlaub/Tag1/Strand.jpg", "x");
    const std::string urlaub = dir.file("Urlaub");
    EXPECT_EQ(startFolderFor(urlaub), urlaub);
    // One trailing separator is dropped, and "/" is accepted on Windows as well.
    EXPECT_EQ(startFolderFor(urlaub + sep), urlaub);
    EXPECT_EQ(startFolderFor(urlaub + "/"), urlaub);
    // Parent steps are resolved and the rest comes back with the platform's own separator.
    EXPECT_EQ(startFolderFor(urlaub + "/Tag1/../Tag1"), urlaub + sep + "Tag1");
    // A file stands for the folder that holds it.
    EXPECT_EQ(startFolderFor(dir.file("Urlaub/Tag1/Strand.jpg")), urlaub + sep + "Tag1");
    EXPECT_EQ(startFolderFor(dir.file("fehlt")), std::nullopt);
    EXPECT_EQ(startFolderFor(""), std::nullopt);
#ifdef _WIN32
    // A drive root keeps only its letter and colon.
    const std::string drive = dir.str().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    EXPECT_EQ(startFolderFor(drive + "\\"), drive);
    EXPECT_EQ(startFolderFor(drive + "/"), drive);
#else
    // The root must survive the removal of trailing separators, which would otherwise leave an
    // empty path.
    EXPECT_EQ(startFolderFor("/"), "/");
#endif

    // The current folder belongs to the whole process, so it has to be put back. The check in
    // between is an EXPECT because an ASSERT would return early and leave later tests in the
    // temporary folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(startFolderFor("Urlaub"), urlaub);
#ifdef _WIN32
    // "E:" alone names the folder the drive is at; the argument means its root.
    EXPECT_EQ(startFolderFor(drive), drive);
#endif
    // Must come before dir is destroyed: Windows does not remove a folder that is a process's
    // current one.
    std::filesystem::current_path(cwd);
}

TEST(CommandLine, QuotedDriveRootFromTheFileManagerIsReadAsTheRoot) {
    // In a quoted "E:\" the backslash escapes the closing quote, so the argument arrives as the
    // letter, the colon and a quote.
    EXPECT_EQ(repairedDriveArgument("E:\""), "E:\\");
    EXPECT_EQ(repairedDriveArgument("e:\""), "e:\\");
    // Nothing but that exact form is changed: a longer path, a digit as drive or a missing quote
    // stays as it is.
    for (const std::string same : {"E:\\", "E:", "E:\\Urlaub\"", "1:\"", "/media/usb", ""})
        EXPECT_EQ(repairedDriveArgument(same), same);
}

// The restart's own argument goes before the program reads its first argument; anywhere
// else, or written otherwise, it is an ordinary argument.
TEST(CommandLine, TheRestartArgumentIsTakenOnlyAsTheFirstArgument) {
    const struct {
        std::vector<std::string> args;
        bool taken;
        std::vector<std::string> left;
    } cases[] = {
        {{"--sorvinex-neustart"}, true, {}},
        {{"--sorvinex-neustart", "/media/usb"}, true, {"/media/usb"}},
        {{"/media/usb", "--sorvinex-neustart"}, false, {"/media/usb", "--sorvinex-neustart"}},
        {{"--SORVINEX-NEUSTART"}, false, {"--SORVINEX-NEUSTART"}},
        {{}, false, {}},
    };
    for (const auto& c : cases) {
        // The call removes the argument from the list it is given, so each case works on a copy.
        std::vector<std::string> args = c.args;
        EXPECT_EQ(takeElevatedRestartArgument(args), c.taken) << testing::PrintToString(c.args);
        EXPECT_EQ(args, c.left) << testing::PrintToString(c.args);
    }
}

TEST(CommandLine, UmlautsInTheProgramPath) {
    EXPECT_TRUE(CheckPathForUmlauts("C:\\Programme\\Größe\\Sorvinex.exe"));
    EXPECT_TRUE(CheckPathForUmlauts("C:\\Ä"));
    // An accented letter such as é is not an umlaut.
    EXPECT_FALSE(CheckPathForUmlauts("C:\\Café\\Sorvinex.exe"));
    EXPECT_FALSE(CheckPathForUmlauts(""));
}

}  // namespace
}  // namespace sorvinex
