#include "core/catalogue/catalogue_ops.h"

#include <filesystem>

#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/folder_walk.h"
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace sorvinex {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The message dialog breaks a long name over lines: it is shown whole, so the user can
// tell which file is meant.
std::string shownName(std::string_view name) {
    return std::string(name);
}

std::string reasonText(const platform::FileOpResult& r) {
    using platform::FileOpError;
    switch (r.error) {
        case FileOpError::AlreadyExists:
            return "Es gibt bereits eine Datei mit diesem Namen.";
        case FileOpError::NameTooLong:
            return "Der Name ist zu lang.";
        case FileOpError::InvalidName:
            return "Der Name ist als Dateiname nicht erlaubt.";
        case FileOpError::AccessDenied:
            return "Keine Schreibrechte im Datenbankverzeichnis.";
        case FileOpError::NotFound:
            return "Die Datei wurde nicht gefunden.";
        case FileOpError::IsFolder:
            return "Das ist ein Verzeichnis, keine Datei.";
        case FileOpError::NoSpace:
            return "Auf dem Datenträger ist kein Platz mehr frei.";
        default:
            return "Systemmeldung: " + r.systemText;
    }
}

std::string renameFailureText(std::string_view oldName, std::string_view newName,
                              const std::string& reason) {
    return "Die Datei \"" + shownName(oldName) + "\" konnte nicht in \"" + shownName(newName) +
           "\" umbenannt werden.\r\n" + reason;
}

}  // namespace

// Drops one extension at most: "a.sorvx.sorvx" becomes "a.sorvx", while "a.SORVX" stays as typed.
std::string renameDialogName(std::string_view typed) {
    const std::string_view ext = kCatalogueExtension;
    if (typed.ends_with(ext))
        typed.remove_suffix(ext.size());
    return std::string(typed);
}

std::string catalogueFilePath(std::string_view folder, std::string_view fileName) {
    return joinPath(withTrailingDelimiter(folder), fileName);
}

std::string fileNameOf(std::string_view path) {
    // Trailing separators go first, so "/db/x.sorvx/" still gives "x.sorvx". The size test keeps a
    // lone "/" from being stripped away; its last component is then the empty string.
    while (path.size() > 1 && isSeparator(path.back()))
        path.remove_suffix(1);
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOf(std::string_view path) {
    return fromPath(toPath(path).parent_path());
}

bool isRegularFile(const std::string& path) {
    // The overload with an error code does not throw for a failed lookup: a path that cannot be
    // examined counts as no regular file.
    std::error_code ec;
    return std::filesystem::is_regular_file(toPath(path), ec);
}

RenameFolderState renameFolderState(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(toPath(folder), ec))
        return RenameFolderState::NotFound;
    // A rename takes no new file: asking the system for the right leaves the folder as it
    // is, and a full medium does not pass for a write-protected one.
    return platform::writeAllowed(folder) ? RenameFolderState::Writable
                                          : RenameFolderState::WriteProtected;
}

CatalogueOpResult renameCatalogue(const std::string& oldPath, std::string_view newName) {
    if (!isRegularFile(oldPath))
        return {CatalogueOpStatus::Missing, {}, renameNotFoundText(fileNameOf(oldPath))};
    const std::string oldName = fileNameOf(oldPath);
    // With "x.SORVX" on disk and "x" typed, both full names have 7 bytes, the old one starts with
    // "x" and the rest differs from the extension in letter case only, so nothing is renamed.
    // Typing "X" fails the prefix test, which is case-sensitive, and goes on as a real rename.
    const std::string newFileName = std::string(newName) + kCatalogueExtension;
    // The list shows "x.SORVX" as "x": taking that name unchanged changes nothing.
    if (oldName.size() == newFileName.size() && oldName.starts_with(newName) &&
        equalsIgnoreAsciiCase(std::string_view(oldName).substr(newName.size()),
                              kCatalogueExtension))
        return {CatalogueOpStatus::Identical, oldPath, {}};
    // Checked after the unchanged case, so a file whose present name breaks the rules can still be
    // confirmed as it is.
    if (const NameProblem problem = checkCatalogueName(newName); problem != NameProblem::None)
        return {CatalogueOpStatus::Failed,
                {},
                renameFailureText(oldName, newFileName,
                                  problem == NameProblem::TooLong
                                      ? "Der Name ist zu lang."
                                      : "Der Name ist als Dateiname nicht erlaubt.")};
    const std::string newPath = catalogueFilePath(folderOf(oldPath), newFileName);
    // A file already holding the new name is left for this call to report. A test made beforehand
    // would leave a gap in which such a file could still appear.
    const platform::FileOpResult r = platform::renameNoReplace(oldPath, newPath);
    if (!r.ok())
        return {
            CatalogueOpStatus::Failed, {}, renameFailureText(oldName, newFileName, reasonText(r))};
    // Reached only once the rename has succeeded; nothing that happens here changes the reported
    // result.
    syncFolderOf(newPath);
    return {CatalogueOpStatus::Done, newPath, {}};
}

CatalogueOpResult deleteCatalogue(const std::string& path) {
    // A folder at this path ends here as Missing too, so it never reaches the delete call.
    if (!isRegularFile(path))
        return {CatalogueOpStatus::Missing, {}, deleteNotFoundText(fileNameOf(path))};
    const platform::FileOpResult r = platform::deleteFile(path);
    if (!r.ok())
        return {CatalogueOpStatus::Failed,
                {},
                "Die Datei \"" + shownName(fileNameOf(path)) +
                    "\" konnte nicht gelöscht werden.\r\n" + reasonText(r)};
    return {CatalogueOpStatus::Done, {}, {}};
}

std::string renameNotFoundText(std::string_view fileName) {
    return "Datei " + std::string(fileName) + " nicht gefunden";
}

std::string deleteNotFoundText(std::string_view fileName) {
    return "Datei " + std::string(fileName) + " nichtgefunden";
}

std::string deleteQuestionText(std::string_view caption) {
    return "Soll die Datei\r\n\r\n\"" + std::string(caption) +
           "\"\r\n\r\n wirklich gelöscht werden?";
}

std::string helpFilePath(std::string_view programFolder, bool installed) {
    const std::string folder = withTrailingDelimiter(programFolder);
    return installed ? joinPath(joinPath(folder, "help"), kHelpFileName)
                     : joinPath(folder, kHelpFileName);
}

std::string helpMissingText(std::string_view helpFile) {
    return "Die Hilfedatei \r\n\r\n" + std::string(helpFile) + "\r\n\r\n wurde nicht gefunden!";
}

}  // namespace sorvinex
