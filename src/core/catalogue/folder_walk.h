#pragma once
// The read-in walk: lists a folder tree depth-first and writes it as a catalogue while it
// goes. One sorted level per open folder is held in memory.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/catalogue/medium_line.h"
#include "platform/dir_listing.h"

namespace sorvinex {

// One entry of the folder being processed.
struct TFileEntry {
    std::string Name;
    bool IsDirectory = false;
    bool IsLink = false;               // a symbolic link or junction (to a folder when IsDirectory)
    platform::EntryStat Details = {};  // size and time, in a walk that stores them
};

// Read-in order of one level: names compared byte-wise after mapping a-z to A-Z, a
// prefix first; names equal after that are ordered by their raw bytes.
int CompareFileEntries(const TFileEntry& a, const TFileEntry& b) noexcept;

// `pfad` when it has at most `maxLen` bytes, else "..." and the longest tail of at most
// maxLen - 3 bytes that starts on a character.
std::string KuerzePfad(std::string_view pfad, std::size_t maxLen);

namespace walk {
// The drive line of a folder read in.
struct Volume {
    std::string letter;  // first character of the folder upper-cased (a-z) + ":"
    std::string label;   // volume label, empty when there is none
};
Volume volumeOf(const std::string& directory);
}  // namespace walk

// Why a folder got its line but no entries below it.
enum class NotEntered {
    LinkIntoTree,       // a link to a folder inside the tree: its entries stand under the real path
    LinkAboveTree,      // a link to the root or a folder that holds it
    LinkEnteredBefore,  // another link to the same folder was entered first
    LinkUnknownTarget,  // a link whose target the system cannot tell apart
    OwnAncestor,        // a folder mounted inside itself
    PseudoFileSystem,   // proc, sysfs, ...
    Unreadable,         // cannot be opened or listed
};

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
    // A folder whose line is written but whose entries are not (or not all) listed.
    virtual void folderNotEntered(const std::string& relativePath, NotEntered why) {
        (void)relativePath;
        (void)why;
    }
};

enum class WalkResult {
    Complete,
    Stopped,
    Failed,      // the catalogue could not be written
    Unreadable,  // the folder to read in cannot be opened; nothing is written
};

struct WalkOutcome {
    WalkResult result = WalkResult::Failed;
    std::string error;  // why it failed (cannot create the file, disk full, ...)
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;  // of the files whose size is known, in a walk that stores sizes
    // Folder lines written without the folder's entries, by reason.
    std::uint64_t linksNotEntered = 0;  // the reasons Link... of NotEntered
    std::uint64_t ownAncestors = 0;
    std::uint64_t pseudoFolders = 0;
    std::uint64_t unreadableFolders = 0;
};

// The sentence that tells the user which folders were not entered; empty when all were.
std::string notEnteredSentence(const WalkOutcome& outcome);

// The debug log's line for one folder that was not entered.
std::string notEnteredLogText(const std::string& relativePath, NotEntered why);

// The folder to read in cannot be opened.
std::string folderUnreadableText(const std::string& folder);

// Puts the entries of one level into the order they are written in. Called once per
// folder with all its entries; an empty one gives the read-in order.
using LevelSort = std::function<void(std::span<TFileEntry> entries)>;

// Header lines written as given instead of those made from the walked folder (a rewrite
// keeps the drive text and root of the catalogue it replaces).
struct WalkHeader {
    std::string driveLetter;
    std::string driveLabel;
    std::string root;  // the root line's value, unchanged
    std::optional<std::string> comment;
    bool emptyLine = true;
};

struct WalkRequest {
    std::string directory;               // the folder read in, with a trailing separator
    std::string target;                  // the catalogue file to create or replace
    std::optional<std::string> comment;  // written as the comment line after the root line
    LevelSort sortLevel = {};
    std::optional<WalkHeader> header = {};  // when given, `comment` is not used
    // An "[I] " line after every entry and the "[Medium] " line after the entries; without
    // them the catalogue holds names only.
    bool details = false;
};

// Writes drive line, root line, the comment line when given, one empty line, then every
// entry below `directory` (with `details`, each followed by its "[I] " line: a file's size
// and time, a folder's time, a link's own unless the walk enters it; then the "[Medium] "
// line). The target is replaced only when the walk completes: a stopped
// or failed walk (also one whose folder cannot be opened) leaves an existing catalogue as
// it was and no new or temporary file.
//
// Every real folder is entered, so its entries stand under its real path; only a folder
// that is one of its own parents (mounted inside itself; the same device and inode, or
// volume and file index) is not. A link to a folder (symbolic link, junction) gets its
// folder line and is entered only when it leads out of the tree, not to a folder that holds
// the tree, and no other link to the same folder was entered before. An identity of 0 is
// unknown: links are then told by their resolved paths. Folders below the root that lie on a
// pseudo file system (proc, sysfs, ...) are not entered; a root that is one is walked, and
// then no link leads the walk out of its file system.
WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer);

// The file system of a folder by its relative path ("" for the root); nullopt: unknown.
using FileSystemTypeOf =
    std::function<std::optional<platform::FileSystemType>(std::string_view relativePath)>;
// The identity of a folder by its relative path, given the one the system reports.
using FolderIdentityOf = std::function<std::optional<platform::FolderIdentity>(
    std::string_view relativePath, const std::optional<platform::FolderIdentity>& reported)>;

// What the walk would otherwise ask the system (tests place pseudo file systems, or file
// systems without identities, in a fixture tree this way); an empty member asks the system.
struct WalkProbe {
    FileSystemTypeOf fileSystemOf = {};
    FolderIdentityOf identityOf = {};
    // The volume part of the medium line (id, fs, size, free, path) of the walked folder.
    std::function<MediumInfo(const std::string& directory)> mediumOf = {};
};
WalkOutcome writeCatalogue(const WalkRequest& request, WalkObserver& observer,
                           const WalkProbe& probe);

}  // namespace sorvinex
