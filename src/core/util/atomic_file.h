#pragma once
// Files written completely or not at all: a temporary file beside the target, flushed,
// then renamed over the target.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sorvinex {

// On failure the target is untouched, no temporary file is left and `error` (when
// given) holds the reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// A fresh name beside `path` for the file that will replace it ("<path>.<random>.tmp").
std::string temporaryNameBeside(const std::string& path);

// Flushes the folder holding `path` so that a rename into it survives a power loss
// (POSIX; Windows replaces write-through). Best effort: some file systems cannot sync a
// folder, and the rename it protects has already happened.
void syncFolderOf(const std::string& path);

// Tests observe the folder flushes here; an empty function removes the observer.
void setFolderSyncObserver(std::function<void(const std::string& folder)> observer);

// Reads a whole file of at most `maxBytes`; false when it cannot be read or is larger.
bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace sorvinex
