#pragma once
// The read-in walk: lists a folder tree depth-first and writes it as a catalogue while it
// goes. One sorted level per open folder is held in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvinex {

// One entry of the folder being processed.
struct TFileEntry {
    std::string Name;
    bool IsDirectory = false;
    bool IsLink = false;  // a symbolic link or junction (to a folder when IsDirectory)
};

// Read-in order of one level: names compared byte-wise after mapping a-z to A-Z, a
// prefix first; names equal after that are ordered by their raw bytes.
int CompareFileEntries(const TFileEntry& a, const TFileEntry& b) noexcept;

// `pfad` when it has at most `maxLen` bytes, else "..." and the longest tail of at most
// maxLen - 3 bytes that starts on a character.
std::string KuerzePfad(std::string_view pfad, std::size_t maxLen);

struct DriveInfo {
    std::string letter;  // first character of the folder upper-cased (a-z) + ":"
    std::string label;   // volume label, empty when there is none
};
DriveInfo GetDriveInfo(const std::string& directory);

// What the walk reports to the window that runs it.
class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    // Looked at before every entry.
    virtual bool stopRequested() = 0;
    // Once per folder, after its line is written and before it is entered: the window
    // shows the path and processes pending input here (which is how Esc arrives).
    virtual void enteringFolder(const std::string& relativePath) = 0;
    // The stop flag was found set before a folder entry; once per open level.
    virtual void stoppedBeforeFolder() = 0;
};

enum class WalkResult { Complete, Stopped, Failed };

struct WalkOutcome {
    WalkResult result = WalkResult::Failed;
    std::string error;  // why it failed (cannot create the file, disk full, ...)
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
};

struct WalkRequest {
    std::string directory;               // the folder read in, with a trailing separator
    std::string target;                  // the catalogue file to create or replace
    std::optional<std::string> comment;  // written as the comment line after the root line
};

// Writes drive line, root line, the comment line when given, one empty line, then every
// entry below `directory`. The target is replaced only when the walk completes: a stopped
// or failed walk leaves an existing catalogue as it was and no new or temporary file.
WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer);

}  // namespace sorvinex
