// The refresh header, the header read up to a byte limit, and the comment dialog's reading
// and rewriting on arbitrary catalogue bytes, read from a file in chunks too small for most
// lines.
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
    // Read up to a byte limit: the lines that end within it, as the bytes before it give them.
    {
        const std::size_t limit = catalogue.empty() ? 0 : (chunk * 131u) % (catalogue.size() + 1);
        std::string_view before = catalogue;
        if (limit < catalogue.size()) {
            const std::size_t lf = catalogue.substr(0, limit).rfind('\n');
            before = catalogue.substr(0, lf == std::string_view::npos ? 0 : lf + 1);
        }
        LineReader limited;
        limited.openFile(path, 1 + chunk, limit);
        LineReader expected(before);
        std::string_view a, b;
        for (;;) {
            const bool gotA = limited.next(a);
            const bool gotB = expected.next(b);
            if (gotA != gotB || (gotA && a != b))
                std::abort();
            if (!gotA)
                break;
        }
        (void)readCatalogueHeader(path);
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
