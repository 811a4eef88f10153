#include "platform/shell_integration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/env_var.h"
#include "support/temp_dir.h"

#ifndef _WIN32

namespace sorvinex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Asks the shell, whose "command -v" ends with 0 when it finds the name. The name goes into the
// command unquoted, so pass a plain word.
bool toolExists(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program path of a portable copy with every character the Exec rules care about.
const std::string kOddPath = "/opt/Mein \"Ordner\" $HOME Übersicht/sorvinex";

// These paths are relative to the data folder, so the same constant serves for reading, writing
// and looking up a file in the test's home.
const char* const kFolderEntry = "applications/sorvinex-einlesen.desktop";
const char* const kBackupEntry = "applications/sorvinex-sicherung.desktop";
const char* const kMimeFile = "mime/packages/sorvinex-sicherung.xml";
const char* const kServiceMenu = "kio/servicemenus/sorvinex-einlesen.desktop";
// The line end belongs to the marker: a search for it doesn't match a line that goes on after
// "true".
const char* const kMarker = "X-Sorvinex-Integration=true\n";

// The package's files as the .deb installs them, in a system data folder of their own.
struct Package {
    TempDir dir;
    Package() {
        const std::string source = SORVINEX_SOURCE_DIR;
        // copy_file makes no parent folders and throws when one is missing, so both must exist
        // first.
        fs::create_directories(dir.path() / "applications");
        fs::create_directories(dir.path() / "mime/packages");
        fs::copy_file(source + "/packaging/sorvinex.desktop",
                      dir.path() / "applications/sorvinex.desktop");
        fs::copy_file(source + "/packaging/sorvinex-mime.xml",
                      dir.path() / "mime/packages/sorvinex.xml");
    }
};

const std::string kFileManager =
    "[Desktop Entry]\nType=Application\nName=Dateien\nExec=true %U\nMimeType=inode/directory;\n";

// Our per-user folders, and system folders that hold no package unless given, with a file
// manager that opens folders unless told otherwise.
struct Desktop {
    explicit Desktop(bool fileManager = true) {
        if (fileManager) {
            system.write("applications/dateien.desktop", kFileManager);
            system.write("applications/mimeinfo.cache",
                         "[MIME Cache]\ninode/directory=dateien.desktop;\n");
        }
    }
    TempDir home;
    TempDir system;
    TempDir config;
    TempDir systemConfig;
    std::vector<std::string> desktops;
    IntegrationTarget target() const {
        IntegrationTarget t;
        t.dataHome = home.str();
        t.dataDirs = {system.str()};
        t.configHome = config.str();
        t.configDirs = {systemConfig.str()};
        t.desktops = desktops;
        return t;
    }
    IntegrationTarget withPackage(const Package& p) const {
        IntegrationTarget t = target();
        t.dataDirs.push_back(p.dir.str());
        return t;
    }
    bool has(const char* file) const { return fs::exists(fs::symlink_status(home.path() / file)); }
};

TEST(ShellIntegration, WritesFilesOfItsOwnNamesWithTheProgramQuotedForTheExecLine) {
    Desktop d;
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), kOddPath, error)) << error;

    const std::string exec =
        "Exec=\"/opt/Mein \\\\\"Ordner\\\\\" \\\\$HOME Übersicht/sorvinex\" %f\n";
    const std::string tryExec = "TryExec=/opt/Mein \"Ordner\" $HOME Übersicht/sorvinex\n";
    // The package's entry is never hidden by a file of the same name.
    EXPECT_FALSE(d.has("applications/sorvinex.desktop"));
    const struct {
        const char* file;
        const char* mimeType;
    } entries[] = {{kFolderEntry, "MimeType=inode/directory;\n"},
                   {kBackupEntry, "MimeType=application/x-sorvinex-backup;\n"},
                   {kServiceMenu, "MimeType=inode/directory;\n"}};
    for (const auto& e : entries) {
        const std::string text = d.home.read(e.file);
        EXPECT_TRUE(contains(text, exec)) << e.file << "\n" << text;
        EXPECT_TRUE(contains(text, tryExec)) << e.file;
        EXPECT_TRUE(contains(text, e.mimeType)) << e.file;
        // Entries that only serve "open with" and the context menu stay out of the menu.
        EXPECT_TRUE(contains(text, "NoDisplay=true\n")) << e.file;
        EXPECT_TRUE(contains(text, kMarker)) << e.file;
        if (toolExists("desktop-file-validate")) {
            const std::string cmd = "desktop-file-validate '" + d.home.file(e.file) + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << e.file;
        }
    }
    EXPECT_TRUE(contains(d.home.read(kFolderEntry), "Name=Mit Sorvinex einlesen\n"));
    const std::string menu = d.home.read(kServiceMenu);
    EXPECT_TRUE(contains(menu, "[Desktop Action einlesen]\nName=Mit Sorvinex einlesen\n"));
    EXPECT_TRUE((fs::status(d.home.path() / kServiceMenu).permissions() & fs::perms::owner_exec) !=
                fs::perms::none);

    // The type as the package defines it, with our marker.
    std::string mime = d.home.read(kMimeFile);
    const std::string markerLine = "<!-- X-Sorvinex-Integration=true -->\n";
    ASSERT_TRUE(contains(mime, markerLine));
    mime.erase(mime.find(markerLine), markerLine.size());
    std::ifstream package(std::string(SORVINEX_SOURCE_DIR) + "/packaging/sorvinex-mime.xml");
    EXPECT_EQ(mime, std::string(std::istreambuf_iterator<char>(package), {}));
}

