/*
 * Collects the arguments after the program name as unchanged bytes, stopping early at a null array
 * or entry.
 */
#include "platform/command_line_args.h"

namespace sorvinex::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        args.emplace_back(argv[i]);
    return args;
}

}  // namespace sorvinex::platform
