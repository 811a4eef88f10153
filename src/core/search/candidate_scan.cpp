/*
 * Searches a byte buffer for the next place where a term occurs, ignoring ASCII case, or where a
 * line break counts as a candidate. Each kernel returns the first confirmed position from `from`
 * up to but excluding `to`, or `to` if there is none. The vector kernels filter whole blocks by
 * the term's first and last byte, let confirm decide on each hit and leave the tail to findScalar,
 * so the kernels agree on the result. The probe's term must be lower case and not empty, and `to`
 * must not exceed `end`.
 */
#include "core/search/candidate_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Needs both the processor family and the compiler, since the kernels use GNU attributes and
// builtins. SSE2 belongs to the x86-64 baseline and needs no runtime test; AVX2 does.
#define SORVINEX_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace sorvinex {

namespace {

// Changes A to Z only. Bytes from 0x80 up pass unchanged, so non-ASCII letters match only byte for
// byte.
inline unsigned char lowerByte(unsigned char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The exact test for a position whose first byte passed a coarse filter.
inline bool confirm(const unsigned char* b, std::size_t q, std::size_t end,
                    const CandidateProbe& p) noexcept {
    // Unless every line counts, a line break with ']' three bytes on is skipped: for a break at
    // 10, byte 13 decides. If that byte would lie outside the buffer, the break counts.
    if (b[q] == '\n')
        return p.everyLine || q + 3 >= end || b[q + 3] != ']';
    // Compared by subtraction, which cannot wrap because q lies below end.
    if (p.size > end - q)
        return false;
    for (std::size_t j = 0; j < p.size; ++j) {
        if (lowerByte(b[q + j]) != static_cast<unsigned char>(p.term[j]))
            return false;
    }
    return true;
}

std::size_t findScalar(const char* bytes, std::size_t from, std::size_t to, std::size_t end,
                       const CandidateProbe& p) noexcept {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t q = from; q < to; ++q) {
        // Setting bit 0x20 folds 'A' to 'a' but also '@' to a backtick, so a match here is only a
        // hint. The probe's first byte must be folded the same way.
        if ((b[q] == '\n' || (b[q] | 0x20) == p.first) && confirm(b, q, end, p))
            return q;
    }
    return to;
}

// Differs from `to`, so a caller can tell a block without a hit, after which it goes on, from the
// end of the search.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first confirmed position among the set bits of `mask` (bit k: position at + k):
// `to` when it would lie at or after `to`, kNone when the block has none.
inline std::size_t firstConfirmed(const char* bytes, std::size_t at, std::uint64_t mask,
                                  std::size_t to, std::size_t end,
                                  const CandidateProbe& p) noexcept {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Clearing the lowest set bit each round visits the positions in ascending order: 1010 becomes
    // 1000.
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t q = at + static_cast<std::size_t>(std::countr_zero(mask));
        // A block may extend beyond `to`; later bits lie higher still, so the search ends here.
        if (q >= to)
            return to;
        if (confirm(b, q, end, p))
            return q;
    }
    return kNone;
}

#ifdef SORVINEX_X86_KERNELS

// A block of 16 bytes at i is in reach when its loads at i, i + 3 and i + lastOffset
// all end before `end`.
std::size_t findSse2(const char* b, std::size_t from, std::size_t to, std::size_t end,
                     const CandidateProbe& p) noexcept {
    const std::size_t lastOffset = p.size - 1;
    const std::size_t reach = std::max<std::size_t>(lastOffset, 3) + 16;
    // The first start that is no longer in reach. A term of 5 bytes has a reach of 20, so with end
    // at 100 the last start is 80, and its furthest load ends exactly at 100. A buffer shorter
    // than the reach gives 0 and goes to findScalar entirely.
    const std::size_t stop = std::min(to, end >= reach ? end - reach + 1 : 0);
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i first = _mm_set1_epi8(static_cast<char>(p.first));
    const __m128i last = _mm_set1_epi8(static_cast<char>(p.last));
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i bracket = _mm_set1_epi8(']');
    // All ones let the bracket test rule out a line break; zeros switch that test off, which is
    // the everyLine case.
    const __m128i entryFilter = _mm_set1_epi8(p.everyLine ? 0 : -1);
    std::size_t i = from;
    for (; i < stop; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + lastOffset));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 3));
        const __m128i term = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fold), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(z, fold), last));
        // andnot inverts its first operand: line breaks stay unless the filtered bracket test hit
        // at the same position.
        const __m128i line = _mm_andnot_si128(
            _mm_and_si128(_mm_cmpeq_epi8(c, bracket), entryFilter), _mm_cmpeq_epi8(a, lf));
        // Bit k stands for the byte at i + k, the layout firstConfirmed expects.
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(term, line)));
        if (m != 0) {
            const std::size_t q = firstConfirmed(b, i, m, to, end, p);
            if (q != kNone)
                return q;
        }
    }
    // The last block can carry i past `to`: from 0 with `to` and stop at 20, i ends at 32. The
    // minimum keeps the start within the range.
    return findScalar(b, std::min(i, to), to, end, p);
}