// With the package installed, the per-user part adds only the folder entries; what it wrote
// before the package came goes, and the package's own files stay as they are.
TEST(ShellIntegration, WithThePackageOnlyWhatItLacksIsWritten) {
    Desktop d;
    Package package;
    const std::string packageEntry = package.dir.read("applications/sorvinex.desktop");
    std::string error;
    // The first run sees no package and writes the full set, so the next one has something to take
    // back.
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/lib/sorvinex/sorvinex", error));
    ASSERT_TRUE(d.has(kBackupEntry) && d.has(kMimeFile));

    ASSERT_TRUE(addExplorerIntegration(d.withPackage(package), "/usr/lib/sorvinex/sorvinex", error))
        << error;
    EXPECT_TRUE(d.has(kFolderEntry));
    EXPECT_TRUE(d.has(kServiceMenu));
    EXPECT_FALSE(d.has(kBackupEntry));
    EXPECT_FALSE(d.has(kMimeFile));
    EXPECT_FALSE(d.has("applications/sorvinex.desktop"));
    EXPECT_EQ(package.dir.read("applications/sorvinex.desktop"), packageEntry);

    // A package entry that does not open backup files leaves that to ours.
    package.dir.write("applications/sorvinex.desktop",
                      "[Desktop Entry]\nType=Application\nName=Sorvinex\nExec=sorvinex\n"
                      "[Desktop Action x]\nMimeType=application/x-sorvinex-backup;\n");
    // The type now stands in an action group and not under [Desktop Entry]. A search of the whole
    // text would still find it and leave out our entry, so the groups have to be told apart.
    ASSERT_TRUE(
        addExplorerIntegration(d.withPackage(package), "/usr/lib/sorvinex/sorvinex", error));
    EXPECT_TRUE(d.has(kBackupEntry));
    // The package still defines the type itself, so only the entry comes back. The two files are
    // decided on separately.
    EXPECT_FALSE(d.has(kMimeFile));
}

// A file under one of our names that lacks our marker is the user's (a menu editor hides an
// entry that way): it is neither replaced nor deleted, and neither is the user's own copy of
// the package's entry.
TEST(ShellIntegration, FilesWithoutOurMarkerAreNeverReplacedOrDeleted) {
    Desktop d;
    const std::string hidden =
        "[Desktop Entry]\nType=Application\nName=Mit Sorvinex einlesen\nExec=x\nHidden=true\n";
    const std::string ownCopy =
        "[Desktop Entry]\nType=Application\nName=Kataloge\nExec=sorvinex %f\nNoDisplay=true\n";
    d.home.write(kFolderEntry, hidden);
    d.home.write("applications/sorvinex.desktop", ownCopy);
    // create_symlink needs the folder to be there already.
    fs::create_directories(d.home.path() / "kio/servicemenus");
    // The link leads nowhere on purpose. Writing through it would create elsewhere.desktop, which
    // the last check rules out.
    fs::create_symlink(d.home.path() / "elsewhere.desktop", d.home.path() / kServiceMenu);

    // The second round starts from what the first removal left, so files spared once must be
    // spared again.
    for (int round = 0; round < 2; ++round) {
        std::string error;
        ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
        EXPECT_EQ(d.home.read(kFolderEntry), hidden);
        EXPECT_TRUE(fs::is_symlink(d.home.path() / kServiceMenu));
        // A name taken by the user doesn't stop the others: the call succeeds and the backup entry
        // is written.
        EXPECT_TRUE(d.has(kBackupEntry));

        std::vector<std::string> failed;
        removeExplorerIntegration(d.target(), [&](const std::string& f) { failed.push_back(f); });
        // Leaving a file without the marker in place is not reported as a failure.
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(d.home.read(kFolderEntry), hidden);
        EXPECT_TRUE(fs::is_symlink(d.home.path() / kServiceMenu));
        EXPECT_EQ(d.home.read("applications/sorvinex.desktop"), ownCopy);
        EXPECT_FALSE(d.has(kBackupEntry));
        EXPECT_FALSE(d.has(kMimeFile));
    }
    EXPECT_FALSE(fs::exists(d.home.path() / "elsewhere.desktop"));
}

