// options.ini and history.ini with arbitrary bytes: the INI reader, the options and the
// search history loaded from them, and an INI text written back and read again.
#include <cstdlib>

#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "support/fake_options_host.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string_view options = in.field();
    const std::string_view history = in.rest();

    resetOptionsToProgramStart();
    setProgramFolder(fuzz::scratchFolder().string());
    fuzz::writeScratch(OPTIONS_FILE, options);
    fuzz::writeScratch(HISTORY_FILE, history);
    test::FakeOptionsHost host;
    setOptionsHost(&host);
    LoadOptions();
    LoadSearchHistory();
    setOptionsHost(nullptr);

    const IniFile ini(fuzz::scratchFolder().string() + "/" + OPTIONS_FILE);
    for (const auto& [key, value] : ini.sectionValues("Options"))
        (void)ini.readInteger("Options", key, 0);
    // The text the writer produces reads back to the same text.
    const std::string text = ini.text();
    const IniFile again(fuzz::writeScratch("again.ini", text));
    if (again.text() != text)
        std::abort();
    return 0;
}
