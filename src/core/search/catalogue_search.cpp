#include "core/search/catalogue_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/medium_line.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t npos = std::string_view::npos;

inline char lowerByte(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// ---- reading ---------------------------------------------------------------------------

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes read, 0 at the end, -1 on a read error.
    virtual std::ptrdiff_t read(char* to, std::size_t n) = 0;
    // Bytes still to come as far as known when opened (the file may change meanwhile).
    virtual std::uint64_t remainingHint() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
    std::ptrdiff_t read(char* to, std::size_t n) override {
        n = std::min(n, rest_.size());
        if (n > 0)
            std::memcpy(to, rest_.data(), n);
        rest_.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }
    std::uint64_t remainingHint() const override { return rest_.size(); }

private:
    std::string_view rest_;
};

// Opened like every file the program reads: a pipe named like a catalogue must not stall
// the search.
class FileSource final : public ByteSource {
public:
    bool open(const std::string& path) {
        if (!file_.openForReading(path).ok())
            return false;
        left_ = file_.sizeWhenOpened();
        return true;
    }
    // Goes `n` bytes on from the start.
    bool skip(std::uint64_t n) {
        if (!file_.skip(n).ok())
            return false;
        left_ -= std::min(left_, n);
        return true;
    }
    std::ptrdiff_t read(char* to, std::size_t n) override {
        const platform::ReadResult got = file_.read(to, n);
        if (!got.ok())
            return -1;
        left_ -= std::min<std::uint64_t>(left_, got.bytes);
        return static_cast<std::ptrdiff_t>(got.bytes);
    }
    std::uint64_t remainingHint() const override { return left_; }

private:
    platform::File file_;
    std::uint64_t left_ = 0;
};

const char* lastLineFeed(const char* b, std::size_t n) noexcept {
#ifdef __GLIBC__
    return static_cast<const char*>(::memrchr(b, '\n', n));
#else
    for (std::size_t i = n; i > 0; --i) {
        if (b[i - 1] == '\n')
            return b + i - 1;
    }
    return nullptr;
#endif
}

// ---- scanning --------------------------------------------------------------------------

// Keeps the state of one catalogue (drive text, root) across the regions of complete lines
// the reading hands it, and tests the lines that matter.
class CatalogueScanner {
public:
    CatalogueScanner(const SearchQuery& query, const SearchControl& control, HitList& hits,
                     CandidateFinder find, const CatalogueState& start = {})
        : query_(query),
          control_(control),
          hits_(hits),
          find_(find),
          drive_(start.drive),
          root_(start.root) {
        const std::string& t = query.plainTerm();
        scannable_ = !t.empty();
        if (scannable_) {
            probe_.term = t.data();
            probe_.size = t.size();
            probe_.first = static_cast<unsigned char>(t.front()) | 0x20;
            probe_.last = static_cast<unsigned char>(t.back()) | 0x20;
        }
        updateMode();
    }

    // The complete lines of [b, b + len), which starts at offset `base` of the catalogue.
    // False when cancelled; stoppedAt() then tells where.
    bool scanRegion(const char* b, std::size_t len, std::uint64_t base);
    std::uint64_t stoppedAt() const noexcept { return stoppedAt_; }
    CatalogueState state() const { return {drive_, root_}; }

private:
    // A line the scan reached by the line feed before it (or the region's first line): tests
    // it when it may be a drive or root line or the folder option demands it.
    bool reachedLine(const char* b, std::size_t start, std::size_t len, std::uint64_t base,
                     std::size_t& pos, std::size_t& from);
    // Tests the line starting at `start`, in which the term first occurs at `term` (npos:
    // not known); `end` gets the offset of its line feed (or len).
    bool lineAt(const char* b, std::size_t start, std::size_t term, std::size_t len,
                std::uint64_t base, std::size_t& end);
    void processLine(std::string_view line, std::size_t term);
    // Adds the result line of the entry (a folder's path ends in a separator) and returns
    // its path: written where it is kept, and taken back with dropLast() when it is no hit.
    std::string_view writeResultPath(std::string_view relativePath, bool folder);
    void updateMode();
    // Gives the file hit just added the size and time of the "[I] " line at `start`, when
    // that is one.
    void detailsFrom(const char* b, std::size_t start, std::size_t len);

