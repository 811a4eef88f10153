#pragma once
// The matching rules of the catalogue search, on UTF-8 bytes. Lower-casing maps only ASCII
// A-Z; every other byte (umlauts included) compares exactly.
//
// Folder line (only with the folder option on): a hit when " " + lower(term) + " " occurs in
// the lower-cased folder path (root + relative path + separator). The path gets no blanks
// added, so a folder matches only where the term stands between two blanks inside it.
//
// File line: the tested text is the full path (folder option on) or the name after its last
// "\" or "/" (off). The term is lower-cased and trimmed. Substring mode: a hit when the term
// occurs in the lower-cased text. Whole-word mode, separators blank, hyphen and underscore:
// a hit when some occurrence of the term
//   - has a blank or the text's start before it and a blank or the text's end after it, or
//   - has the same hyphen or underscore on both sides, or
//   - has a separator before it and ends the text, or
//   - starts the text and has a separator after it.
// A term that is empty after trimming matches no file.
//
// Result line of a hit: "[\"" + drive text + "\"] " + folder path, full path or name.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/search/hit_list.h"

namespace sorvinex {

class SearchQuery {
public:
    SearchQuery(std::string_view typedTerm, bool wholeWords);

    // " " + lower-case(term) + " ": the folder rule's pattern.
    const std::string& spacedTerm() const noexcept { return spaced_; }
    // The spaced term trimmed (bytes <= 0x20 removed at both ends): the file rule's pattern.
    const std::string& plainTerm() const noexcept { return plain_; }
    bool wholeWords() const noexcept { return wholeWords_; }

    bool folderMatches(std::string_view folderPath) const noexcept;
    // `from`: the term is known not to occur in fileText before this offset.
    bool fileMatches(std::string_view fileText, std::size_t from = 0) const noexcept;

private:
    std::string spaced_;
    std::string plain_;
    bool wholeWords_;
};

// The same rules spelled out one string operation per condition (lower-cased copies, added
// blanks, find/starts_with/ends_with): the yardstick the fast scanner is tested against.
bool folderMatchesLiterally(const SearchQuery& query, std::string_view folderPath);
bool fileMatchesLiterally(const SearchQuery& query, std::string_view fileText);

// The text after the last "\" or "/" of a path (all of it when there is none).
std::string_view fileNamePart(std::string_view path) noexcept;

// A line starting with "[D]", "[V]", "[K]" or "[L]": the rest from its 4th byte, trimmed.
// Any other line (result lines start with "[\"") comes back unchanged.
std::string_view StripPrefix(std::string_view line) noexcept;

// A flag the search reads while it runs: an atomic, or a function such as "the worker's
// cancel flag or its thread's interruption request". Refers to, never owns, its source.
class FlagRef {
public:
    FlagRef(const std::atomic<bool>& flag) noexcept
        : source_(&flag), read_([](const void* s) noexcept {
              return static_cast<const std::atomic<bool>*>(s)->load(std::memory_order_relaxed);
          }) {}
    template <class F>
    requires(std::is_invocable_r_v<bool, F&> && !std::is_same_v<std::remove_cv_t<F>, FlagRef>)
        FlagRef(F& fn)
    noexcept
        : source_(&fn), read_([](const void* s) noexcept {
              return static_cast<bool>((*static_cast<F*>(const_cast<void*>(s)))());
          }) {}

    bool operator()() const noexcept { return read_(source_); }

private:
    const void* source_;
    bool (*read_)(const void*) noexcept;
};

struct SearchControl {
    // The folder option, read whenever a folder or file line is tested, so a change
    // applies to the lines tested after it.
    FlagRef folderOption;
    // Read before every catalogue, before every line that is tested and after every
    // kCancelPollBytes scanned; once it is true no further hit is added.
    FlagRef cancelled;
};
inline constexpr std::size_t kCancelPollBytes = std::size_t{64} << 10;

enum class ScanOutcome : std::uint8_t { Completed, Cancelled, Unreadable };
struct ScanResult {
    ScanOutcome outcome = ScanOutcome::Completed;
    // Cancelled: offset of the first byte of the catalogue not looked at.
    std::uint64_t stoppedAt = 0;
};

// The search of one catalogue done the plain way: every line split, classified and made
// into a path, and the literal rules applied. Appends the hits to `hits` in line order.
ScanResult searchCatalogueReference(std::string_view bytes, const SearchQuery& query,
                                    const SearchControl& control, HitList& hits);

}  // namespace sorvinex
