/*
 * Turns volume data, file totals and timestamps into single catalogue lines and reads them back.
 * Values are percent-encoded on the way out and decoded only after a line is split, so a blank can
 * separate the pairs. Looking up the volume line of a file starts at the file's end, widens while
 * the lines read decide nothing, and falls back to one forward pass. Times go through plain
 * calendar arithmetic, independent of locale and time zone. No state is kept between calls;
 * unknown values travel as empty strings or optionals.
 */
#include "core/catalogue/medium_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
#include "platform/file_io.h"
#include "platform/volume_identity.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

// A blank would end a pair early and a line feed would end the line, so neither may stand raw in a
// value. "%" is included so that a literal "%41" in a value is not decoded to "A" later. The
// parameter is unsigned so that UTF-8 bytes from 0x80 up compare as large and stay unescaped.
bool needsEscape(unsigned char c) noexcept {
    return c <= 0x20 || c == 0x7F || c == '%';
}

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Plain decimal digits only: no sign, no blank, no overflow.
std::optional<std::uint64_t> parseCount(std::string_view text) noexcept {
    if (text.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops quietly at the first non-digit, so "12x" would pass as 12 without the check
    // that the whole text was used.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

void putPair(std::string& out, std::string_view key, std::string_view value) {
    // The prefix already ends in a blank, so the first pair adds none. This needs `out` to start
    // with the prefix.
    if (out.size() > kMediumPrefix.size())
        out += ' ';
    out += key;
    out += '=';
    out += percentEncode(value);
}

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year. The month formula below then needs no leap-year case.
    y -= m <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down for negative years, so
    // that `yoe` stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, 719468 the days from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 the values are era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The exact inverse of daysFromCivil: it works on the same 400-year eras and March-based years.
// Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January; the last line
// then adds the year back to reach 1970.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters only for the final day
    // of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Fills from the right and pads with zeros, so 7 in width 2 becomes "07". Digits beyond the width
// are dropped, so callers pass values that fit.
void putDigits(char* at, unsigned value, int width) noexcept {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Does not check the length: the caller must make sure that `at` + `width` lies within the text,
// as parseUtcTime does by comparing sizes first.
bool readDigits(std::string_view text, std::size_t at, int width, unsigned& value) noexcept {
    value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

bool startsWith(std::string_view s, std::string_view prefix) noexcept {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool isEntryLine(std::string_view line) noexcept {
    return startsWith(line, "[D] ") || startsWith(line, "[V] ") || startsWith(line, kInfoPrefix);
}

// The medium line of `lines`, taken from its end backwards; `decided` is false when the
// lines hold neither a medium line nor an entry line (the start of the file may hold one).
std::optional<MediumInfo> mediumFromEnd(const std::vector<std::string_view>& lines, bool& decided) {
    decided = true;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (startsWith(*it, kMediumPrefix))
            return parseMediumLine(*it);
        // Going backwards, an entry line met first means that no medium line follows the entries;
        // one further up would not count.
        if (isEntryLine(*it))
            return std::nullopt;
    }
    decided = false;
    return std::nullopt;
}

// The views are used after the local reader is gone, so they have to refer to `bytes`, which the
// caller must keep alive and unchanged.
std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> out;
    LineReader reader(bytes);
    std::string_view line;
    while (reader.next(line))
        out.push_back(line);
    return out;
}

}  // namespace

std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string percentDecode(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie within the value, so a "%" in its last two bytes is kept as it is.
        if (value[i] == '%' && i + 2 < value.size()) {
            const int hi = hexValue(value[i + 1]);
            const int lo = hexValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Continues behind the escape, so decoded text is not decoded again: "%2541"
                // becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

std::optional<std::string> pathBelowMountPoint(std::string_view folder,
                                               std::string_view mountPoint) {
    const auto normal = [](std::string_view p) {
        std::string r(p);
        std::replace(r.begin(), r.end(), '\\', '/');
        while (r.size() > 1 && r.back() == '/')
            r.pop_back();
        return r;
    };
    const std::string f = normal(folder);
    std::string m = normal(mountPoint);
    // With "/" reduced to nothing, the root follows the same rule as other mount points: for
    // "/home/x" the separator is expected at index 0 and "home/x" remains.
    if (m == "/")
        m.clear();
    // Drive letters and Windows paths compare without regard to ASCII case.
    const bool windows = m.size() >= 2 && m[1] == ':';
    const auto same = [windows](char a, char b) {
        if (windows) {
            a = a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a;
            b = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : b;
        }
        return a == b;
    };
    // The size is tested first because std::equal would otherwise read past the end of a shorter
    // `f`.
    if (f.size() < m.size() || !std::equal(m.begin(), m.end(), f.begin(), same))
        return std::nullopt;
    if (f.size() == m.size())
        return std::string();
    // The match must end at a separator; otherwise "/mnt/ab" would count as lying below "/mnt/a".
    if (f[m.size()] != '/')
        return std::nullopt;
    return f.substr(m.size() + 1);
}

MediumInfo mediumOfFolder(const std::string& folder) {
    MediumInfo info;
    // The mount table names real paths: a folder reached through a link is looked up there.
    std::error_code ec;
    const fs::path real = fs::canonical(toPath(folder), ec);
    // When the path cannot be resolved, the folder is looked up as it was given.
    const std::string where = ec ? folder : fromPath(real);
    const std::optional<platform::VolumeIdentity> volume = platform::volumeOfPath(where);
    if (!volume)
        return info;
    info.id = volume->id;
    info.fs = volume->fsType;
    info.size = volume->size;
    info.free = volume->free;
    info.path = pathBelowMountPoint(where, volume->mountPoint);
    return info;
}

std::string formatMediumLine(const MediumInfo& info) {
    std::string out(kMediumPrefix);
    if (!info.id.empty())
        putPair(out, "id", info.id);
    if (!info.fs.empty())
        putPair(out, "fs", info.fs);
    if (info.size)
        putPair(out, "size", std::to_string(*info.size));
    if (info.free)
        putPair(out, "free", std::to_string(*info.free));
    // Tests the optional, not the text: an empty path means the volume's root and is written as
    // "path=", while an unknown one is left out.
    if (info.path)
        putPair(out, "path", *info.path);
    if (info.files)
        putPair(out, "files", std::to_string(*info.files));
    if (info.bytes)
        putPair(out, "bytes", std::to_string(*info.bytes));
    if (!info.read.empty())
        putPair(out, "read", info.read);
    return out;
}

std::optional<MediumInfo> parseMediumLine(std::string_view line) {
    if (!startsWith(line, kMediumPrefix))
        return std::nullopt;
    MediumInfo info;
    std::string_view rest = line.substr(kMediumPrefix.size());
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view pair = rest.substr(0, blank);
        // Two blanks in a row yield an empty pair, which has no "=" and is skipped below.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = pair.substr(0, eq);
        // Decoding comes after both splits, so an encoded blank stays part of its value.
        const std::string value = percentDecode(pair.substr(eq + 1));
        if (key == "id") {
            info.id = value;
        } else if (key == "fs") {
            info.fs = value;
        } else if (key == "size") {
            info.size = parseCount(value);
        } else if (key == "free") {
            info.free = parseCount(value);
        } else if (key == "path") {
            info.path = value;
        } else if (key == "files") {
            info.files = parseCount(value);
        } else if (key == "bytes") {
            info.bytes = parseCount(value);
        } else if (key == "read") {
            // Text that is not a valid time becomes empty, which means unknown, so `read` holds
            // either a well-formed time or nothing.
            info.read = parseUtcTime(value) ? value : std::string();
        }
    }
    return info;
}

namespace {

// The medium line found in the last `tailBytes` of the file. `decided` is false where those
// bytes do not tell (a comment longer than them stands after the entries). Nullopt with
// `decided` set: no such line, or unreadable.
std::optional<MediumInfo> mediumInTail(const std::string& catalogueFile, std::size_t tailBytes,
                                       bool& decided) {
    // Set before the file is touched, so the error returns below count as final and the caller
    // does not try again with a larger tail.
    decided = true;
    platform::File file;
    if (!file.openForReading(catalogueFile).ok())
        return std::nullopt;
    const std::uint64_t size = file.sizeWhenOpened();
    const std::uint64_t start = size > tailBytes ? size - tailBytes : 0;
    if (start > 0 && !file.skip(start).ok())
        return std::nullopt;
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    std::size_t got = 0;
    // A single read may deliver fewer bytes than asked for; zero bytes mean the end of the file.
    while (got < tail.size()) {
        const platform::ReadResult r = file.read(tail.data() + got, tail.size() - got);
        if (!r.ok())
            return std::nullopt;
        if (r.bytes == 0)
            break;
        got += r.bytes;
    }
    // Cuts off the zero filling that remains if the file ended earlier than its size on opening
    // suggested.
    tail.resize(got);
    std::string_view view(tail);
    if (start > 0) {
        // The first line of the tail may be cut: only whole lines count.
        const std::size_t lf = view.find('\n');
        view = lf == std::string_view::npos ? std::string_view() : view.substr(lf + 1);
    }
    decided = false;
    std::optional<MediumInfo> found = mediumFromEnd(splitLines(view), decided);
    // With start at 0 the whole file was searched, so finding nothing is an answer too.
    decided = decided || start == 0;
    return found;
}

}  // namespace

std::optional<MediumInfo> readMediumInfo(const std::string& catalogueFile) {
    // The medium line stands after the entries; at most a comment line follows it. A few KiB
    // hold both nearly always (the catalogue list asks this of every catalogue); a long
    // comment needs more.
    for (const std::size_t tail : {std::size_t{4} << 10, std::size_t{64} << 10}) {
        bool decided = false;
        std::optional<MediumInfo> found = mediumInTail(catalogueFile, tail, decided);
        if (decided)
            return found;
    }

    // A comment longer than the tail: look at the whole file.
    LineReader reader;
    if (!reader.openFile(catalogueFile))
        return std::nullopt;
    std::string_view line;
    std::optional<MediumInfo> last;
    while (reader.next(line)) {
        // The parsed result owns its strings, so it stays valid when `line` moves on. An entry
        // line further down discards it, which leaves the last medium line after the last entry.
        if (startsWith(line, kMediumPrefix))
            last = parseMediumLine(line);
        else if (isEntryLine(line))
            last.reset();
    }
    // After a read error the unread rest could still have held an entry line, so the value found
    // so far is not returned.
    return reader.failed() ? std::nullopt : last;
}

bool writeUtcTime(std::int64_t unixSeconds, char* out) noexcept {
    static constexpr std::int64_t kDay = 86400;
    std::int64_t days = unixSeconds / kDay;
    std::int64_t secs = unixSeconds % kDay;
    // Division truncates toward zero, so times before 1970 leave a negative rest. For -1 the day
    // goes from 0 to -1 and the seconds become 86399, which gives 1969-12-31T23:59:59Z.
    if (secs < 0) {
        secs += kDay;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    // Checked before the first write, so `out` stays untouched on failure and the year fits its
    // four digits.
    if (y < 0 || y > 9999)
        return false;
    // Supplies the separators; the digits are then written over the zeros. The length leaves out
    // the literal's terminating zero.
    std::memcpy(out, "0000-00-00T00:00:00Z", kUtcTimeBytes);
    putDigits(out, static_cast<unsigned>(y), 4);
    putDigits(out + 5, m, 2);
    putDigits(out + 8, d, 2);
    const auto s = static_cast<unsigned>(secs);
    putDigits(out + 11, s / 3600, 2);
    putDigits(out + 14, s / 60 % 60, 2);
    putDigits(out + 17, s % 60, 2);
    return true;
}

std::string utcTimeText(std::int64_t unixSeconds) {
    char text[kUtcTimeBytes];
    if (!writeUtcTime(unixSeconds, text))
        return "-";
    // The buffer has no terminating zero, so the length must be given.
    return std::string(text, kUtcTimeBytes);
}

std::optional<std::int64_t> parseUtcTime(std::string_view text) {
    static constexpr std::string_view kForm = "0000-00-00T00:00:00Z";
    if (text.size() != kForm.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        // A "0" in the form marks a digit position, checked by readDigits below; other characters
        // must match exactly, so a lower-case "t" or a blank in place of "T" is refused.
        if (kForm[i] != '0' && text[i] != kForm[i])
            return std::nullopt;
    }
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 5, 2, mo) || !readDigits(text, 8, 2, d) ||
        !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) || !readDigits(text, 17, 2, s))
        return std::nullopt;
    static constexpr std::array<unsigned, 12> kMonthDays = {31, 29, 31, 30, 31, 30,
                                                            31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index. February allows 29 here, and the
    // leap-year test below narrows that. A leap second (60) is refused.
    if (mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap)
        return std::nullopt;
    // The day count is 64-bit, so the product does not overflow for years up to 9999. Example:
    // 1970-01-02T00:00:01Z gives 1 * 86400 + 1 = 86401.
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string formatInfoLine(const EntryDetails& details) {
    std::string out(kInfoPrefix);
    if (details.bytes)
        out += std::to_string(*details.bytes);
    else
        out += '-';
    out += ' ';
    out += details.modified ? utcTimeText(*details.modified) : std::string("-");
    return out;
}

std::optional<EntryDetails> parseInfoLine(std::string_view line) {
    if (!startsWith(line, kInfoPrefix))
        return std::nullopt;
    std::string_view rest = line.substr(kInfoPrefix.size());
    const std::size_t blank = rest.find(' ');
    EntryDetails out;
    // "-" needs no case of its own: it is no decimal number, so it parses to unknown, and the time
    // behaves the same way. Without a blank, the whole rest is taken as the size and the time
    // stays unknown.
    out.bytes = parseCount(rest.substr(0, blank));
    if (blank != std::string_view::npos)
        out.modified = parseUtcTime(rest.substr(blank + 1));
    return out;
}

}  // namespace sorvinex
