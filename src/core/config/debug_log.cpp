/*
 * Keeps the diagnostic log in file-wide state: one open file, its path, and flags for debug mode
 * and for an open log. InitLog must succeed before DebugLog writes, and debug mode must be on as
 * well. Writing, reopening and closing the file happen under one mutex, which InitLog creates on
 * first use and resetLog keeps.
 */
#include "core/config/debug_log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/local_time.h"
#include "platform/user_folders.h"

#ifdef _WIN32
#include <cwchar>
#endif

namespace sorvinex {

namespace {

std::atomic<bool> DebugModeOn{false};
std::atomic<bool> LogAktiv{false};
std::string LogPfad;
std::FILE* LogDatei = nullptr;
std::unique_ptr<std::mutex> LogLock;
std::atomic<platform::LocalTime (*)()> LogClock{nullptr};

platform::LocalTime logNow() {
    const auto now = LogClock.load();
    return now ? now() : platform::localNow();
}

std::FILE* openForAppend(const std::string& path) {
#ifdef _WIN32
    // Append mode lets a second start on the same day continue the file; binary mode keeps Windows
    // from turning "\r\n" into "\r\r\n".
    return _wfopen(toPath(path).c_str(), L"ab");
#else
    return std::fopen(path.c_str(), "ab");
#endif
}

// The caller holds LogLock and has checked that LogDatei is open. Flushing after each line leaves
// nothing in the program's own buffer if it ends abruptly.
void writeLine(const std::string& line) {
    const std::string out = line + "\r\n";
    std::fwrite(out.data(), 1, out.size(), LogDatei);
    std::fflush(LogDatei);
}

}  // namespace

void setDebugMode(bool on) {
    DebugModeOn = on;
}
bool debugMode() {
    return DebugModeOn;
}
bool logActive() {
    return LogAktiv;
}
std::string logPath() {
    return LogPfad;
}

void InitLog() {
    const std::string folder =
        withTrailingDelimiter(joinPath(platform::appDataFolder(), kProgramName));
    std::error_code ec;
    // The error is not looked at: a folder that could not be made shows up below, when no file can
    // be opened.
    std::filesystem::create_directories(toPath(folder), ec);
    const platform::LocalTime now = logNow();
    const std::string path = folder + "Sorvinex_" + formatDateTime(now, "yyyymmdd") + ".log";

    std::FILE* f = nullptr;
    if (HatSchreibrechte(folder))
        f = openForAppend(path);
    if (!f) {
        dialogs().startDialog(
            "Fehler!",
            "Die Logdatei kann aufgrund fehlender Schreibrechte\r\nnicht erstellt werden!", diError,
            dbOK);
        // A log opened by an earlier call stays in use.
        return;
    }
    if (!LogLock)
        LogLock = std::make_unique<std::mutex>();
    std::lock_guard<std::mutex> guard(*LogLock);
    if (LogDatei)
        std::fclose(LogDatei);
    LogDatei = f;
    LogPfad = path;
    LogAktiv = true;
    // Written directly because the lock is held already and DebugLog would try to take it again.
    writeLine("--- Programmstart: " + formatDateTime(now, "yyyy-mm-dd hh:nn:ss") + " ---");
}

void DebugLog(const std::string& msg) {
    // LogAktiv becomes true only after the mutex exists, so this check also protects the use of
    // LogLock below.
    if (!DebugModeOn || !LogAktiv)
        return;
    std::lock_guard<std::mutex> guard(*LogLock);
    // resetLog may have closed the file between the first check and the lock.
    if (!LogDatei)
        return;
    writeLine(formatDateTime(logNow(), "hh:nn:ss") + " - " + msg);
}

void setLogClock(platform::LocalTime (*now)()) {
    LogClock = now;
}

void resetLog() {
    if (LogLock) {
        std::lock_guard<std::mutex> guard(*LogLock);
        if (LogDatei)
            std::fclose(LogDatei);
        LogDatei = nullptr;
    }
    LogAktiv = false;
    LogPfad.clear();
    DebugModeOn = false;
}

}  // namespace sorvinex
