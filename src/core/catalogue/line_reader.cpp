#include "core/catalogue/catalogue_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file_io.h"

namespace sorvinex {

LineReader::~LineReader() = default;

bool LineReader::openFile(const std::string& path, std::size_t chunkBytes, std::uint64_t maxBytes) {
    (void)file_.close();
    buf_.reset();
    cap_ = 0;
    cur_ = end_ = nullptr;
    eof_ = true;
    failed_ = false;
    skipping_ = false;
    limited_ = false;
    readSoFar_ = 0;

    if (!file_.openForReading(path).ok())
        return false;
    expected_ = file_.sizeWhenOpened();
    limited_ = expected_ > maxBytes;
    if (limited_)
        expected_ = maxBytes;
    chunk_ = std::max<std::size_t>(chunkBytes, 1);
    // A small file fits in one buffer of its own size (+1 to see the end in one read).
    cap_ = static_cast<std::size_t>(
        std::min<std::uint64_t>({chunk_, expected_ + 1, kMaxLineBytes + 2}));
    try {
        buf_.reset(new char[cap_]);
    } catch (const std::bad_alloc&) {
        (void)file_.close();
        cap_ = 0;
        failed_ = true;
        return false;
    }
    cur_ = end_ = buf_.get();
    eof_ = false;
    return true;
}

bool LineReader::refill() {
    auto keep = static_cast<std::size_t>(end_ - cur_);
    if (keep == cap_ && cap_ >= kMaxLineBytes + 2) {
        // The buffer holds the longest line with CR LF: a line that fills it is too long.
        skipping_ = true;
        keep = 0;
    } else if (keep == cap_) {
        // One line fills the buffer: grow, but not beyond what the file can still hold.
        const std::uint64_t left = expected_ > readSoFar_ ? expected_ - readSoFar_ : 0;
        const std::uint64_t grown = std::min<std::uint64_t>(
            left > 0 ? std::min<std::uint64_t>(std::uint64_t{cap_} * 2, cap_ + left + 1)
                     : std::uint64_t{cap_} + chunk_,
            kMaxLineBytes + 2);
        try {
            std::unique_ptr<char[]> bigger(new char[static_cast<std::size_t>(grown)]);
            std::memcpy(bigger.get(), cur_, keep);
            buf_ = std::move(bigger);
            cap_ = static_cast<std::size_t>(grown);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            eof_ = true;
            (void)file_.close();
            return false;
        }
    } else if (keep > 0 && cur_ != buf_.get()) {
        std::memmove(buf_.get(), cur_, keep);
    }
    cur_ = buf_.get();
    end_ = cur_ + keep;
    std::size_t room = cap_ - keep;
    if (limited_)
        room = static_cast<std::size_t>(std::min<std::uint64_t>(room, expected_ - readSoFar_));
    const platform::ReadResult r =
        room > 0 ? file_.read(buf_.get() + keep, room) : platform::ReadResult{};
    readSoFar_ += r.bytes;
    end_ += r.bytes;
    if (r.bytes == 0) {
        if (!r.ok() || readSoFar_ < expected_)
            failed_ = true;
        eof_ = true;
        (void)file_.close();
        return false;
    }
    return true;
}

bool LineReader::nextSlow(std::string_view& line) {
    while (file_.isOpen() && !eof_) {
        if (!refill())
            break;
        if (skipping_) {
            const void* lf = std::memchr(cur_, '\n', static_cast<std::size_t>(end_ - cur_));
            cur_ = lf ? static_cast<const char*>(lf) + 1 : end_;
            skipping_ = lf == nullptr;
        }
        if (takeLine(line))
            return true;
    }
    // The rest is a last line without a line break, unless it was cut at the byte limit or
    // is the end of a line too long.
    const bool cut = limited_ || skipping_;
    skipping_ = false;
    if (cur_ == end_ || cut) {
        cur_ = end_;
        return false;
    }
    const char* b = cur_;
    const char* e = end_;
    cur_ = end_;
    if (e[-1] == '\r')
        --e;
    if (static_cast<std::size_t>(e - b) > kMaxLineBytes)
        return false;
    line = std::string_view(b, static_cast<std::size_t>(e - b));
    return true;
}

}  // namespace sorvinex
