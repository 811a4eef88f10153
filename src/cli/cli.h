#pragma once
// The command-line front end: subcommands on the same core as the program's windows.
#include <cstdio>
#include <string>
#include <vector>

namespace sorvinex::cli {

// Exit statuses.
inline constexpr int kExitHits = 0;
inline constexpr int kExitNoHits = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitStopped = 130;

// Runs the command line `args` (without the program name); output goes to `out`,
// messages and progress to `err`. Returns the exit status.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Set from a signal handler (Ctrl+C, hang-up, terminate): a running read-in stops and
// leaves nothing half-written.
void requestStop() noexcept;

}  // namespace sorvinex::cli
