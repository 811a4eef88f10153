#pragma once
// Character-wise cutting of UTF-8 text: a cut never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvinex {

// Number of characters (code points; a stray byte counts as one).
std::size_t utf8Length(std::string_view s);
// The last `count` characters (all of `s` when it has fewer).
std::string_view utf8Right(std::string_view s, std::size_t count);
// The first `count` characters.
std::string_view utf8Left(std::string_view s, std::size_t count);
// `count` characters from the 1-based character position `start`; empty when `start` lies
// beyond the end.
std::string_view utf8Copy(std::string_view s, std::size_t start, std::size_t count);
// The longest tail of `s` that has at most `maxBytes` bytes and starts on a character.
std::string_view utf8TailBytes(std::string_view s, std::size_t maxBytes);
// Length of the well-formed UTF-8 character starting at s[i] (shortest form, no surrogates,
// at most U+10FFFF), else 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);
// Every byte belongs to a well-formed character.
bool isValidUtf8(std::string_view s);

}  // namespace sorvinex
