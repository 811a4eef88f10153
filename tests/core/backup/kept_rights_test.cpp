// A file the program writes anew keeps the rights the user gave the old one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/backup/options_rotation.h"
#include "core/config/option_table.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "core/util/fs_path.h"
#include "support/fake_options_host.h"
#include "support/sandbox.h"

namespace sorvinex {
namespace {

// Windows keeps access lists and attributes, which the platform's tests check.
#ifndef _WIN32

namespace fs = std::filesystem;

// Gives files a mode, lets the program write them anew and checks that the mode is still there.
// The fixture prepares options, one catalogue and an options host, which the search history and
// the options are saved from. The first test runs the same steps over four kinds of rewritten
// file, the second covers the numbered copy of options.ini.
class KeptRights : public test::SandboxTest {
protected:
    void SetUp() override {
        // The options file has to exist before LoadOptions reads it, and the second test copies
        // it.
        writeOptions("SaveHistory=1\r\n");
        fs::create_directories(toPath(catalogues));
        programDir.write("catalogues/Urlaub.sorvx", "[D] a.jpg\r\n");
        LoadOptions();
        setOptionsHost(&host);
        host.history = {"Urlaub"};
    }
    // The host is a member of the fixture, so the global pointer to it is cleared before the
    // fixture is destroyed.
    void TearDown() override { setOptionsHost(nullptr); }

    test::FakeOptionsHost host;
};

TEST_F(KeptRights, RewrittenFilesKeepTheirMode) {
    // Made up front because the restore case reads this file, and the backup case needs an earlier
    // one to replace.
    const std::string backup = programDir.file("alle.svbak");
    ASSERT_TRUE(writeCombinedBackup(catalogues, backup).ok);
    const struct {
        const char* name;
        std::string file;
        // An ASSERT inside one of these functions leaves only that function; the loop below goes
        // on with its checks.
        std::function<void()> rewrite;
    } cases[] = {
        {"history", programDir.file("history.ini"), [] { SaveSearchHistory(); }},
        {"options", programDir.file("options.ini"),
         [] {
             AllowOptionsSave = true;
             SaveOptions();
         }},
        {"backup", backup, [&] { ASSERT_TRUE(writeCombinedBackup(catalogues, backup).ok); }},
        {"restored catalogue", programDir.file("catalogues/Urlaub.sorvx"),
         [&] {
             const RestoreReport r = restoreCombinedBackup(backup, catalogues);
             ASSERT_EQ(r.outcome, RestoreReport::Outcome::Completed) << r.problem;
         }},
    };
    // The modes are 0600 and 0642. The second is one a new file would not get by chance: a umask
    // of 022, for example, takes the write right of others away.
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_write}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // history.ini may not exist yet in the first round; there must be an old file whose
            // rights can be kept.
            if (!fs::exists(toPath(c.file)))
                c.rewrite();
            // A backup may keep no right its catalogue lacks.
            fs::permissions(toPath(programDir.file("catalogues/Urlaub.sorvx")), mode);
            fs::permissions(toPath(c.file), mode);
            const auto before = fs::last_write_time(toPath(c.file));
            // Moving the time back an hour shows that the file was really written. A rewrite that
            // did nothing would keep the mode too and pass unnoticed.
            fs::last_write_time(toPath(c.file), before - std::chrono::hours(1));
            c.rewrite();
            EXPECT_NE(fs::last_write_time(toPath(c.file)), before - std::chrono::hours(1));
            EXPECT_EQ(fs::status(toPath(c.file)).permissions(), mode);
        }
    }
}

// The numbered copies of options.ini are new files: they take the rights of options.ini.
TEST_F(KeptRights, CopiesOfTheOptionsTakeTheirModeFromTheOptions) {
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_write}) {
        fs::permissions(toPath(programDir.file("options.ini")), mode);
        // In the second round options.bak1 already exists with 0600. It must now have 0642, so
        // neither the mode of the previous copy nor a default may win.
        ASSERT_EQ(BackupOptionsINI(), OptionsBackupResult::Copied);
        EXPECT_EQ(fs::status(toPath(programDir.file("options.bak1"))).permissions(), mode);
    }
}

#endif

}  // namespace
}  // namespace sorvinex
