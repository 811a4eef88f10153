#include "platform/shell_integration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

#ifndef _WIN32

namespace sorvinex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool toolExists(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The program path of a portable copy with every character the Exec rules care about.
const std::string kOddPath = "/opt/Mein \"Ordner\" $HOME 100% Übersicht/sorvinex";

TEST(ShellIntegration, WritesTheThreeFilesWithTheProgramQuotedForTheExecLine) {
    TempDir home;
    std::string error;
    ASSERT_TRUE(addExplorerIntegration({home.str()}, kOddPath, error)) << error;

    const std::string exec =
        "Exec=\"/opt/Mein \\\\\"Ordner\\\\\" \\\\$HOME 100%% Übersicht/sorvinex\" %f\n";
    const std::string desktop = readFile(home.path() / "applications/sorvinex.desktop");
    EXPECT_NE(desktop.find(exec), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("MimeType=application/x-sorvinex-backup;\n"), std::string::npos);
    EXPECT_EQ(desktop.find("inode/directory"), std::string::npos);

    const fs::path menu = home.path() / "kio/servicemenus/sorvinex-einlesen.desktop";
    const std::string service = readFile(menu);
    EXPECT_NE(service.find("MimeType=inode/directory;\n"), std::string::npos);
    EXPECT_NE(service.find("Name=Mit Sorvinex einlesen\n"), std::string::npos);
    EXPECT_NE(service.find(exec), std::string::npos);
    EXPECT_TRUE((fs::status(menu).permissions() & fs::perms::owner_exec) != fs::perms::none);

    // The package installs the same type definition.
    EXPECT_EQ(readFile(home.path() / "mime/packages/sorvinex.xml"),
              readFile(fs::path(SORVINEX_SOURCE_DIR) / "packaging/sorvinex-mime.xml"));

    if (toolExists("desktop-file-validate")) {
        const std::string cmd = "desktop-file-validate '" +
                                (home.path() / "applications/sorvinex.desktop").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

TEST(ShellIntegration, TheDesktopKnowsTheBackupTypeAfterwards) {
    if (!toolExists("update-mime-database") || !toolExists("xdg-mime") || !toolExists("mimetype"))
        GTEST_SKIP() << "update-mime-database, xdg-mime or mimetype not installed";
    TempDir home;
    std::string error;
    ASSERT_TRUE(addExplorerIntegration({home.str()}, "/usr/bin/sorvinex", error)) << error;
    home.write("x.svbak", "");
    const std::string cmd = "env -u XDG_CURRENT_DESKTOP XDG_DATA_HOME='" + home.str() +
                            "' xdg-mime query filetype '" + home.file("x.svbak") + "' > '" +
                            home.file("type") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(home.read("type"), "application/x-sorvinex-backup\n");
}

TEST(ShellIntegration, WritingTwiceChangesNothingAndRemovalTakesExactlyOurFiles) {
    TempDir home;
    home.write("applications/other.desktop", "[Desktop Entry]\n");
    home.write("mime/packages/other.xml", "<mime-info/>\n");
    std::string error;
    ASSERT_TRUE(addExplorerIntegration({home.str()}, "/usr/bin/sorvinex", error));
    const std::string first = home.read("applications/sorvinex.desktop");
    ASSERT_TRUE(addExplorerIntegration({home.str()}, "/usr/bin/sorvinex", error));
    EXPECT_EQ(home.read("applications/sorvinex.desktop"), first);

    int failures = 0;
    removeExplorerIntegration({home.str()}, [&](const std::string&) { ++failures; });
    EXPECT_FALSE(fs::exists(home.path() / "applications/sorvinex.desktop"));
    EXPECT_FALSE(fs::exists(home.path() / "mime/packages/sorvinex.xml"));
    EXPECT_FALSE(fs::exists(home.path() / "kio/servicemenus/sorvinex-einlesen.desktop"));
    EXPECT_EQ(home.read("applications/other.desktop"), "[Desktop Entry]\n");
    EXPECT_EQ(home.read("mime/packages/other.xml"), "<mime-info/>\n");
    removeExplorerIntegration({home.str()}, [&](const std::string&) { ++failures; });
    EXPECT_EQ(failures, 0);
}

TEST(ShellIntegration, RefusesAProgramPathThatCouldAddLines) {
    TempDir home;
    for (const std::string path :
         {"/opt/a\nExec=evil/sorvinex", "/opt/a\rb", "relative/sorvinex"}) {
        std::string error;
        EXPECT_FALSE(addExplorerIntegration({home.str()}, path, error)) << path;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(fs::exists(home.path() / "applications"));
}

TEST(ShellIntegration, NeedsNoRightsOnLinux) {
    EXPECT_TRUE(isRunningAsAdmin());
    EXPECT_FALSE(startElevated("/usr/bin/true", "--sorvinex-neustart"));
}

}  // namespace
}  // namespace sorvinex::platform

#endif
