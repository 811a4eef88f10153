#pragma once
// Files written completely or not at all: a temporary file beside the target, flushed,
// then renamed over the target.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvinex {

// On failure the target is untouched, no temporary file is left and `error` (when
// given) holds the reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// A fresh name beside `path` for the file that will replace it ("<path>.<random>.tmp").
std::string temporaryNameBeside(const std::string& path);

// Creates `path` as a new empty file; false when anything exists under that name or the
// file cannot be made. Never opens an existing file.
bool createNewFile(const std::string& path);

// Reads a whole file of at most `maxBytes`; false when it cannot be read or is larger.
bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace sorvinex
