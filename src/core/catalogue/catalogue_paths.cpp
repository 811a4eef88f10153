/*
 * Orders entry names and joins a catalogue's root with the relative paths of its entries, which
 * use backslashes. The root decides the separator of the joined path through catalogueSeparator.
 * entryPathSize and writeEntryPath must agree to the byte, because appendEntryPath first grows the
 * string by the one and then lets the other fill the gap.
 */
#include "core/catalogue/catalogue_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sorvinex {

namespace {

bool isSeparator(char c) noexcept {
    return c == '\\' || c == '/';
}

// Folds ASCII letters only. Bytes from 0x80 up pass unchanged, so the parts of a UTF-8 character
// compare by their byte values, independent of the locale.
unsigned char upperByte(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// Copies n bytes with "\\" -> "/", many bytes at a time, without branches (runs for every
// entry the search reads). Read from the source, not back from `out`: a read of bytes just
// stored stalls.
void copyWithSlashes(char* out, const char* in, std::size_t n) noexcept {
    const char* const e = in + n;
#if defined(__GNUC__) || defined(__clang__)
    typedef char Bytes16 __attribute__((vector_size(16)));
    for (; e - in >= 16; in += 16, out += 16) {
        Bytes16 v;
        std::memcpy(&v, in, 16);
        // The comparison gives all ones in matching lanes and zero elsewhere. The mask is 0x5C ^
        // 0x2F = 0x73, so 0x5C turns into 0x2F and other bytes are XORed with 0.
        v ^= (v == '\\') & ('\\' ^ '/');
        std::memcpy(out, &v, 16);
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (; e - in >= 8; in += 8, out += 8) {
        std::uint64_t w;
        std::memcpy(&w, in, 8);
        // A backslash byte becomes 0 here. Below, 0x00 + 0x7F = 0x7F leaves the high bit clear,
        // and the inversion gives 0x80; 0x01 + 0x7F = 0x80 sets it and gives 0. No sum exceeds
        // 0xFE, so nothing carries into the next byte.
        const std::uint64_t t = w ^ (kOnes * '\\');
        // High bit set exactly in the bytes of t that are zero, i.e. the backslashes.
        const std::uint64_t hit = ~(((t & kLow7) + kLow7) | t | kLow7);
        // The shift leaves 1 in each hit byte and the product widens it to 0xFF, again without a
        // carry.
        w ^= ((hit >> 7) * 0xFF) & (kOnes * ('\\' ^ '/'));
        std::memcpy(out, &w, 8);
    }
    for (; in != e; ++in, ++out)
        *out = *in == '\\' ? '/' : *in;
}

}  // namespace

// ---- sort order ------------------------------------------------------------------------

int compareEntryNames(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = upperByte(a[i]);
        const unsigned char y = upperByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A name that is a prefix of the other sorts first: "ab" before "ABC".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Empty views may hold a null pointer, which memcmp must not be given even for zero bytes.
    if (n == 0)
        return 0;
    // Names equal apart from case are told apart by their raw bytes, so "AB" sorts before "ab" and
    // 0 means identical names. Sorting thus gives one fixed order.
    const int raw = std::memcmp(a.data(), b.data(), n);
    return (raw > 0) - (raw < 0);
}

// ---- joined paths ----------------------------------------------------------------------

std::string withRootSeparator(std::string_view root) {
    std::string r(root);
    if (r.empty() || !isSeparator(r.back()))
        r += catalogueSeparator(root);
    return r;
}

std::size_t entryPathSize(std::string_view root, std::string_view relativePath) noexcept {
    // The same condition as in writeEntryPath; change both together. Root "/mnt/a" with "x\y"
    // needs 6 + 1 + 3 = 10 bytes.
    const bool addSeparator = !root.empty() && !isSeparator(root.back());
    return root.size() + (addSeparator ? 1 : 0) + relativePath.size();
}

// `out` must have room for entryPathSize bytes. No terminating NUL is written; the returned
// pointer is one past the last byte.
char* writeEntryPath(char* out, std::string_view root, std::string_view relativePath) noexcept {
    const char sep = catalogueSeparator(root);
    if (!root.empty())
        std::memcpy(out, root.data(), root.size());
    out += root.size();
    if (!root.empty() && !isSeparator(root.back()))
        *out++ = sep;
    if (sep == '/')
        copyWithSlashes(out, relativePath.data(), relativePath.size());
    else if (!relativePath.empty())
        std::memcpy(out, relativePath.data(), relativePath.size());
    return out + relativePath.size();
}

void appendEntryPath(std::string& out, std::string_view root, std::string_view relativePath) {
    const std::size_t start = out.size();
    out.resize(start + entryPathSize(root, relativePath));
    writeEntryPath(out.data() + start, root, relativePath);
}

std::string entryPath(std::string_view root, std::string_view relativePath) {
    std::string r;
    appendEntryPath(r, root, relativePath);
    return r;
}

std::size_t entryDepth(std::string_view relativePath) noexcept {
    return static_cast<std::size_t>(std::count(relativePath.begin(), relativePath.end(), '\\'));
}

std::string_view lastPathComponent(std::string_view path) noexcept {
    // The colon counts as a separator too, so "E:x" gives "x". A path ending in a separator gives
    // an empty view. The result points into `path` and lives no longer than its text.
    const std::size_t k = path.find_last_of("\\/:");
    return k == std::string_view::npos ? path : path.substr(k + 1);
}

}  // namespace sorvinex
