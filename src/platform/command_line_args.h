#pragma once
// The arguments the user gave the program, as UTF-8, without the program name.
#include <string>
#include <vector>

namespace sorvinex::platform {

// POSIX: the bytes of argv[1..argc). Windows: taken from the process's wide command line
// (argv there is in the ANSI code page and loses characters), whatever argv holds.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace sorvinex::platform
