#include "core/search/hit_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace sorvinex {

namespace {

// One size for every block but a longer line's own: any kept block serves any list, so a
// search reuses what the last one (or a list of another size) gave back.
constexpr std::size_t kBlock = std::size_t{256} << 10;

// Blocks that lists no longer use; shared by all threads.
class KeptBlocks {
public:
    char* take() noexcept {
        const std::lock_guard lock(m_);
        if (free_.empty())
            return nullptr;
        char* p = free_.back();
        free_.pop_back();
        return p;
    }
    // False when the block is not kept (the caller frees it).
    bool keep(char* p) noexcept {
        const std::lock_guard lock(m_);
        if ((free_.size() + 1) * kBlock > HitList::kKeptBlockBytes)
            return false;
        try {
            free_.push_back(p);
        } catch (...) {
            return false;
        }
        return true;
    }

private:
    std::mutex m_;
    std::vector<char*> free_;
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
    if (capacity != kBlock || !keptBlocks().keep(data))
        std::free(data);
}

char* HitList::startLine(std::size_t n) {
    const std::size_t stored = n + 1;
    if (countOnly_) {
        if (scratch_.size() < stored)
            scratch_.resize(std::max(stored, 2 * scratch_.size()));
        ++counted_;
        return scratch_.data();
    }
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < stored) {
        // A line longer than a block gets a block of its own size.
        const std::size_t capacity = std::max(kBlock, stored);
        char* p = capacity == kBlock ? keptBlocks().take() : nullptr;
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
    at[n] = '\n';
    b.used += stored;
    textBytes_ += n;
    return at;
}

void HitList::append(std::string_view line) {
    char* at = startLine(line.size());
    if (!line.empty())
        std::memcpy(at, line.data(), line.size());
}

void HitList::appendResult(std::string_view drive, std::string_view path) {
    char* at = startResult(drive, path.size());
    if (!path.empty())
        std::memcpy(at, path.data(), path.size());
}

char* HitList::startResult(std::string_view drive, std::size_t pathBytes) {
    char* at = startLine(2 + drive.size() + 3 + pathBytes);
    std::memcpy(at, "[\"", 2);
    at += 2;
    if (!drive.empty())
        std::memcpy(at, drive.data(), drive.size());
    at += drive.size();
    std::memcpy(at, "\"] ", 3);
    return at + 3;
}

void HitList::setLastDetails(const Details& d) {
    if (starts_.empty())
        return;
    if (details_.size() < starts_.size())
        details_.resize(starts_.size());
    details_[starts_.size() - 1] = d;
}

void HitList::dropLast() noexcept {
    if (countOnly_) {
        --counted_;
        return;
    }
    if (details_.size() == starts_.size())
        details_.pop_back();
    Block& b = blocks_.back();
    const std::size_t start = offsetOf(starts_.back());
    textBytes_ -= b.used - start - 1;
    b.used = start;
    starts_.pop_back();
}

void HitList::takeAll(HitList& other) {
    if (other.empty())
        return;
    if (countOnly_) {
        counted_ += other.size();
        other.clear();
        return;
    }
    if (!other.details_.empty()) {
        details_.resize(starts_.size());
        details_.insert(details_.end(), other.details_.begin(), other.details_.end());
    }
    const std::size_t spare = blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().used;
    // Grown by doubling: reserving the exact size would copy all positions at every call.
    if (const std::size_t n = starts_.size() + other.size(); n > starts_.capacity())
        starts_.reserve(std::max(n, 2 * starts_.capacity()));
    // A list of one block is copied: moving it would leave its unused part idle in ours.
    if (other.textBytes_ + other.size() <= spare || other.blocks_.size() == 1) {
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
    if (countOnly_) {
        counted_ = std::min(counted_, n);
        return;
    }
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
    if (details_.size() > n)
        details_.resize(n);
    textBytes_ -= removed;
}

void HitList::clear() noexcept {
    blocks_.clear();
    starts_.clear();
    details_.clear();
    textBytes_ = 0;
    counted_ = 0;
}

std::vector<std::string> HitList::toStrings() const {
    std::vector<std::string> out;
    out.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i)
        out.emplace_back((*this)[i]);
    return out;
}

}  // namespace sorvinex
