#pragma once
// Result lines of a search, packed into large text blocks plus one 8-byte position per
// line: millions of hits cost a few hundred allocations instead of one each, growing never
// copies what is stored, and line i is a view in O(1). Each line is stored with a line feed
// after it, so the whole list can be written out as a few runs of bytes. Blocks of a list
// that is cleared or destroyed are kept for the next lists, up to kKeptBlockBytes in all: a
// new search then writes into memory the system has already handed over instead of taking
// a page fault every few dozen hits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex {

class HitList {
public:
    // The size and last modification of a hit's entry, from the catalogue's "[I] " line.
    struct Details {
        static constexpr std::uint64_t kUnknownBytes = ~std::uint64_t{0};
        static constexpr std::int64_t kUnknownTime = -0x7FFFFFFFFFFFFFFF - 1;
        std::uint64_t bytes = kUnknownBytes;
        std::int64_t modified = kUnknownTime;
        bool operator==(const Details&) const = default;
    };

    std::size_t size() const noexcept { return starts_.size() + counted_; }
    bool empty() const noexcept { return size() == 0; }
    // Line i (i < size()). Stays valid while lines are appended, until truncate() or clear()
    // removes it.
    std::string_view operator[](std::size_t i) const noexcept {
        const std::uint64_t s = starts_[i];
        const Block& b = blocks_[blockOf(s)];
        const std::size_t end = i + 1 < starts_.size() && blockOf(starts_[i + 1]) == blockOf(s)
                                    ? offsetOf(starts_[i + 1])
                                    : b.used;
        return std::string_view(b.data + offsetOf(s), end - 1 - offsetOf(s));
    }
    // Calls f(std::string_view) with the text of all lines, each followed by "\n", in order,
    // in a few runs.
    template <class F>
    void forEachRun(F&& f) const {
        for (const Block& b : blocks_) {
            if (b.used > 0)
                f(std::string_view(b.data, b.used));
        }
    }

    // Room for the positions of `lines` lines in all.
    void reserve(std::size_t lines) { starts_.reserve(lines); }
    void append(std::string_view line);
    // Appends the lines of `other` and empties it. Its text blocks are moved, not copied,
    // unless it has only one.
    void takeAll(HitList& other);
    // Adds the result line "[\"" + drive + "\"] " + path.
    void appendResult(std::string_view drive, std::string_view path);
    // Adds that line for a path of `pathBytes` still to be written: returns where it goes.
    // It may be taken back with dropLast() before anything else is appended.
    char* startResult(std::string_view drive, std::size_t pathBytes);
    void dropLast() noexcept;
    // Keeps the first n lines.
    void truncate(std::size_t n);
    void clear() noexcept;

    // From now on (until the list goes) lines are only counted: size() tells how many were
    // added, no line is kept, and the list holds no text to read or write out. For an empty
    // list.
    void setCountOnly() noexcept { countOnly_ = true; }
    bool countOnly() const noexcept { return countOnly_; }

    // Line i's details; unknown when none were given. Only lines given details cost memory
    // for them, and only once some line of the list has them.
    Details details(std::size_t i) const noexcept {
        return i < details_.size() ? details_[i] : Details{};
    }
    void setLastDetails(const Details& d);
    bool hasDetails() const noexcept { return !details_.empty(); }

    // Bytes of all lines together, line feeds not counted (0 when only counting).
    std::size_t textBytes() const noexcept { return textBytes_; }
    std::vector<std::string> toStrings() const;

    // Block memory kept for later lists at most, all lists of the process together.
    static constexpr std::size_t kKeptBlockBytes = std::size_t{128} << 20;

private:
    // Hands its memory to the kept blocks when it goes.
    struct Block {
        Block(char* d, std::size_t c) noexcept : data(d), capacity(c) {}
        Block(Block&& o) noexcept : data(o.data), used(o.used), capacity(o.capacity) {
            o.data = nullptr;
        }
        Block& operator=(Block&&) = delete;
        ~Block();

        char* data;
        std::size_t used = 0;
        std::size_t capacity;
    };
    static constexpr int kOffsetBits = 40;
    static std::size_t blockOf(std::uint64_t s) noexcept {
        return static_cast<std::size_t>(s >> kOffsetBits);
    }
    static std::size_t offsetOf(std::uint64_t s) noexcept {
        return static_cast<std::size_t>(s & ((std::uint64_t{1} << kOffsetBits) - 1));
    }
    // Room for a line of n bytes and the line feed after it (written here); records its
    // start and returns where to write the line.
    char* startLine(std::size_t n);

    std::vector<Block> blocks_;
    std::vector<std::uint64_t> starts_;  // block index << kOffsetBits | offset in the block
    std::vector<Details> details_;       // by line; shorter: unknown for the lines beyond
    std::size_t textBytes_ = 0;
    bool countOnly_ = false;
    std::size_t counted_ = 0;  // lines only counted
    std::string scratch_;      // where a counted line is written and forgotten
};

}  // namespace sorvinex
