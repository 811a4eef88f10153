// sorvinex-cli: catalogue search, list and read-in from a terminal or a script.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "platform/win32/wide_text.h"
#endif

namespace {

extern "C" void onStopSignal(int) {
    sorvinex::cli::requestStop();
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The ANSI argv cannot hold every file name; the wide command line can.
    (void)argv;
    int n = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i)
            args.push_back(sorvinex::platform::win32::toUtf8(wide[i]));
        LocalFree(wide);
    }
    (void)argc;
#else
    args.assign(argv + 1, argv + argc);
#endif
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#ifndef _WIN32
    std::signal(SIGHUP, onStopSignal);
    // A closed pipe ("| head") shows as a failed write, which ends the output quietly.
    std::signal(SIGPIPE, SIG_IGN);
#else
    SetConsoleOutputCP(CP_UTF8);
#endif
    return sorvinex::cli::run(arguments(argc, argv), stdout, stderr);
}
