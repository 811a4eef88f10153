// The program's command-line rules on arbitrary arguments (NUL-separated).
#include <string>
#include <vector>

#include "core/app/command_line.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::vector<std::string> args;
    // Each field() call drops at least one byte, so the loop ends even on a run of NULs; after
    // eight arguments the remaining bytes go unused.
    while (!in.rest().empty() && args.size() < 8)
        args.emplace_back(in.field());
    (void)commandLineParameter(args);
    (void)isDebugModeArgument(args);
    for (const auto& a : args) {
        if (isBackupFileArgument(a))
            (void)restorePromptText(a);
        (void)startFolderFor(a);
    }
    return 0;
}