// The attribute enables AVX2 for this function alone, so it may run only after hasAvx2 has said
// yes.
__attribute__((target("avx2"))) inline unsigned avx2Mask(const char* at, std::size_t lastOffset,
                                                         __m256i first, __m256i last,
                                                         __m256i entryFilter) noexcept {
    const __m256i fold = _mm256_set1_epi8(0x20);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lastOffset));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
    const __m256i term = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, fold), first),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(z, fold), last));
    const __m256i line = _mm256_andnot_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(']')), entryFilter),
        _mm256_cmpeq_epi8(a, _mm256_set1_epi8('\n')));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(term, line)));
}

__attribute__((target("avx2"))) std::size_t findAvx2(const char* b, std::size_t from,
                                                     std::size_t to, std::size_t end,
                                                     const CandidateProbe& p) noexcept {
    const std::size_t lastOffset = p.size - 1;
    const std::size_t reach = std::max<std::size_t>(lastOffset, 3) + 32;
    const std::size_t stop = std::min(to, end >= reach ? end - reach + 1 : 0);
    const __m256i first = _mm256_set1_epi8(static_cast<char>(p.first));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(p.last));
    const __m256i entryFilter = _mm256_set1_epi8(p.everyLine ? 0 : -1);
    std::size_t i = from;
    // Two blocks per step: one branch per 64 bytes in the common case of no candidate.
    for (; i + 32 < stop; i += 64) {
        const unsigned m0 = avx2Mask(b + i, lastOffset, first, last, entryFilter);
        const unsigned m1 = avx2Mask(b + i + 32, lastOffset, first, last, entryFilter);
        if ((m0 | m1) != 0) {
            // The second block's mask fills the upper half, so its byte 5 becomes bit 37 and the
            // lower block's hits are still tried first.
            const std::size_t q = firstConfirmed(b, i, (std::uint64_t{m1} << 32) | m0, to, end, p);
            if (q != kNone)
                return q;
        }
    }
    // Handles the single block that the paired loop can leave over.
    for (; i < stop; i += 32) {
        const unsigned m = avx2Mask(b + i, lastOffset, first, last, entryFilter);
        if (m != 0) {
            const std::size_t q = firstConfirmed(b, i, m, to, end, p);
            if (q != kNone)
                return q;
        }
    }
    return findScalar(b, std::min(i, to), to, end, p);
}

// The processor is asked once; the static's initialization is thread-safe and later calls reuse
// the answer.
bool hasAvx2() noexcept {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

#endif

}  // namespace

// Lists only kernels this processor can run, with the scalar one present in every build.
std::vector<ScanKernel> availableScanKernels() {
    std::vector<ScanKernel> k{ScanKernel::Scalar};
#ifdef SORVINEX_X86_KERNELS
    k.push_back(ScanKernel::Sse2);
    if (hasAvx2())
        k.push_back(ScanKernel::Avx2);
#endif
    return k;
}

CandidateFinder candidateFinder(ScanKernel kernel) {
#ifdef SORVINEX_X86_KERNELS
    switch (kernel) {
        case ScanKernel::Auto:
            return hasAvx2() ? findAvx2 : findSse2;
        case ScanKernel::Avx2:
            // A request for AVX2 on a processor without it quietly gets SSE2, so the returned
            // function can be called either way.
            return hasAvx2() ? findAvx2 : findSse2;
        case ScanKernel::Sse2:
            return findSse2;
        case ScanKernel::Scalar:
            return findScalar;
    }
#endif
    (void)kernel;
    return findScalar;  // the only kernel of this build
}

}  // namespace sorvinex
