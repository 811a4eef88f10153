#pragma once

namespace sorvinex {

// Single-instance guard, main window, message loop. Returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace sorvinex
