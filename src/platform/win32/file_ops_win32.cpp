#include <windows.h>

#include "platform/file_ops.h"
#include "platform/win32/system_text.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

using win32::systemText;

FileOpResult failure(DWORD code) {
    FileOpError error = FileOpError::Other;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            error = FileOpError::NotFound;
            break;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            error = FileOpError::AlreadyExists;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            error = FileOpError::NameTooLong;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            error = FileOpError::AccessDenied;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            error = FileOpError::NoSpace;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            error = FileOpError::InvalidName;
            break;
        default:
            break;
    }
    return {error, systemText(code)};
}

}  // namespace

FileOpResult renameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target is refused; a change of letter
    // case of the same file is allowed by the system itself.
    if (MoveFileExW(win32::systemPath(from).c_str(), win32::systemPath(to).c_str(), 0))
        return {};
    return failure(GetLastError());
}

FileOpResult deleteFile(const std::string& path) {
    const std::wstring w = win32::systemPath(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    // DeleteFileW answers a plain folder with access denied, so folders are sorted out first to
    // give IsFolder. When the attributes cannot be read, DeleteFileW runs anyway and its error
    // supplies the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {FileOpError::IsFolder, systemText(ERROR_DIRECTORY)};
    if (DeleteFileW(w.c_str()))
        return {};
    return failure(GetLastError());
}

}  // namespace sorvinex::platform