// The folder entry joins the folders' "open with" list; the program that opened folders
// before stays their default wherever no list of defaults names one.
TEST(ShellIntegration, TheProgramThatOpensFoldersStaysTheirDefault) {
    const std::string& fileManager = kFileManager;
    const std::string cache = "[MIME Cache]\ninode/directory=weg.desktop;dateien.desktop;\n";
    const std::string defaults = "[Default Applications]\ninode/directory=dateien.desktop;\n";
    const std::string pinned =
        "# X-Sorvinex-Integration=true\n[Default Applications]\n"
        "inode/directory=dateien.desktop;\n";
    const std::string usersList = "[Added Associations]\ntext/plain=editor.desktop;\n";
    const struct {
        const char* name;
        std::function<void(Desktop&)> setUp;
        const char* pin;  // our list of defaults afterwards, nullptr: none
        bool folderEntry = true;
    } cases[] = {
        {"only the cache knows the file manager", [](Desktop&) {}, pinned.c_str()},
        {"the desktop names the default",
         [&](Desktop& d) {
             d.desktops = {"xfce"};
             d.systemConfig.write("xfce-mimeapps.list", defaults);
         },
         nullptr},
        {"another desktop's default counts not",
         [&](Desktop& d) {
             d.desktops = {"gnome"};
             d.systemConfig.write("xfce-mimeapps.list", defaults);
         },
         pinned.c_str()},
        {"the user chose a default", [&](Desktop& d) { d.config.write("mimeapps.list", defaults); },
         nullptr},
        {"the user's own list in the data folder stays his",
         [&](Desktop& d) { d.home.write("applications/mimeapps.list", usersList); },
         usersList.c_str()},
        // Our entry would be the only one for folders, and so what opens them.
        {"no program opens folders",
         [](Desktop& d) { fs::remove(d.system.path() / "applications/dateien.desktop"); }, nullptr,
         false},
    };
    for (const auto& c : cases) {
        Desktop d;
        d.system.write("applications/dateien.desktop", fileManager);
        d.system.write("applications/mimeinfo.cache", cache);
        c.setUp(d);
        std::string error;
        ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
        ASSERT_EQ(d.has(kFolderEntry), c.folderEntry) << c.name;
        const char* list = "applications/mimeapps.list";
        if (c.pin) {
            EXPECT_EQ(d.home.read(list), c.pin) << c.name;
        } else {
            EXPECT_FALSE(d.has(list)) << c.name;
        }
        // A second save keeps it as it is.
        ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
        if (c.pin) {
            EXPECT_EQ(d.home.read(list), c.pin) << c.name;
        }

        removeExplorerIntegration(d.target(), nullptr);
        EXPECT_FALSE(d.has(kFolderEntry)) << c.name;
        if (c.pin == usersList.c_str()) {
            EXPECT_EQ(d.home.read(list), usersList) << c.name;
        } else {
            EXPECT_FALSE(d.has(list)) << c.name;
        }
    }
}

// The folder entry of an earlier save goes once nothing else opens folders any more: it
// would now be what opens them.
TEST(ShellIntegration, TheFolderEntryGoesWithTheLastFileManager) {
    Desktop d;
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
    ASSERT_TRUE(d.has(kFolderEntry));
    fs::remove(d.system.path() / "applications/dateien.desktop");
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
    EXPECT_FALSE(d.has(kFolderEntry));
    EXPECT_TRUE(d.has(kServiceMenu));
    EXPECT_TRUE(d.has(kBackupEntry));
}

