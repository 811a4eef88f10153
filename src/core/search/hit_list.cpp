#include "core/search/hit_list.h"

#include <algorithm>
#include <cstring>

namespace sorvinex {

namespace {
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
}  // namespace

char* HitList::startLine(std::size_t n) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) {
        // Blocks double up to a limit; a longer line gets a block of its own size.
        const std::size_t grown =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        Block b;
        b.capacity = std::max(grown, n);
        b.data.reset(new char[b.capacity]);
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_.back();
    starts_.push_back((std::uint64_t{blocks_.size() - 1} << kOffsetBits) | b.used);
    char* at = b.data.get() + b.used;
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
    blocks_.resize(block + 1);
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
