// The program's mutex on the system it runs on (Windows, or Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/program_info.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "platform/win32/wide_text.h"

namespace sorvinex {
namespace {

using platform::programFile;
using platform::SingleInstance;
namespace win32 = platform::win32;

// Exit codes of the copy of this program that runChild starts; gtest itself never uses them.
constexpr int kChildAcquired = 40;
constexpr int kChildRefused = 41;

// Left out of normal runs; only a copy started by runChild runs it.
TEST(Win32Child, DISABLED_TriesTheProgramMutex) {
    SingleInstance held(kMutexName);
    // Ends without release: the system must free the name with the process.
    std::_Exit(held.acquired() ? kChildAcquired : kChildRefused);
}

// Runs a second process of this program that tries the program's mutex; its exit code, or -1.
int runChild() {
    const std::wstring exe = win32::toUtf16(programFile());
    std::wstring commandLine = L"\"" + exe +
                               L"\" --gtest_also_run_disabled_tests"
                               L" --gtest_filter=Win32Child.DISABLED_TriesTheProgramMutex";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD code = static_cast<DWORD>(-1);
    // Only a guard against a hung child.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

TEST(ProgramMutex, HasOneHolderInAndAcrossProcesses) {
    SingleInstance first(kMutexName);
    ASSERT_TRUE(first.acquired()) << "is the program running?";
    SingleInstance second(kMutexName);
    EXPECT_FALSE(second.acquired());
    EXPECT_EQ(runChild(), kChildRefused);

    // The refused `second` keeps no handle, so the name goes with the first holder.
    first.release();
    EXPECT_EQ(runChild(), kChildAcquired);
    SingleInstance afterChild(kMutexName);
    EXPECT_TRUE(afterChild.acquired());
}

}  // namespace
}  // namespace sorvinex
