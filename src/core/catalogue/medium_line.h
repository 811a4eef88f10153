#pragma once
// What a catalogue knows beyond names: the "[Medium] " line after its entries (the volume it
// was read from, the listed files' count and size, when it was read) and the UTC times of
// the "[I] " lines. catalogue_format.md describes both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvinex {

struct MediumInfo {
    std::string id;                           // file-system UUID or volume serial; empty: unknown
    std::string fs;                           // file-system type; empty: unknown
    std::optional<std::uint64_t> size, free;  // bytes of the volume
    std::optional<std::string>
        path;  // read-in folder below the mount point, "/" separated, "" = root
    std::optional<std::uint64_t> files, bytes;  // listed files: count and total size
    std::string read;                           // UTC yyyy-mm-ddThh:mm:ssZ; empty: unknown

    bool operator==(const MediumInfo&) const = default;
};

inline constexpr std::string_view kMediumPrefix = "[Medium] ";

// "[Medium] id=… fs=… size=… free=… path=… files=… bytes=… read=…" without line end; unknown
// values are left out, values percent-encoded where they hold a blank, "%" or a control
// character.
std::string formatMediumLine(const MediumInfo& info);
// The line's values; nullopt when it does not start with "[Medium] " (exact case). A pair
// splits at its first "=". Unknown
// keys, pairs without "=" and numbers that are not plain decimals are ignored; a key given
// twice keeps its last value.
std::optional<MediumInfo> parseMediumLine(std::string_view line);
// The "[Medium] " line of a catalogue file: the last one after its last entry line (only a
// comment line may follow it). nullopt when there is none or the file cannot be read. Reads
// the file's end only, so it costs the same for a catalogue of any size.
std::optional<MediumInfo> readMediumInfo(const std::string& catalogueFile);

// The volume part (id, fs, size, free, path) of the medium line for a read-in of `folder`;
// what the system cannot tell stays unknown.
MediumInfo mediumOfFolder(const std::string& folder);
// `folder` below `mountPoint`, "/"-separated, "" for the mount point itself; nullopt when it
// does not lie there. "\\" counts as "/", and a Windows drive ignores the letters' case.
std::optional<std::string> pathBelowMountPoint(std::string_view folder,
                                               std::string_view mountPoint);

// Percent-encoding of a value: blank, "%", DEL and every byte below 0x20 become "%XX"
// (upper-case hex); other bytes, UTF-8 included, stay. Decoding takes "%" + two hex digits
// in either case; any other "%" stays as it is.
std::string percentEncode(std::string_view value);
std::string percentDecode(std::string_view value);

// ---- times ---------------------------------------------------------------------------

// Seconds since 1970-01-01 00:00:00 UTC as "yyyy-mm-ddThh:mm:ssZ" (years 0000-9999; a time
// outside gives "-").
std::string utcTimeText(std::int64_t unixSeconds);
// The same written to `out` (kUtcTimeBytes bytes, no terminating zero); false, and nothing
// written, for a time outside those years.
inline constexpr std::size_t kUtcTimeBytes = 20;
bool writeUtcTime(std::int64_t unixSeconds, char* out) noexcept;
// The reverse: nullopt for any text not of exactly that form or not a valid date and time.
std::optional<std::int64_t> parseUtcTime(std::string_view text);

// ---- [I] lines -------------------------------------------------------------------------

inline constexpr std::string_view kInfoPrefix = "[I] ";

// Size and last modification of the entry line before an "[I] " line.
struct EntryDetails {
    std::optional<std::uint64_t> bytes;    // "-" for a folder or when unknown
    std::optional<std::int64_t> modified;  // seconds since 1970 UTC; "-": unknown
    bool operator==(const EntryDetails&) const = default;
};
// "[I] <bytes> <time>", "-" for an unknown value, without line end.
std::string formatInfoLine(const EntryDetails& details);
// nullopt when the line does not start with "[I] ". An unreadable value counts as unknown.
std::optional<EntryDetails> parseInfoLine(std::string_view line);

}  // namespace sorvinex
