// The browser tree built from arbitrary catalogue bytes, and the double-click target that
// maps a node's text back to a catalogue line.
#include "core/browser/browser_tree.h"
#include "core/catalogue/catalogue_format.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string_view nodeText = in.field();
    const std::string_view catalogue = in.rest();

    BrowserTree tree;
    tree.addCatalogueText(catalogue, "Katalog");
    tree.addCatalogueText(catalogue.substr(0, catalogue.size() / 2), "Haelfte");
    tree.finish();
    std::size_t bytes = 0;
    for (std::uint32_t n = 0; n < tree.size(); ++n)
        bytes += tree.text(n).size() + tree.row(n);
    (void)bytes;

    LineReader lines(catalogue);
    (void)findBrowserOpenTarget(lines, nodeText);
    return 0;
}
