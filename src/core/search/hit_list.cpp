#include "core/search/hit_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace sorvinex {

namespace {

constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
constexpr int kSizes = 7;  // kFirstBlock, doubled up to kLargestBlock
static_assert(kFirstBlock << (kSizes - 1) == kLargestBlock);

int sizeClass(std::size_t capacity) noexcept {
    for (int k = 0; k < kSizes; ++k) {
        if (capacity == kFirstBlock << k)
            return k;
    }
    return -1;
}

// Blocks of the standard sizes that lists no longer use; shared by all threads.
class KeptBlocks {
public:
    char* take(int k) noexcept {
        const std::lock_guard lock(m_);
        if (free_[k].empty())
            return nullptr;
        char* p = free_[k].back();
        free_[k].pop_back();
        bytes_ -= kFirstBlock << k;
        return p;
    }
    // False when the block is not kept (the caller frees it).
    bool keep(char* p, int k) noexcept {
        const std::lock_guard lock(m_);
        const std::size_t size = kFirstBlock << k;
        if (bytes_ + size > HitList::kKeptBlockBytes)
            return false;
        try {
            free_[k].push_back(p);
        } catch (...) {
            return false;
        }
        bytes_ += size;
        return true;
    }

private:
    std::mutex m_;
    std::vector<char*> free_[kSizes];
    std::size_t bytes_ = 0;
};

// Never destroyed: lists may go after the end of main.
KeptBlocks& keptBlocks() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

}  // namespace

HitList::Block::~Block() {
    if (!data)
        return;
    const int k = sizeClass(capacity);
    if (k < 0 || !keptBlocks().keep(data, k))
        std::free(data);
}

char* HitList::startLine(std::size_t n) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) {
        // Blocks double up to a limit; a longer line gets a block of its own size.
        const std::size_t grown =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        const std::size_t capacity = std::max(grown, n);
        const int k = sizeClass(capacity);
        char* p = k >= 0 ? keptBlocks().take(k) : nullptr;
        if (!p)
            p = static_cast<char*>(std::malloc(capacity));
        if (!p)
            throw std::bad_alloc();
        try {
            blocks_.emplace_back(p, capacity);
        } catch (...) {
            std::free(p);
            throw;
        }
    }
    Block& b = blocks_.back();
    starts_.push_back((std::uint64_t{blocks_.size() - 1} << kOffsetBits) | b.used);
    char* at = b.data + b.used;
    b.used += n;
    textBytes_ += n;
    return at;
}

void HitList::append(std::string_view line) {
    char* at = startLine(line.size());
    if (!line.empty())
        std::memcpy(at, line.data(), line.size());
}

void HitList::appendResult(std::string_view drive, std::string_view path) {
    char* at = startLine(2 + drive.size() + 3 + path.size());
    std::memcpy(at, "[\"", 2);
    at += 2;
    if (!drive.empty())
        std::memcpy(at, drive.data(), drive.size());
    at += drive.size();
    std::memcpy(at, "\"] ", 3);
    at += 3;
    if (!path.empty())
        std::memcpy(at, path.data(), path.size());
}

void HitList::takeAll(HitList& other) {
    if (other.empty())
        return;
    const std::size_t spare = blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().used;
    // Grown by doubling: reserving the exact size would copy all positions at every call.
    if (const std::size_t n = starts_.size() + other.size(); n > starts_.capacity())
        starts_.reserve(std::max(n, 2 * starts_.capacity()));
    if (other.textBytes_ <= spare || other.textBytes_ < kFirstBlock) {
        for (std::size_t i = 0; i < other.size(); ++i)
            append(other[i]);
    } else {
        const std::uint64_t shift = std::uint64_t{blocks_.size()} << kOffsetBits;
        for (const std::uint64_t s : other.starts_)
            starts_.push_back(s + shift);
        for (Block& b : other.blocks_)
            blocks_.push_back(std::move(b));
        textBytes_ += other.textBytes_;
    }
    other.clear();
}

void HitList::truncate(std::size_t n) {
    if (n >= starts_.size())
        return;
    if (n == 0) {
        clear();
        return;
    }
    std::size_t removed = 0;
    for (std::size_t i = n; i < starts_.size(); ++i)
        removed += (*this)[i].size();
    const std::size_t block = blockOf(starts_[n]);
    blocks_[block].used = offsetOf(starts_[n]);
    while (blocks_.size() > block + 1)
        blocks_.pop_back();
    starts_.resize(n);
    textBytes_ -= removed;
}

void HitList::clear() noexcept {
    blocks_.clear();
    starts_.clear();
    textBytes_ = 0;
}

std::vector<std::string> HitList::toStrings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.emplace_back((*this)[i]);
    return out;
}

}  // namespace sorvinex
