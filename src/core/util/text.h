#pragma once
// Small byte-level text helpers. Case rules map only ASCII A-Z.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvinex {

namespace platform {
struct LocalTime;
}

std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool endsWithIgnoreAsciiCase(std::string_view s, std::string_view suffix);
// Removes leading and trailing control characters and blanks (bytes <= 0x20).
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);

// Formats a time with the tokens yyyy, mm (month), dd, hh, nn (minutes), ss; every other
// character is copied.
std::string formatDateTime(const platform::LocalTime& t, std::string_view pattern);

// Sizes and times as the windows show them, German forms whatever the system's locale:
// "0 Bytes", "532 Bytes", "1,2 KB", "12,5 MB", "532 GB" (units of 1024, one decimal below
// 100), and "05.03.2024 14:07" in local time.
std::string germanSize(std::uint64_t bytes);
std::string germanDateTime(std::int64_t unixSeconds);
// "1.234.567": thousands separated by dots.
std::string germanCount(std::uint64_t n);

// Parses a whole decimal 32-bit integer (optional sign); false on anything else.
bool parseInt32(std::string_view s, int& out);

// Joins a folder and a name with exactly one platform separator.
std::string joinPath(std::string_view folder, std::string_view name);
// Adds the platform separator when the path does not end in one.
std::string withTrailingDelimiter(std::string_view path);

}  // namespace sorvinex
