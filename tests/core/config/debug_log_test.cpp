#include "core/config/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/util/fs_path.h"
#include "support/sandbox.h"

namespace sorvinex {
namespace {

using test::TempDir;

class DebugLogTest : public test::SandboxTest {
protected:
    std::string logText() const {
        std::ifstream in(toPath(logPath()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DebugLogTest, WritesStartLineAndTimedEntries) {
    DebugLog("dropped before the log is open");
    setDebugMode(true);
    InitLog();
    ASSERT_TRUE(logActive());
    const std::string name = std::filesystem::path(logPath()).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Sorvinex_\d{8}\.log)"))) << name;
    EXPECT_EQ(std::filesystem::path(logPath()).parent_path(), appData.path() / "Sorvinex");

    DebugLog("Aktiv: SL_Options / LoadOptions\r\nzweite Zeile");
    DebugLog("eins");
    const std::regex expected(
        R"(--- Programmstart: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ---\r\n)"
        R"(\d\d:\d\d:\d\d - Aktiv: SL_Options / LoadOptions\r\nzweite Zeile\r\n)"
        R"(\d\d:\d\d:\d\d - eins\r\n)");
    EXPECT_TRUE(std::regex_match(logText(), expected)) << logText();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(appData.path() / "Sorvinex" / "test.tmp"));
}

TEST_F(DebugLogTest, SecondStartOfTheDayAppends) {
    setDebugMode(true);
    InitLog();
    DebugLog("erster Lauf");
    resetLog();
    setDebugMode(true);
    InitLog();
    const std::string text = logText();
    size_t starts = 0;
    for (size_t p = text.find("--- Programmstart: "); p != std::string::npos;
         p = text.find("--- Programmstart: ", p + 1))
        ++starts;
    EXPECT_EQ(starts, 2u);
    EXPECT_NE(text.find(" - erster Lauf\r\n"), std::string::npos);
}

TEST_F(DebugLogTest, SilentWithoutDebugMode) {
    InitLog();  // opened, but the switch is off
    DebugLog("nicht geschrieben");
    EXPECT_EQ(logText().find("nicht geschrieben"), std::string::npos);
}

TEST_F(DebugLogTest, UnwritableFolderReportsAndStaysOff) {
    TempDir blocked;
    blocked.write("file", "x");
    test::EnvVar bad("APPDATA", blocked.file("file"));
    setDebugMode(true);
    InitLog();
    EXPECT_FALSE(logActive());
    ASSERT_TRUE(test::oneStartDialog(
        dialogs.calls, "Fehler!",
        "Die Logdatei kann aufgrund fehlender Schreibrechte\r\nnicht erstellt werden!", diError,
        dbOK));
    DebugLog("nowhere");  // must not crash
}

}  // namespace
}  // namespace sorvinex
