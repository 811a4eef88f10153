// The "[Medium] " and "[I] " lines on arbitrary bytes: parsing never fails badly, what is
// parsed writes back to a line that parses to the same values, and a catalogue's medium and
// summary are read from a file of any content.
#include <cstdlib>

#include "core/catalogue/catalogue_details.h"
#include "core/catalogue/medium_line.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string line(in.field());
    const std::string_view catalogue = in.rest();

    if (const auto medium = parseMediumLine(line)) {
        const std::string written = formatMediumLine(*medium);
        fuzz::check(written.find_first_of("\r\n") == std::string::npos);
        const auto back = parseMediumLine(written);
        fuzz::check(back && *back == *medium);
    }
    if (const auto info = parseInfoLine(line)) {
        const auto back = parseInfoLine(formatInfoLine(*info));
        fuzz::check(back && *back == *info);
    }
    fuzz::check(percentDecode(percentEncode(line)) == line);
    if (const auto t = parseUtcTime(line))
        fuzz::check(utcTimeText(*t) == line);

    const std::string path = fuzz::writeScratch("m.sorvx", catalogue);
    (void)readMediumInfo(path);
    (void)summarizeCatalogue(path);
    return 0;
}