    const SearchQuery& query_;
    const SearchControl& control_;
    HitList& hits_;
    CandidateFinder find_;
    CandidateProbe probe_{};
    bool scannable_ = false;
    enum class Mode {
        // Only lines where the term occurs, and drive and root lines, are tested.
        Candidates,
        // The term may overlap the root (which a line's bytes do not show), or the root's
        // "/" mapping may change what it meets: with the folder option on, any entry line
        // may be a hit, so the option is read at every line.
        EveryLine,
        // An empty term: nothing to scan for.
        LineByLine,
    };
    Mode mode_ = Mode::LineByLine;
    std::string drive_;
    std::string root_;
    std::uint64_t stoppedAt_ = 0;
    // A file hit was added and its "[I] " line is still to be read: next in this region
    // (detailsWanted_) or the first line of the next one (detailsPending_).
    bool detailsWanted_ = false;
    bool detailsPending_ = false;
};

// The "[I] " line as the read-in writes it, "<digits or -> <yyyy-mm-ddThh:mm:ssZ or ->",
// read without the general parser: a search of a million hits reads a million of them.
// False for any other form, which the general parser then reads.
bool quickDetails(std::string_view v, HitList::Details& out) noexcept {
    std::size_t i = 0;
    if (i < v.size() && v[i] == '-') {
        ++i;
    } else {
        std::uint64_t n = 0;
        const std::size_t from = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i - from < 19)
            n = n * 10 + static_cast<std::uint64_t>(v[i++] - '0');
        if (i == from)
            return false;
        out.bytes = n;
    }
    if (i >= v.size() || v[i] != ' ')
        return false;
    const std::string_view t = v.substr(i + 1);
    if (t == "-")
        return true;
    if (t.size() != kUtcTimeBytes || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != 'Z')
        return false;
    auto num = [&](std::size_t at, std::size_t digits, int& value) {
        value = 0;
        for (std::size_t k = at; k < at + digits; ++k) {
            if (t[k] < '0' || t[k] > '9')
                return false;
            value = value * 10 + (t[k] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) ||
        !num(17, 2, se) || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0))
        return false;
    // Days since 1970-01-01 of a proleptic Gregorian date.
    const int yy = y - (mo <= 2 ? 1 : 0);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
    out.modified = days * 86400 + h * 3600 + mi * 60 + se;
    return true;
}

void CatalogueScanner::detailsFrom(const char* b, std::size_t start, std::size_t len) {
    if (len - start < kInfoPrefix.size() || std::memcmp(b + start, "[I] ", 4) != 0)
        return;
    const void* lf = std::memchr(b + start, '\n', len - start);
    std::size_t e = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : len;
    if (e > start && b[e - 1] == '\r')
        --e;
    const std::string_view line(b + start, e - start);
    HitList::Details hd;
    if (!quickDetails(line.substr(kInfoPrefix.size()), hd)) {
        const auto d = parseInfoLine(line);
        if (!d)
            return;
        hd = {};
        if (d->bytes)
            hd.bytes = *d->bytes;
        if (d->modified)
            hd.modified = *d->modified;
    }
    hits_.setLastDetails(hd);
}

void CatalogueScanner::updateMode() {
    if (!scannable_) {
        mode_ = Mode::LineByLine;
        return;
    }
    const std::string_view t = query_.plainTerm();
    const std::string_view r = root_;
    bool overlap = catalogueSeparator(r) == '/' && t.find_first_of("\\/") != std::string_view::npos;
    // Does some suffix of the root start the term, or the term lie in the root?
    for (std::size_t i = 0; i < r.size() && !overlap; ++i) {
        const std::size_t k = std::min(t.size(), r.size() - i);
        std::size_t j = 0;
        while (j < k && lowerByte(r[i + j]) == t[j])
            ++j;
        overlap = j == k;
    }
    mode_ = overlap ? Mode::EveryLine : Mode::Candidates;
    probe_.everyLine = overlap;
}

std::string_view CatalogueScanner::writeResultPath(std::string_view relativePath, bool folder) {
    const std::size_t n = entryPathSize(root_, relativePath) + (folder ? 1 : 0);
    char* at = hits_.startResult(drive_, n);
    char* end = writeEntryPath(at, root_, relativePath);
    if (folder)
        *end = catalogueSeparator(root_);
    return std::string_view(at, n);
}

