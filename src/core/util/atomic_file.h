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

// A fresh name beside `path` for the file that will replace it ("<path>.<random>.tmp", the
// random part 16 lower-case hex digits). It never ends in the extension of `path`. A name
// within the file system's limit of one name that leaves no room for that gets a short one
// instead: "sorvinex<extension>.<random>.tmp" in the same folder.
std::string temporaryNameBeside(const std::string& path);

// Flushes the folder holding `path` so that a rename into it survives a power loss
// (POSIX; Windows replaces write-through). Best effort: some file systems cannot sync a
// folder, and the rename it protects has already happened.
void syncFolderOf(const std::string& path);

// Tests observe the folder flushes here; an empty function removes the observer.
void setFolderSyncObserver(std::function<void(const std::string& folder)> observer);

// True when the whole `fileName` has the form temporaryNameBeside gives beside a file that
// ends in `extension` (in any letter case): "Urlaub.sorvx.0123456789abcdef.tmp".
bool isTemporaryNameFor(std::string_view fileName, std::string_view extension);

// Removes what writers that were stopped, killed or crashed left in `folder`: regular files
// whose whole name is a temporary's for `extension` and whose lock this process can take.
// Every writer of this program holds the lock on its temporary, in whatever process, from
// its creation until it is renamed or removed. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::string& folder, std::string_view extension);
// Creates `path` as a new empty file; false when anything exists under that name or the
// file cannot be made. Never opens an existing file.
bool createNewFile(const std::string& path);

// Reads a whole file of at most `maxBytes`; false when it cannot be read or is larger.
bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace sorvinex
