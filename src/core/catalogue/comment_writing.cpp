/*
 * Replaces the comment line of a catalogue file, or appends one when there is none, without
 * loading the file whole. writeDialogComment reads the file in chunks, and a CommentRewrite passes
 * them on to a CatalogueWriter opened for the same path. Chunks must be fed in file order and
 * finish() must follow the last one, before commit() completes the rewrite; a failed read abandons
 * it.
 */
#include "core/catalogue/catalogue_format.h"

#include <cstring>
#include <memory>

#include "platform/file_io.h"

namespace sorvinex {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Copies a catalogue chunk by chunk with its first comment line replaced. The bytes of every
// other line pass unchanged; only a line break that is a bare LF becomes CR LF, and a last
// line without one gets it.
class CommentRewrite {
public:
    CommentRewrite(CatalogueWriter& out, std::string_view comment) : out_(out), comment_(comment) {}

    // `data` must not be empty, because its last byte is read at once. A line, the prefix or a CR
    // LF pair may be split between two chunks, so the members carry the position within a line to
    // the next call.
    void feed(std::string_view data) {
        constexpr std::string_view kPrefix = "[K] ";
        empty_ = false;
        lastByte_ = data.back();
        if (!pending_.empty()) {
            pending_.append(data);
            data = pending_;
        }
        // `data` may be a view into pending_, so a new remainder is collected here and swapped in
        // after the last copy.
        std::string carry;
        std::size_t pos = 0;
        std::size_t seg = 0;  // data[seg, pos) is still to be written
        while (pos < data.size()) {
            if (skipping_) {
                const void* lf = std::memchr(data.data() + pos, '\n', data.size() - pos);
                if (!lf) {
                    pos = seg = data.size();
                    break;
                }
                pos = seg =
                    static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) + 1;
                out_.commentLine(comment_);
                skipping_ = false;
                replaced_ = true;
                lineStart_ = true;
                continue;
            }
            if (lineStart_ && !replaced_) {
                const std::string_view head = data.substr(pos, kPrefix.size());
                // A chunk that ends in "[K" at a line start could still turn out to be the comment
                // line, so these bytes are held back and judged again in front of the next chunk.
                if (head.size() < kPrefix.size() && kPrefix.starts_with(head)) {
                    carry.assign(data.substr(pos));
                    break;
                }
                if (head == kPrefix) {
                    out_.copyBytes(data.substr(seg, pos - seg));
                    seg = pos;
                    skipping_ = true;
                    continue;
                }
            }
            const void* lf = std::memchr(data.data() + pos, '\n', data.size() - pos);
            if (!lf) {
                pos = data.size();
                lineStart_ = false;
                break;
            }
            const auto q = static_cast<std::size_t>(static_cast<const char*>(lf) - data.data());
            // An LF that opens the chunk has its CR, if there is one, in the chunk before. For
            // "ab\ncd" q is 2: "ab" and CR LF are written, and seg moves to 3.
            if (!(q > 0 ? data[q - 1] == '\r' : lastWasCr_)) {
                out_.copyBytes(data.substr(seg, q - seg));
                out_.copyBytes(kCrLf);
                seg = q + 1;
            }
            pos = q + 1;
            lineStart_ = true;
        }
        const std::size_t end = carry.empty() ? data.size() : pos;
        out_.copyBytes(data.substr(seg, end - seg));
        lastWasCr_ = end > 0 && data[end - 1] == '\r';
        pending_.swap(carry);
    }

    // Settles what the last chunk left open: a comment line without a line break is replaced here,
    // and held-back bytes such as "[K" are written as an ordinary line. An empty input gives just
    // the new comment line.
    void finish() {
        if (skipping_) {
            out_.commentLine(comment_);
            replaced_ = true;
        } else {
            out_.copyBytes(pending_);
            if (!empty_ && lastByte_ != '\n')
                out_.copyBytes(kCrLf);
        }
        if (!replaced_)
            out_.commentLine(comment_);
    }

private:
    CatalogueWriter& out_;
    std::string_view comment_;
    std::string pending_;  // a line start too short to judge, put before the next chunk
    bool lineStart_ = true;
    bool skipping_ = false;  // inside the comment line being replaced
    bool replaced_ = false;
    bool lastWasCr_ = false;
    bool empty_ = true;
    char lastByte_ = '\n';
};

}  // namespace

bool writeDialogComment(const std::string& path, std::string_view comment, std::string* error) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const std::string unreadable = "\"" + path + "\" kann nicht gelesen werden.";
    platform::File in;
    if (!in.openForReading(path).ok()) {
        if (error)
            *error = unreadable;
        return false;
    }
    CatalogueWriter out;
    if (!out.openFile(path, error))
        return false;

    CommentRewrite rewrite(out, comment);
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    for (;;) {
        const platform::ReadResult r = in.read(chunk.get(), kChunk);
        if (!r.ok()) {
            out.abandon();
            if (error)
                *error = unreadable;
            return false;
        }
        if (r.bytes == 0)
            break;
        rewrite.feed(std::string_view(chunk.get(), r.bytes));
    }
    rewrite.finish();
    // Windows cannot rename over a file that is still open.
    (void)in.close();
    return out.commit(error);
}

}  // namespace sorvinex
