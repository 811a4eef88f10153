// A package upgrade replaces the program file by rename while the program runs: the
// running program keeps its installed path and its own version date. The outer test runs a
// copy of this test program that replaces its own file and then checks for updates and
// writes the file-manager integration.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/app/program_info.h"
#include "core/app/update_rules.h"
#include "core/config/options_store.h"
#include "platform/user_folders.h"
#include "support/env_var.h"
#include "support/fake_main_window.h"
#include "support/https_test_server.h"
#include "support/sandbox.h"
#include "ui/app/update_fetch.h"
#include "ui/app/update_window.h"
#include "ui/config/options_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInnerVariable = "SORVINEX_REPLACED_PROGRAM_INNER";

// Noon of a local day, as the file's modification time.
void setFileDay(const std::string& file, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const ::utimbuf times{t, t};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

std::string exeLink() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(ReplacedProgram, KeepsItsPathAndVersionDate) {
    if (std::getenv(kInnerVariable))
        GTEST_SKIP() << "the copy runs only the inner test";
    test::TempDir dir;
    const std::string installed = dir.file("sorvinex");
    fs::copy_file("/proc/self/exe", installed);
    setFileDay(installed, 2024, 3, 5);

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(toQ(kInnerVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(toQ(installed), {QStringLiteral("--gtest_filter=ReplacedProgramInner.*")});
    ASSERT_TRUE(copy.waitForFinished(120000));
    const std::string output = fromQ(QString::fromUtf8(copy.readAll()));
    EXPECT_EQ(copy.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    // The upgrade is what the copy left at the installed path.
    std::ifstream in(installed, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#!/bin/sh\nexit 0\n");
}

class ReplacedProgramInner : public test::SandboxTest {
protected:
    // No package's menu entry where the integration looks for one, but a file manager, so
    // that the folder entry has an "open with" to join.
    test::TempDir systemData;
    const std::string fileManager =
        systemData.write("applications/dateien.desktop",
                         "[Desktop Entry]\nType=Application\nName=Dateien\nExec=true "
                         "%U\nMimeType=inode/directory;\n");
    const std::string fileManagerCache = systemData.write(
        "applications/mimeinfo.cache", "[MIME Cache]\ninode/directory=dateien.desktop;\n");
    test::EnvVar dataDirsVar{"XDG_DATA_DIRS", systemData.str()};
};

TEST_F(ReplacedProgramInner, UpdateCheckAndIntegrationAfterTheUpgrade) {
    if (!std::getenv(kInnerVariable))
        GTEST_SKIP() << "run by ReplacedProgram.KeepsItsPathAndVersionDate";
    // What the program does first thing at start.
    takeProgramIdentity();
    const std::string installed = exeLink();

    // The upgrade: the new version is written beside and renamed over the running file.
    const std::string upgrade = installed + ".dpkg-new";
    std::ofstream(upgrade, std::ios::binary) << "#!/bin/sh\nexit 0\n";
    ::chmod(upgrade.c_str(), 0755);
    setFileDay(upgrade, 2030, 1, 2);
    ASSERT_EQ(std::rename(upgrade.c_str(), installed.c_str()), 0);
    ASSERT_EQ(exeLink(), installed + " (deleted)");

    EXPECT_EQ(platform::programFile(), installed);
    EXPECT_EQ(GetKompilierDatum(), "05.03.2024");

    // The website publishes the running version: nothing is announced.
    test::HttpsTestServer server;
    server.replies["/downloads/version.dat"] = test::httpReply(200, "20240305\r\n");
    UpdateFetchSettings settings;
    settings.baseAddress = server.baseAddress();
    settings.caCertificates = test::testCa();
    settings.timeoutMs = 5000;
    setUpdateFetchSettings(&settings);
    test::FakeMainWindow main;
    main.window.show();
    TfrmUpdate window{main};
    manualUpdateCheck(main, window);
    setUpdateFetchSettings(nullptr);
    EXPECT_EQ(main.modalRuns, 0);
    EXPECT_TRUE(test::oneStartDialog(
        dialogs.calls, "Update-Information",
        "Ihre Version ist aktuell!\r\n\r\nAktuelle Version vom: 05.03.2024", diInfo, dbOK));

    // Installed mode with the integration on: the save writes entries that start the
    // installed program.
    programDir.write("setup.flag", "");
    writeOptions(appData, "RegistryEntry=1\r\n", "Sorvinex/");
    LoadOptions();
    ASSERT_TRUE(OptInstalled);
    TfrmOptions options(nullptr);
    options.show();
    options.bitbtnSaveOptions->click();
    options.close();
    for (const char* entry :
         {"applications/sorvinex-einlesen.desktop", "kio/servicemenus/sorvinex-einlesen.desktop"}) {
        std::ifstream in(dataHome.path() / entry, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find("Exec=\"" + installed + "\" %f\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("(deleted)"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace sorvinex
#endif
