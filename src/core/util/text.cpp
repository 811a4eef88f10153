/*
 * Small text helpers without shared state: ASCII case mapping and comparison, trimming, German
 * display of sizes, counts and times, strict integer parsing, and path joining. The case functions
 * go byte by byte and change only A-Z or a-z, so UTF-8 sequences and text lengths survive.
 * Platform differences enter only through the path delimiter and the local time conversion.
 */
#include "core/util/text.h"

#include <charconv>

#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {

namespace {
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
// A backslash counts only where it is the platform's own delimiter; elsewhere it can be part of a
// file name.
bool isDelimiter(char c) {
    return c == '/' || (platform::kPathDelim == '\\' && c == '\\');
}
}  // namespace

std::string asciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = lowerAscii(c);
    return r;
}

std::string asciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = upperAscii(c);
    return r;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool endsWithIgnoreAsciiCase(std::string_view s, std::string_view suffix) {
    // The length test must come first: with a longer suffix the subtraction would wrap and substr
    // would throw.
    return s.size() >= suffix.size() &&
           equalsIgnoreAsciiCase(s.substr(s.size() - suffix.size()), suffix);
}

// The result points into the memory of `s` and must not outlive it; text of nothing but blanks
// gives an empty view.
std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and would be trimmed as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return s.substr(b, e - b);
}

std::string trim(std::string_view s) {
    return std::string(trimView(s));
}

std::string germanSize(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Tenths of the unit, rounded; a value shown as 1024 or more moves to the next unit.
    std::size_t unit = 0;
    unsigned long long scale = 1024;
    for (;;) {
        // Quotient and remainder are scaled separately because bytes * 10 could overflow. 1536
        // bytes give 10 + 5 = 15 tenths, "1,5 KB".
        const unsigned long long tenths = (static_cast<unsigned long long>(bytes / scale) * 10 +
                                           ((bytes % scale) * 10 + scale / 2) / scale);
        // From 10235 tenths on, rounding to whole units would show 1024: 1048575 bytes reach 10240
        // tenths in KB and so become "1,0 MB".
        if (tenths >= 10235 && unit + 1 < std::size(kUnits)) {
            ++unit;
            scale *= 1024;
            continue;
        }
        std::string out;
        if (tenths < 1000) {
            out = std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
        } else {
            out = std::to_string((tenths + 5) / 10);
        }
        return out + " " + kUnits[unit];
    }
}

std::string germanDateTime(std::int64_t unixSeconds) {
    return formatDateTime(platform::localTimeOf(static_cast<std::time_t>(unixSeconds)),
                          "dd.mm.yyyy hh:nn");
}

std::string germanCount(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A full stop goes wherever a multiple of three digits remains: 1234567 becomes
        // "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

// Months are "mm" and minutes "nn"; characters that start no known field are copied as they stand.
std::string formatDateTime(const platform::LocalTime& t, std::string_view pattern) {
    std::string out;
    auto put = [&out](int v, size_t width) {
        std::string d = std::to_string(v);
        if (d.size() < width)
            out.append(width - d.size(), '0');
        out += d;
    };
    for (size_t i = 0; i < pattern.size();) {
        std::string_view rest = pattern.substr(i);
        if (rest.starts_with("yyyy")) {
            put(t.year, 4);
            i += 4;
        } else if (rest.starts_with("mm")) {
            put(t.month, 2);
            i += 2;
        } else if (rest.starts_with("dd")) {
            put(t.day, 2);
            i += 2;
        } else if (rest.starts_with("hh")) {
            put(t.hour, 2);
            i += 2;
        } else if (rest.starts_with("nn")) {
            put(t.minute, 2);
            i += 2;
        } else if (rest.starts_with("ss")) {
            put(t.second, 2);
            i += 2;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

bool parseInt32(std::string_view s, int& out) {
    // from_chars takes a minus but no plus, so one plus is removed here; the second test keeps
    // "+-5" from passing as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-' || s.front() == '+')
            return false;
    }
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Trailing characters, blanks, empty text and values beyond int all fail, leaving `out`
    // untouched.
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    out = value;
    return true;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string r(folder);
    if (!r.empty() && !isDelimiter(r.back()))
        r += platform::kPathDelim;
    // Only a non-empty folder strips the name's leading delimiters, so "a/" and "/b" give "a/b",
    // while an empty folder returns the name unchanged.
    while (!r.empty() && !name.empty() && isDelimiter(name.front()))
        name.remove_prefix(1);
    r += name;
    return r;
}

std::string withTrailingDelimiter(std::string_view path) {
    std::string r(path);
    // Unlike in joinPath, an empty path also gets a delimiter.
    if (r.empty() || !isDelimiter(r.back()))
        r += platform::kPathDelim;
    return r;
}

}  // namespace sorvinex