void CatalogueScanner::processLine(std::string_view line, std::size_t term) {
    const ClassifiedLine c = classifyForSearch(line);
    if (c.kind == LineKind::Drive) {
        drive_.assign(c.value);
        return;
    }
    if (c.kind == LineKind::Root) {
        root_ = withRootSeparator(c.value);
        updateMode();
        return;
    }
    if (c.kind != LineKind::Folder && c.kind != LineKind::File)
        return;
    const bool option = control_.folderOption();
    if (c.kind == LineKind::Folder) {
        if (!option)
            return;
        if (!query_.folderMatches(writeResultPath(c.value, true)))
            hits_.dropLast();
        return;
    }
    // Where the term occurs in the tested text: with the root outside the term and no "/"
    // mapping in its way, the line's bytes and the text agree on it. The first occurrence
    // in the line comes first in the text too, so the text needs no search before it.
    const std::size_t valueAt = static_cast<std::size_t>(c.value.data() - line.data());
    const std::string_view text = option ? std::string_view(c.value) : fileNamePart(c.value);
    const std::size_t textAt = valueAt + static_cast<std::size_t>(text.data() - c.value.data());
    std::size_t from = 0;
    if (term != std::string_view::npos && term >= textAt)
        from = term - textAt + (option ? root_.size() : 0);
    // An occurrence inside the tested part of the line is a hit unless whole words count, or
    // the root's "/" mapping may change it.
    const bool hit = mode_ == Mode::Candidates && !query_.wholeWords() &&
                     term != std::string_view::npos && term >= textAt &&
                     term + query_.plainTerm().size() <= textAt + text.size();
    if (option) {
        const std::string_view path = writeResultPath(c.value, false);
        if (!hit && !query_.fileMatches(path, from))
            hits_.dropLast();
        else
            detailsWanted_ = true;
    } else if (hit || query_.fileMatches(text, from)) {
        hits_.appendResult(drive_, text);
        detailsWanted_ = true;
    }
}

bool CatalogueScanner::lineAt(const char* b, std::size_t start, std::size_t term, std::size_t len,
                              std::uint64_t base, std::size_t& end) {
    if (control_.cancelled()) {
        stoppedAt_ = base + start;
        return false;
    }
    const void* lf = std::memchr(b + start, '\n', len - start);
    end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : len;
    std::size_t e = end;
    if (e > start && b[e - 1] == '\r')
        --e;
    if (e - start > kMaxLineBytes)
        return true;
    processLine(std::string_view(b + start, e - start),
                term == std::string_view::npos ? term : term - start);
    if (detailsWanted_) {
        detailsWanted_ = false;
        if (end + 1 < len)
            detailsFrom(b, end + 1, len);
        else
            detailsPending_ = end < len;
    }
    return true;
}

bool CatalogueScanner::reachedLine(const char* b, std::size_t start, std::size_t len,
                                   std::uint64_t base, std::size_t& pos, std::size_t& from) {
    const bool mayBeHeader = !(start + 2 < len && b[start + 2] == ']');
    if (mayBeHeader || (mode_ == Mode::EveryLine && control_.folderOption())) {
        std::size_t end = 0;
        if (!lineAt(b, start, npos, len, base, end))
            return false;
        pos = end + 1;
        from = end;
    } else {
        pos = start;
        from = start;
    }
    return true;
}

bool CatalogueScanner::scanRegion(const char* b, std::size_t len, std::uint64_t base) {
    if (detailsPending_) {
        detailsPending_ = false;
        detailsFrom(b, 0, len);
    }
    std::size_t pos = 0;   // start of the first line not yet looked at
    std::size_t from = 0;  // where the byte scan goes on
    std::size_t end = 0;
    if (mode_ != Mode::LineByLine && len > 0 && !reachedLine(b, 0, len, base, pos, from))
        return false;
    std::size_t pollAt = from + kCancelPollBytes;
    while (pos < len) {
        if (mode_ == Mode::LineByLine) {
            if (!lineAt(b, pos, npos, len, base, end))
                return false;
            pos = end + 1;
            from = end;
            continue;
        }
        if (from >= pollAt) {
            if (control_.cancelled()) {
                stoppedAt_ = base + from;
                return false;
            }
            pollAt = from + kCancelPollBytes;
        }
        const std::size_t to = std::min(len, pollAt);
        const std::size_t q = find_(b, from, to, len, probe_);
        if (q == to) {
            from = to;
            if (to == len)
                break;
            continue;
        }
        if (b[q] == '\n') {
            if (q + 1 >= len)
                break;
            if (!reachedLine(b, q + 1, len, base, pos, from))
                return false;
            continue;
        }
        const char* lf = q > pos ? lastLineFeed(b + pos, q - pos) : nullptr;
        const std::size_t start = lf ? static_cast<std::size_t>(lf - b) + 1 : pos;
        if (!lineAt(b, start, q, len, base, end))
            return false;
        pos = end + 1;
        from = end;
    }
    return true;
}

