// The refresh header and the comment dialog's reading and rewriting on arbitrary catalogue
// bytes, read from a file in chunks too small for most lines.
#include <cstdlib>

#include "core/catalogue/catalogue_format.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t chunk = in.byte();
    const std::string comment(in.field());
    const std::string_view catalogue = in.rest();

    {
        LineReader lines(catalogue);
        (void)readRefreshHeader(lines);
    }
    const std::string path = fuzz::writeScratch("k.sorvx", catalogue);
    {
        LineReader lines;
        lines.openFile(path, 1 + chunk);
        (void)readDialogComment(lines);
    }
    // A written comment reads back as written, line breaks made harmless.
    if (writeDialogComment(path, comment) && comment.find_first_of("\r\n") == std::string::npos) {
        LineReader lines;
        lines.openFile(path, 1 + chunk);
        const auto back = readDialogComment(lines);
        if (!back || *back != comment)
            std::abort();
    }
    return 0;
}
