#pragma once
// Rules of the catalogue commands of the main window: rename, delete and the help file.
#include <string>
#include <string_view>

#include "core/catalogue/catalogue_names.h"  // checkCatalogueName

namespace sorvinex {

// The name the rename dialog hands back for the typed text: a trailing ".sorvx" (exactly
// in this letter case) is dropped.
std::string renameDialogName(std::string_view typed);

// The file `fileName` in `folder`; an empty folder means the file system's root.
std::string catalogueFilePath(std::string_view folder, std::string_view fileName);
// The last component of `path`.
std::string fileNameOf(std::string_view path);
// The folder that holds the file `path`.
std::string folderOf(std::string_view path);
// A file (or a link to one) exists at `path`; folders do not count.
bool isRegularFile(const std::string& path);

enum class CatalogueOpStatus { Done, Identical, Missing, Failed };

struct CatalogueOpResult {
    CatalogueOpStatus status = CatalogueOpStatus::Failed;
    std::string newPath;  // the renamed file
    std::string message;  // why it failed, for the user
};

// Whether a catalogue in `folder` can be renamed: the folder is gone (a removed medium), the
// system refuses writing there, or it may be tried.
enum class RenameFolderState { Writable, NotFound, WriteProtected };
RenameFolderState renameFolderState(const std::string& folder);

// Renames the catalogue file `oldPath` to `newName` + ".sorvx" in the folder that holds it.
// Never replaces another file and never moves the file out of its folder. The same name
// with the extension in another letter case ("x.SORVX" for "x") is no change.
CatalogueOpResult renameCatalogue(const std::string& oldPath, std::string_view newName);
// Deletes the catalogue file `path`; a folder is never removed.
CatalogueOpResult deleteCatalogue(const std::string& path);

// Texts of the commands.
std::string renameNotFoundText(std::string_view fileName);
std::string deleteNotFoundText(std::string_view fileName);
std::string deleteQuestionText(std::string_view caption);

// The manual beside the program: "help/" + kHelpFileName when installed, else kHelpFileName.
// Windows opens its compiled help; elsewhere the manual is one HTML page, which every
// desktop opens in the browser.
#ifdef _WIN32
inline constexpr const char* kHelpFileName = "Sorvinex.chm";
#else
inline constexpr const char* kHelpFileName = "Sorvinex.html";
#endif
std::string helpFilePath(std::string_view programFolder, bool installed);
std::string helpMissingText(std::string_view helpFile);
inline constexpr const char* kHelpOpenFailedText =
    "Die Hilfedatei konnte nicht geöffnet werden.\r\nMöchten Sie stattdessen die Online-Hilfe "
    "im Browser aufrufen?";

}  // namespace sorvinex
