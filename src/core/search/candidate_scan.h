#pragma once
// The byte scan under the fast catalogue search: finds where the term occurs and where a
// drive or root line may start, many bytes per step.
#include <cstddef>
#include <vector>

namespace sorvinex {

enum class ScanKernel { Auto, Scalar, Sse2, Avx2 };

// The kernels this build can run on this processor (Scalar always; Auto not listed).
std::vector<ScanKernel> availableScanKernels();

struct CandidateProbe {
    const char* term;     // the lower-case term, not empty
    std::size_t size;     // its length
    unsigned char first;  // term[0] | 0x20
    unsigned char last;   // term[size - 1] | 0x20
    bool everyLine;       // report every line feed, not only those before non-entry lines
};

// The first q in [from, to) where
//   - b[q] is a line feed and the next line's third byte is not "]" (or lies at or beyond
//     `end`): the next line may be a drive or root line, as every entry line has "]" there.
//     With everyLine, every line feed;
//   - or the term occurs at q, with A-Z folded and q + size <= end.
// Returns `to` when there is none. Reads only b[0 .. end); to <= end. The wide kernels
// first pick positions whose first and last term bytes match after OR 0x20 (which folds
// A-Z and merges only byte pairs the exact comparison separates again).
using CandidateFinder = std::size_t (*)(const char* b, std::size_t from, std::size_t to,
                                        std::size_t end, const CandidateProbe& probe) noexcept;

// The finder of a kernel; Auto picks the widest this processor runs, and so does a kernel
// that is not available.
CandidateFinder candidateFinder(ScanKernel kernel);

}  // namespace sorvinex