TEST(ShellIntegration, TheDesktopKnowsTheBackupTypeAfterwards) {
    if (!toolExists("update-mime-database") || !toolExists("xdg-mime") || !toolExists("mimetype"))
        GTEST_SKIP() << "update-mime-database, xdg-mime or mimetype not installed";
    Desktop d;
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
    // The file is empty, so its content gives no hint and the type can come only from its name.
    d.home.write("x.svbak", "");
    // Without XDG_CURRENT_DESKTOP, xdg-mime uses its generic lookup instead of the tool of the
    // desktop the test happens to run on. XDG_DATA_HOME points that lookup at the folder just
    // filled. The answer goes to a file because std::system returns only the exit status.
    const std::string cmd = "env -u XDG_CURRENT_DESKTOP XDG_DATA_HOME='" + d.home.str() +
                            "' xdg-mime query filetype '" + d.home.file("x.svbak") + "' > '" +
                            d.home.file("type") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(d.home.read("type"), "application/x-sorvinex-backup\n");
}

TEST(ShellIntegration, WritingTwiceChangesNothingAndRemovalTakesExactlyOurFiles) {
    Desktop d;
    d.home.write("applications/other.desktop", "[Desktop Entry]\n");
    d.home.write("mime/packages/other.xml", "<mime-info/>\n");
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error));
    const std::string first = d.home.read(kFolderEntry);
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error));
    EXPECT_EQ(d.home.read(kFolderEntry), first);

    // Counts over both removals. The second finds nothing left to delete, and that must not be
    // reported as a failure either.
    int failures = 0;
    removeExplorerIntegration(d.target(), [&](const std::string&) { ++failures; });
    for (const char* f : {kFolderEntry, kBackupEntry, kMimeFile, kServiceMenu})
        EXPECT_FALSE(d.has(f)) << f;
    EXPECT_EQ(d.home.read("applications/other.desktop"), "[Desktop Entry]\n");
    EXPECT_EQ(d.home.read("mime/packages/other.xml"), "<mime-info/>\n");
    removeExplorerIntegration(d.target(), [&](const std::string&) { ++failures; });
    EXPECT_EQ(failures, 0);
}

// A path an entry cannot carry gives a message that names the reason, and no entry at all.
TEST(ShellIntegration, RefusesAProgramPathADesktopEntryCannotCarry) {
    Desktop d;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/opt/a\nExec=evil/sorvinex", "Zeilenumbruch"},
        {"/opt/a\rb", "Zeilenumbruch"},
        {"relative/sorvinex", "nicht vollständig"},
        {"/opt/100% Kataloge/sorvinex", "Prozentzeichen"},
        {"/opt/%f/sorvinex", "Prozentzeichen"},
        {"/opt/Kataloge\xE4/sorvinex", "UTF-8"},  // Latin-1 "ä"
        {"/opt/\xC3\x28/sorvinex", "UTF-8"},      // a broken sequence
        {"/opt/\xED\xA0\x80/sorvinex", "UTF-8"},  // a surrogate
        {"/opt/\xC0\xAF/sorvinex", "UTF-8"},      // an overlong "/"
        {"/opt/Kataloge/sorvinex\xC3", "UTF-8"},  // cut off at the end
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(addExplorerIntegration(d.target(), c.path, error)) << c.path;
        EXPECT_TRUE(contains(error, c.reason)) << c.path << ": " << error;
    }
    EXPECT_FALSE(fs::exists(d.home.path() / "applications"));
    // What is fine: umlauts and other characters beyond ASCII.
    std::string error;
    EXPECT_TRUE(addExplorerIntegration(d.target(), "/opt/Übersicht €/sorvinex", error)) << error;
}

// Whatever lies beside the entry under the name a writer might use for its temporary is
// never opened or followed, and no temporary is left behind.
TEST(ShellIntegration, EntriesAreWrittenThroughAFreshTemporary) {
    Desktop d;
    TempDir elsewhere;
    const std::string target = elsewhere.write("target", "unberuehrt\n");
    const fs::path planted = d.home.path() / (std::string(kFolderEntry) + ".tmp-sorvinex");
    fs::create_directories(planted.parent_path());
    fs::create_symlink(target, planted);
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), "/usr/bin/sorvinex", error)) << error;
    EXPECT_EQ(elsewhere.read("target"), "unberuehrt\n");
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_TRUE(contains(d.home.read(kFolderEntry), "Exec=\"/usr/bin/sorvinex\" %f\n"));
    for (const auto& e : fs::recursive_directory_iterator(d.home.path())) {
        if (e.path() != planted)
            EXPECT_FALSE(contains(e.path().filename().string(), ".tmp")) << e.path();
    }
}

struct FolderOpenerCase {
    const char* name;
    bool fileManager;
};

class FolderDefault : public ::testing::TestWithParam<FolderOpenerCase> {};

