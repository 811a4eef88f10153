/*
 * Reports a folder walk to the user: each folder entered goes to the status bar, skipped folders
 * go to the debug log, and a stop can raise a message.
 */
#include "core/catalogue/walk_progress.h"

#include <algorithm>

#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_format.h"
#include "core/config/debug_log.h"

namespace sorvinex {

namespace {

constexpr std::size_t kProgressPathLength = 60;

}  // namespace

// stop and host are kept as references, so both must outlive this object; a stop flag set later is
// seen through the reference.
WalkProgress::WalkProgress(const bool& stop, WalkHost& host, const std::string& root,
                           StopNotice notice)
    : stop_(stop), host_(host), slashes_(catalogueSeparator(root) == '/'), notice_(notice) {}

void WalkProgress::enteringFolder(const std::string& relativePath) {
    // Only the copy for display gets other separators.
    std::string shown = relativePath;
    if (slashes_)
        std::replace(shown.begin(), shown.end(), '\\', '/');
    host_.setStatusText(0, "ESC für Abbruch!");
    host_.setStatusText(1, "Lese Verzeichnis: " + KuerzePfad(shown, kProgressPathLength));
    // Comes after both texts are set, so that a repaint shows the new folder.
    host_.processEvents();
}

void WalkProgress::folderNotEntered(const std::string& relativePath, NotEntered why) {
    if (debugMode())
        DebugLog(notEnteredLogText(relativePath, why));
}

void WalkProgress::stoppedBeforeFolder() {
    if (notice_ == StopNotice::EachLevel)
        dialogs().showMessage("Abbruch durch StopLoading – Eintrag übersprungen!");
}

}  // namespace sorvinex
