// The fast catalogue search against the plain reference on arbitrary catalogue bytes:
// the same hits, whatever the term, options, chunk size and scan kernel.
#include <atomic>
#include <cstdlib>

#include "core/search/catalogue_search.h"
#include "core/search/search_match.h"
#include "targets/fuzz_input.h"

using namespace sorvinex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    const std::uint8_t chunk = in.byte();
    const std::string term(in.field().substr(0, 64));
    const std::string_view catalogue = in.rest();

    // Bit 0 of flags goes to the query, bit 1 to the folder option and the rest to the kernel
    // choice below.
    const SearchQuery query(term, flags & 1);
    std::atomic<bool> folders{(flags & 2) != 0};
    std::atomic<bool> cancelled{false};
    const SearchControl control{folders, cancelled};

    HitList expected;
    searchCatalogueReference(catalogue, query, control, expected);

    const auto kernels = availableScanKernels();
    ScanSettings settings;
    // The modulo keeps the index in range: with three kernels, flags 20 gives 20 >> 2 = 5 and 5 %
    // 3 = 2, the last one.
    settings.kernel = kernels[(flags >> 2) % kernels.size()];
    // The added 1 rules out a chunk of zero bytes; sizes run from 1 to 1 + 255 * 7 = 1786.
    settings.chunkBytes = 1 + chunk * 7u;
    HitList got;
    const ScanResult r = searchCatalogueBytes(catalogue, query, control, got, settings);
    // The sizes must match before the loop below may index both lists.
    if (r.outcome != ScanOutcome::Completed || got.size() != expected.size())
        std::abort();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i])
            std::abort();
    return 0;
}