// What the desktop's own tools say opens folders once the integration is on, in private
// desktop folders: never our entry; with a file manager that one, and ours is offered.
TEST_P(FolderDefault, TheDesktopsToolsNeverNameOurEntry) {
    if (!toolExists("xdg-mime") || !toolExists("gio") || !toolExists("update-desktop-database"))
        GTEST_SKIP() << "xdg-mime, gio or update-desktop-database not installed";
    Desktop d(GetParam().fileManager);
    TempDir home;
    // The entry's TryExec must find a program, or the desktop leaves the entry out.
    const std::string program = home.write("sorvinex", "#!/bin/sh\n");
    fs::permissions(program, fs::perms(0755));
    std::string error;
    ASSERT_TRUE(addExplorerIntegration(d.target(), program, error)) << error;
    const auto ask = [&](const std::string& tool) {
        const std::string out = home.file("out");
        const std::string cmd =
            "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u XDG_SESSION_DESKTOP "
            "-u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID HOME='" +
            home.str() + "' XDG_DATA_HOME='" + d.home.str() + "' XDG_DATA_DIRS='" + d.system.str() +
            "' XDG_CONFIG_HOME='" + d.config.str() + "' XDG_CONFIG_DIRS='" + d.systemConfig.str() +
            "' " + tool + " > '" + out + "' 2>&1";
        std::system(cmd.c_str());
        return home.read("out");
    };
    const std::string xdg = ask("xdg-mime query default inode/directory");
    const std::string gio = ask("gio mime inode/directory");
    EXPECT_FALSE(contains(xdg, "sorvinex")) << xdg;
    EXPECT_FALSE(contains(gio, "Default application for “inode/directory”: sorvinex")) << gio;
    EXPECT_FALSE(contains(gio, "Default application for 'inode/directory': sorvinex")) << gio;
    if (GetParam().fileManager) {
        EXPECT_EQ(xdg, "dateien.desktop\n");
        EXPECT_TRUE(contains(gio, "dateien.desktop\n")) << gio;
        EXPECT_TRUE(contains(gio, "\tsorvinex-einlesen.desktop\n")) << gio;
    } else {
        EXPECT_FALSE(contains(gio, "sorvinex")) << gio;
        EXPECT_FALSE(d.has("applications/mimeapps.list"));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FolderDefault,
                         ::testing::Values(FolderOpenerCase{"WithAFileManager", true},
                                           FolderOpenerCase{"WithoutAnyFileManager", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The package's entry is looked for where the desktop looks for it.
TEST(ShellIntegration, TheDefaultTargetFollowsTheXdgFolders) {
    // Fixed for the whole test, since the fallback for the data folder is built from it:
    // /home/anna gives /home/anna/.local/share.
    test::EnvVar home("HOME", "/home/anna");
    const struct {
        // No value means the variable is unset, while "" means set but empty. Both must lead to
        // the defaults, and so must a relative data home. In a list only the unusable parts drop
        // out: "relativ::/usr/share" loses its relative and its empty part and leaves /usr/share.
        std::optional<std::string> dataHome;
        std::optional<std::string> dataDirs;
        std::string home;
        std::vector<std::string> dirs;
    } cases[] = {
        {std::nullopt,
         std::nullopt,
         "/home/anna/.local/share",
         {"/usr/local/share/", "/usr/share/"}},
        {"/data/anna", "/opt/share:/usr/share", "/data/anna", {"/opt/share", "/usr/share"}},
        {"relativ", "", "/home/anna/.local/share", {"/usr/local/share/", "/usr/share/"}},
        {"", "relativ::/usr/share", "/home/anna/.local/share", {"/usr/share"}},
    };
    for (const auto& c : cases) {
        test::EnvVar dataHome("XDG_DATA_HOME", c.dataHome);
        test::EnvVar dataDirs("XDG_DATA_DIRS", c.dataDirs);
        const IntegrationTarget t = defaultIntegrationTarget();
        EXPECT_EQ(t.dataHome, c.home) << c.dataDirs.value_or("(unset)");
        EXPECT_EQ(t.dataDirs, c.dirs) << c.dataDirs.value_or("(unset)");
    }
}

TEST(ShellIntegration, NeedsNoRightsOnLinux) {
    EXPECT_TRUE(isRunningAsAdmin());
    // The false result tells the caller that no elevated copy was started.
    EXPECT_FALSE(startElevated("/usr/bin/true", "--sorvinex-neustart"));
}

}  // namespace
}  // namespace sorvinex::platform

#endif
