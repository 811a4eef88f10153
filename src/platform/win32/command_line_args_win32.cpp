/*
 * Returns the arguments as UTF-8 from the system's wide command line, ignoring argc and argv,
 * whose narrow text can lose characters outside the code page.
 */
#include <windows.h>
// windows.h first.
#include <shellapi.h>

#include "platform/command_line_args.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    // Index 0 is the program itself.
    for (int i = 1; i < count; ++i)
        args.push_back(win32::toUtf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace sorvinex::platform