// The read buffer of the last catalogue this thread searched: a fresh one would take a page
// fault for every few KiB read into it.
struct SpareBuffer {
    char* data = nullptr;
    std::size_t capacity = 0;
    ~SpareBuffer() { std::free(data); }
};
thread_local SpareBuffer tSpare;

constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};

// The lines that start in [from, to); the source stands at from - 1 when from > 0 (so a line
// starting at `from` is seen to start there). `range` gets the offset after its last line.
ScanResult scanSource(ByteSource& source, CatalogueScanner& scanner, const SearchControl& control,
                      const ScanSettings& settings, std::uint64_t from = 0,
                      std::uint64_t to = kNoEnd, CatalogueRange* range = nullptr) {
    const std::size_t chunk = std::max<std::size_t>(settings.chunkBytes, 1);
    std::size_t cap =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk, source.remainingHint() + 1));
    // malloc/realloc: a big buffer grows in place where the system can (no second copy).
    std::unique_ptr<char, decltype(&std::free)> buf(nullptr, &std::free);
    if (tSpare.data && tSpare.capacity >= cap && tSpare.capacity <= chunk) {
        cap = tSpare.capacity;
        buf.reset(tSpare.data);
        tSpare.data = nullptr;
    } else {
        buf.reset(static_cast<char*>(std::malloc(cap)));
    }
    if (!buf)
        return {ScanOutcome::Unreadable, 0};
    // A buffer of no more than one chunk is kept for this thread's next catalogue.
    struct KeepSpare {
        std::unique_ptr<char, decltype(&std::free)>& buf;
        const std::size_t& cap;
        std::size_t chunk;
        ~KeepSpare() {
            if (cap > chunk || (tSpare.data && tSpare.capacity >= cap))
                return;
            std::free(tSpare.data);
            tSpare.data = buf.release();
            tSpare.capacity = cap;
        }
    } keepSpare{buf, cap, chunk};
    std::size_t len = 0;  // bytes in buf; buf[0] is a line start unless `dropping`
    std::uint64_t base = from > 0 ? from - 1 : 0;
    // Bytes up to the next line feed are passed over: a range starts after the first line
    // feed at or after its first byte - 1, and a line too long to keep is skipped whole.
    bool dropping = from > 0;
    auto ended = [&](std::uint64_t at) {
        if (range)
            range->end = at;
    };
    for (;;) {
        if (control.cancelled())
            return {ScanOutcome::Cancelled, base};
        if (len == cap && cap >= kMaxLineBytes + 2) {
            // The buffer holds the longest line with CR LF: a line that fills it is skipped.
            base += len;
            len = 0;
            dropping = true;
        } else if (len == cap) {
            // One line fills the buffer: grow, doubling but not far past the file's end.
            const std::uint64_t left = source.remainingHint();
            const std::size_t more =
                left > 0 ? static_cast<std::size_t>(std::min<std::uint64_t>(cap, left + 1)) : chunk;
            const std::size_t grown = std::min(cap + more, kMaxLineBytes + 2);
            char* bigger = static_cast<char*>(std::realloc(buf.get(), grown));
            if (!bigger)
                return {ScanOutcome::Unreadable, base};
            (void)buf.release();
            buf.reset(bigger);
            cap = grown;
        }
        const std::ptrdiff_t got = source.read(buf.get() + len, cap - len);
        if (got < 0)
            return {ScanOutcome::Unreadable, base};
        const bool atEnd = got == 0;
        std::size_t before = len;
        len += static_cast<std::size_t>(got);
        if (dropping) {
            const void* lf = std::memchr(buf.get(), '\n', len);
            const std::size_t drop =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buf.get()) + 1 : len;
            std::memmove(buf.get(), buf.get() + drop, len - drop);
            len -= drop;
            base += drop;
            // Every byte kept is new to the line-feed search below.
            before = 0;
            dropping = !lf;
            if ((dropping && atEnd) || base >= to) {
                ended(base);
                return {};
            }
            if (dropping)
                continue;
        }
        std::size_t cut = len;
        if (!atEnd) {
            // Only the new bytes can hold a line feed: what was kept is part of one line.
            const char* lf = lastLineFeed(buf.get() + before, len - before);
            if (!lf)
                continue;
            cut = static_cast<std::size_t>(lf - buf.get()) + 1;
        }
        // A range ends before the first line that starts at or after `to`.
        const bool last = to != kNoEnd && base + cut >= to;
        if (last) {
            const std::size_t limit = static_cast<std::size_t>(to - base);
            const void* lf = std::memchr(buf.get() + limit - 1, '\n', cut - (limit - 1));
            if (lf)
                cut = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.get()) + 1;
        }
        if (cut > 0 && !scanner.scanRegion(buf.get(), cut, base))
            return {ScanOutcome::Cancelled, scanner.stoppedAt()};
        if (atEnd || last) {
            ended(base + cut);
            return {};
        }
        std::memmove(buf.get(), buf.get() + cut, len - cut);
        len -= cut;
        base += cut;
    }
}

