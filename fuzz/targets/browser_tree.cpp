// The browser tree built from arbitrary catalogue bytes, and the double-click lookup that
// maps a node back to a catalogue line: for a node of the tree and for a node text given.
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

    // Every folder or file node of the whole catalogue (the first one added) finds a line of
    // its kind in the bytes it came from.
    const std::uint32_t whole = tree.catalogues().front().node;
    for (std::uint32_t n = 0; n < tree.size() && n < 64; ++n) {
        if (tree.catalogueOf(n).node != whole)
            continue;
        const BrowserEntry entry = browserEntryOf(tree, n);
        LineReader lines(catalogue);
        const BrowserOpenTarget t = findBrowserOpenTarget(lines, entry);
        fuzz::check(entry.names.empty() == (t.kind == LineKind::Other));
    }

    BrowserEntry typed;
    typed.names.push_back(nodeText);
    typed.complete = false;
    LineReader lines(catalogue);
    (void)findBrowserOpenTarget(lines, typed);
    return 0;
}
