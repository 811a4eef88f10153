#pragma once
// Renaming and deleting single files without ever replacing or removing something else.
#include <string>

namespace sorvinex::platform {

enum class FileOpError {
    None,
    NotFound,
    AlreadyExists,
    NameTooLong,
    AccessDenied,
    InvalidName,
    IsFolder,
    NoSpace,  // the medium is full (no blocks or no free file entries)
    Other
};

struct FileOpResult {
    FileOpError error = FileOpError::None;
    std::string systemText;  // the system's own description of the error
    bool ok() const { return error == FileOpError::None; }
};

// Renames the file `from` to `to` (both UTF-8 paths) in one step. An existing `to` is never
// replaced; renaming a file to another letter case of its own name is allowed.
FileOpResult renameNoReplace(const std::string& from, const std::string& to);

// Deletes the file (or link) `path`; a folder is never removed.
FileOpResult deleteFile(const std::string& path);

}  // namespace sorvinex::platform
