#pragma once
// The refresh of a catalogue: the folder it was read from is walked again and the
// catalogue rewritten with the current contents, keeping its drive text, root and comment.
// The old catalogue stays as it was until the complete new one replaces it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/folder_walk.h"
#include "core/catalogue/walk_progress.h"
#include "platform/drives.h"
#include "platform/volume_identity.h"

namespace sorvinex {

// The refresh in progress; kept until the next one starts.
struct RefreshState {
    std::string SORVXFile;                  // the catalogue being refreshed
    std::string DriveLetter;                // from its drive line
    std::string DriveName;                  // the volume label from its drive line
    std::optional<std::string> Comment;     // its first comment line, written back unchanged
    std::string MediumId;                   // the medium's identity from its "[Medium] " line
    std::optional<std::string> MediumPath;  // its root below the medium's mount point
    bool StopLoading = false;               // set by Esc in the main window
};

struct RefreshOptions {
    // Order of the entries of one folder (the main window hands in the locale's
    // case-insensitive collation); empty: the read-in order.
    LevelSort sortLevel;
    // Label of the file system that holds a folder now; empty: the system's.
    std::function<std::string(const std::string& folder)> volumeLabel;
    // The volumes mounted now; empty: the system's.
    std::function<std::vector<platform::VolumeIdentity>()> mountedVolumes;
    // The volume holding an existing folder; empty: the system's, or with `volumeLabel` set
    // a volume of that label without an identity.
    std::function<std::optional<platform::VolumeIdentity>(const std::string& folder)> volumeOf;
    // Sizes, dates and the medium line in the rewritten catalogue.
    bool saveDetails = false;
};

// The catalogue chosen in the list.
struct RefreshTarget {
    std::string caption;  // the catalogue name
    std::string file;     // its file as listed
    bool regularFile = true;
};

enum class RefreshResult {
    Refreshed,   // the new listing replaced the old one
    NotStarted,  // nothing selected, file missing, or the question answered "Abbrechen"
    Refused,     // the source cannot be used, or the user kept the old listing
    Stopped,     // Esc
    Failed,      // the new catalogue could not be written
};

// The refresh's own steps; the read-in window has routines of the same names.
namespace refresh {

// The whole refresh of `selected` (nullopt: no row selected), with every question and
// message. The catalogue changes only when the result is Refreshed.
RefreshResult RefreshData(RefreshState& state, const std::optional<RefreshTarget>& selected,
                          WalkHost& host, const RefreshOptions& options);

// Sets SORVXFile and reads drive letter, label and root of `file`; false (after telling
// the user) when the file is missing or cannot be read.
bool GetDriveInfo(RefreshState& state, const std::string& file, bool regularFile,
                  std::string& root);

// Checks the source, walks `root` and rewrites SORVXFile; reports the outcome.
RefreshResult ReadAllData(RefreshState& state, const std::string& root, WalkHost& host,
                          const RefreshOptions& options);

// The question asked before a refresh.
std::string questionText(const std::string& name, const std::string& letter,
                         const std::string& label);

}  // namespace refresh

}  // namespace sorvinex
