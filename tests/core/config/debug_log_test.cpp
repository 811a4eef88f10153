/*
 * Checks the daily log file: InitLog opens it and writes a start line, and DebugLog adds entries
 * with the time in front, provided the log is open and debug mode is on. Clock, switch and open
 * log are shared state set through free functions, so the order of these calls matters in each
 * test.
 */
#include "core/config/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/fs_path.h"
#include "support/sandbox.h"

namespace sorvinex {
namespace {

using test::TempDir;

class DebugLogTest : public test::SandboxTest {
protected:
    // Reads the file while the log is still active, so an entry has to be on disk when DebugLog
    // returns. Binary mode keeps "\r\n" comparable on every platform.
    std::string logText() const {
        std::ifstream in(toPath(logPath()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Day and month differ, and so do hours, minutes and seconds: a swap shows.
platform::LocalTime fixedClock() {
    // The single digits also show the padding: 9, 8, 7 has to appear as 09:08:07.
    return platform::LocalTime{2026, 3, 4, 9, 8, 7};
}

TEST_F(DebugLogTest, WritesStartLineAndTimedEntries) {
    DebugLog("dropped before the log is open");
    setLogClock(fixedClock);
    setDebugMode(true);
    InitLog();
    ASSERT_TRUE(logActive());
    EXPECT_EQ(std::filesystem::path(logPath()),
              appData.path() / "Sorvinex" / "Sorvinex_20260304.log");

    // A break inside an entry is kept as it is; only the first line gets a time.
    DebugLog("Aktiv: SL_Options / LoadOptions\r\nzweite Zeile");
    DebugLog("eins");
    EXPECT_EQ(logText(),
              "--- Programmstart: 2026-03-04 09:08:07 ---\r\n"
              "09:08:07 - Aktiv: SL_Options / LoadOptions\r\nzweite Zeile\r\n"
              "09:08:07 - eins\r\n");
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(appData.path() / "Sorvinex" / "test.tmp"));
}

TEST_F(DebugLogTest, SecondStartOfTheDayAppends) {
    setDebugMode(true);
    InitLog();
    DebugLog("erster Lauf");
    // Ends the first run, so the next InitLog has to open the existing file again without emptying
    // it.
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
    // The application data path now names a regular file, so no folder can be created below it.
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