ScanResult scanCatalogue(ByteSource& source, const SearchQuery& query, const SearchControl& control,
                         HitList& hits, const ScanSettings& settings,
                         CatalogueRange* range = nullptr) {
    if (settings.countOnly && hits.empty())
        hits.setCountOnly();
    const std::size_t before = hits.size();
    CatalogueScanner scanner(query, control, hits, candidateFinder(settings.kernel),
                             range ? range->state : CatalogueState{});
    const ScanResult r =
        range ? scanSource(source, scanner, control, settings, range->from, range->to, range)
              : scanSource(source, scanner, control, settings);
    if (r.outcome == ScanOutcome::Unreadable)
        hits.truncate(before);
    if (range)
        range->state = scanner.state();
    return r;
}

}  // namespace

ScanResult searchCatalogueFile(const std::string& path, const SearchQuery& query,
                               const SearchControl& control, HitList& hits,
                               const ScanSettings& settings) {
    FileSource source;
    if (!source.open(path))
        return {ScanOutcome::Unreadable, 0};
    return scanCatalogue(source, query, control, hits, settings);
}

ScanResult searchCatalogueRange(const std::string& path, CatalogueRange& range,
                                const SearchQuery& query, const SearchControl& control,
                                HitList& hits, const ScanSettings& settings) {
    FileSource source;
    if (!source.open(path) || (range.from > 0 && !source.skip(range.from - 1)))
        return {ScanOutcome::Unreadable, 0};
    return scanCatalogue(source, query, control, hits, settings, &range);
}

CatalogueState catalogueHeaderState(const std::string& path, std::uint64_t upTo) {
    CatalogueState state;
    platform::File file;
    if (!file.openForReading(path).ok())
        return state;
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(upTo, 64 << 10)), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const platform::ReadResult r = file.read(head.data() + got, head.size() - got);
        if (!r.ok() || r.bytes == 0)
            break;
        got += r.bytes;
    }
    std::string_view rest(head.data(), got);
    for (std::size_t lf; (lf = rest.find('\n')) != npos; rest.remove_prefix(lf + 1)) {
        std::string_view line = rest.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const ClassifiedLine c = classifyForSearch(line);
        if (c.kind == LineKind::Drive)
            state.drive.assign(c.value);
        else if (c.kind == LineKind::Root)
            state.root = withRootSeparator(c.value);
    }
    return state;
}

ScanResult searchCatalogueBytes(std::string_view bytes, const SearchQuery& query,
                                const SearchControl& control, HitList& hits,
                                const ScanSettings& settings) {
    MemorySource source(bytes);
    return scanCatalogue(source, query, control, hits, settings);
}

std::vector<std::string> enumerateCatalogues(const std::string& folder) {
    std::vector<std::string> out;
    forEachCatalogueEntry(folder, [&out](const fs::directory_entry& entry) {
        // Anything but a folder, even an entry whose kind cannot be read, is tried and may
        // be skipped.
        std::error_code kindError;
        if (!entry.is_directory(kindError))
            out.push_back(fromPath(entry.path()));
    });
    return out;
}

SearchSummary searchCatalogues(const std::vector<std::string>& paths, const SearchQuery& query,
                               const SearchControl& control, HitList& hits,
                               const ScanSettings& settings) {
    SearchSummary s;
    for (const std::string& path : paths) {
        if (control.cancelled()) {
            s.cancelled = true;
            return s;
        }
        const ScanResult r = searchCatalogueFile(path, query, control, hits, settings);
        switch (r.outcome) {
            case ScanOutcome::Completed:
                ++s.searched;
                break;
            case ScanOutcome::Unreadable:
                ++s.skipped;
                break;
            case ScanOutcome::Cancelled:
                s.cancelled = true;
                s.stoppedIn = path;
                s.stoppedAt = r.stoppedAt;
                return s;
        }
    }
    return s;
}

}  // namespace sorvinex
