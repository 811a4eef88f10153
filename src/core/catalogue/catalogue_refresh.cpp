#include "core/catalogue/catalogue_refresh.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/medium_line.h"
#include "core/catalogue/medium_place.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"

namespace sorvinex {

namespace {

namespace fs = std::filesystem;

// Exactly one ASCII letter and a colon: "E:" passes, "E:\" and "/:" do not.
bool isDriveLetter(std::string_view letter) {
    return letter.size() == 2 && letter[1] == ':' &&
           ((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z'));
}

// A root this system can walk: a Windows root ("E:\...") is none on POSIX, a POSIX root
// none on Windows.
bool isAbsoluteHere(const std::string& root) {
#ifdef _WIN32
    // Read from the text alone: a root holding bytes no path can have (a catalogue from
    // elsewhere) is still a root, whose folder is then not found.
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // Makes the index 2 used below valid.
    if (root.size() < 3)
        return false;
    // "E:\data" is a root, "E:data" is not: without the separator it would depend on the drive's
    // current folder.
    if (isDriveLetter(std::string_view(root).substr(0, 2)))
        return separator(root[2]);
    // Otherwise only a network path counts: two separators followed by something that is no third
    // one.
    return separator(root[0]) && separator(root[1]) && !separator(root[2]);
#else
    return !root.empty() && root.front() == '/';
#endif
}

// Stops at the first folder or file line, so a large catalogue is not read through. One that
// cannot be opened counts as having no entries.
bool hasEntries(const std::string& file) {
    LineReader lines;
    if (!lines.openFile(file))
        return false;
    std::string_view line;
    while (lines.next(line)) {
        const LineKind kind = classifyForSearch(line).kind;
        if (kind == LineKind::Folder || kind == LineKind::File)
            return true;
    }
    return false;
}

void driveUnavailable(const RefreshState& state) {
    dialogs().startDialog("Fehler",
                          "Das Laufwerk \r\n" + state.DriveLetter + " (" + state.DriveName + ")" +
                              "\r\n" + "ist nicht verfügbar. Vorgang abgebrochen.",
                          diError, dbOK);
}

// Another medium in the drive, or on POSIX nothing mounted on the folder: the label of
// the file system now holding the root differs from the stored one.
std::string otherMediumQuestion(const RefreshState& state, const std::string& current) {
    const std::string now = current.empty() ? "hat keine Bezeichnung" : "heißt \"" + current + "\"";
    const std::string stored = state.DriveName.empty()
                                   ? "von einem Datenträger ohne Bezeichnung"
                                   : "vom Datenträger \"" + state.DriveName + "\"";
    return "Der Datenträger im Laufwerk " + state.DriveLetter + " " + now +
           ",\r\ndas Archiv stammt aber " + stored +
           ".\r\n\r\nSoll das Archiv trotzdem aktualisiert werden?";
}

void rootMissing(const std::string& root) {
    dialogs().startDialog(
        "Fehler", "Das Verzeichnis \r\n" + root + "\r\nwurde nicht gefunden. Vorgang abgebrochen.",
        diError, dbOK);
}

std::string emptySourceQuestion(const std::string& root) {
    return "Das Verzeichnis\r\n" + root +
           "\r\nist leer. Möglicherweise ist der Datenträger nicht eingelegt.\r\n\r\nSoll die "
           "Dateiliste des Archivs wirklich geleert werden?";
}

// Same label, another medium: the identity stored at the read-in differs from this one's.
std::string otherIdentityQuestion(const RefreshState& state, const std::string& current) {
    return "Der Datenträger im Laufwerk " + state.DriveLetter +
           " ist nicht der, von dem das Archiv stammt" +
           (current.empty() ? std::string() : " (beide heißen \"" + current + "\")") +
           ".\r\n\r\nSoll das Archiv trotzdem aktualisiert werden?";
}

std::string movedMediumQuestion(const RefreshState& state, const std::string& storedRoot,
                                const MediumPlace& place, std::size_t i) {
    const std::string where = place.storedRootElsewhere
                                  ? "liegt nicht auf dem Datenträger des Archivs. "
                                  : "wurde nicht gefunden. ";
    const std::string medium =
        mediumWords(state.DriveName, place.identified[i], true) +
        (place.identified[i] ? " ist jetzt hier eingehängt:\r\n" : " ist hier eingehängt:\r\n");
    return "Das Verzeichnis\r\n" + storedRoot + "\r\n" + where + medium + place.roots[i] +
           "\r\n\r\nSoll das Archiv von dort aktualisiert werden?";
}

std::optional<platform::VolumeIdentity> volumeOfFolder(const RefreshOptions& options,
                                                       const std::string& folder) {
    if (options.volumeOf)
        return options.volumeOf(folder);
    if (options.volumeLabel) {
        platform::VolumeIdentity v;
        v.label = options.volumeLabel(folder);
        return v;
    }
    return platform::volumeOfPath(folder);
}

void keptUnchanged(WalkHost& host) {
    host.setStatusText(1, "Die Datenbank wurde nicht verändert!");
}

}  // namespace

namespace refresh {

std::string questionText(const std::string& name, const std::string& letter,
                         const std::string& label) {
    return "Für die Aktualisierung der Datenbank\r\n\r\n\"" + name + "\"" + "\r\n" + "\r\n" +
           "stellen Sie bitte sicher, dass das Laufwerk " + "\r\n" + "\r\n" + letter + " (" +
           label + ")" + "\r\n" + "\r\n" + "erreichbar ist und drücken OK!" + "\r\n" + "\r\n" +
           "Andernfalls den \"Abbrechen\"-Button klicken";
}

bool GetDriveInfo(RefreshState& state, const std::string& file, bool regularFile,
                  std::string& root) {
    state.SORVXFile = file;
    state.DriveLetter.clear();
    state.DriveName.clear();
    state.Comment.reset();
    state.MediumId.clear();
    state.MediumPath.reset();
    root.clear();
    std::error_code ec;
    if (!regularFile || !fs::is_regular_file(toPath(file), ec)) {
        dialogs().showMessage("Fehler: Die Datei \"" + file + "\" existiert nicht.");
        return false;
    }
    LineReader lines;
    if (!lines.openFile(file)) {
        dialogs().showMessage("Fehler: Die Datei \"" + file + "\" kann nicht gelesen werden.");
        return false;
    }
    RefreshHeader header = readRefreshHeader(lines);
    if (lines.failed()) {
        dialogs().showMessage("Fehler: Die Datei \"" + file + "\" kann nicht gelesen werden.");
        return false;
    }
    state.DriveLetter = std::move(header.driveLetter);
    state.DriveName = std::move(header.driveLabel);
    state.Comment = std::move(header.comment);
    root = std::move(header.root);
    if (auto medium = readMediumInfo(file)) {
        state.MediumId = std::move(medium->id);
        state.MediumPath = std::move(medium->path);
    }
    return true;
}

RefreshResult ReadAllData(RefreshState& state, const std::string& storedRoot, WalkHost& host,
                          const RefreshOptions& options) {
    std::string root = storedRoot;
    // The medium may be mounted at another place now (another user's folder, another
    // letter), and its old place may hold another medium or an empty folder: refreshed from
    // the medium's place only when the user says so.
    const StoredMedium stored{storedRoot, state.DriveName, state.MediumId, state.MediumPath};
    const MediumPlace place = findMediumPlace(
        stored, options.mountedVolumes ? options.mountedVolumes() : platform::mountedVolumes(),
        isExistingFolder,
        [&](const std::string& folder) { return volumeOfFolder(options, folder); });
    if (!place.roots.empty()) {
        std::size_t chosen = 0;
        while (chosen < place.roots.size() &&
               !askYesNoDefaultNo("Archiv aktualisieren",
                                  movedMediumQuestion(state, storedRoot, place, chosen)))
            ++chosen;
        if (chosen == place.roots.size()) {
            keptUnchanged(host);
            return RefreshResult::Refused;
        }
        root = place.roots[chosen];
        state.DriveLetter = driveLetterOf(root);
    }
    if (isDriveLetter(state.DriveLetter) && !platform::driveExists(state.DriveLetter[0])) {
        driveUnavailable(state);
        return RefreshResult::Refused;
    }
    if (root.empty() || !isAbsoluteHere(root)) {
        dialogs().showMessage("Fehler: Kein gültiges Root-Verzeichnis.");
        return RefreshResult::Refused;
    }
    std::error_code ec;
    // The drive is there (or, without drive letters, cannot be told): the folder is gone.
    if (!fs::is_directory(toPath(root), ec)) {
        rootMissing(root);
        return RefreshResult::Refused;
    }
    std::vector<platform::FolderEntry> top;
    if (!platform::listFolder(root, top)) {
        dialogs().startDialog("Fehler", folderUnreadableText(root), diError, dbOK);
        return RefreshResult::Refused;
    }

    // Also when only one of them has a label: an unlabelled stick's catalogue must not take
    // the listing of a labelled medium mounted at the same place without a question.
    // Where both identities are known they decide: a renamed medium is still the medium, and
    // another of the same label is not.
    const std::string current =
        trim(options.volumeLabel ? options.volumeLabel(root) : platform::volumeLabel(root));
    const auto volume = state.MediumId.empty() ? std::nullopt : volumeOfFolder(options, root);
    const bool identityKnown = volume && !volume->id.empty();
    if (identityKnown && volume->id != state.MediumId &&
        !askYesNoDefaultNo("Warnung", current != trim(state.DriveName)
                                          ? otherMediumQuestion(state, current)
                                          : otherIdentityQuestion(state, current))) {
        keptUnchanged(host);
        return RefreshResult::Refused;
    }
    if (!identityKnown && current != trim(state.DriveName) &&
        !askYesNoDefaultNo("Warnung", otherMediumQuestion(state, current))) {
        keptUnchanged(host);
        return RefreshResult::Refused;
    }
    if (top.empty() && hasEntries(state.SORVXFile) &&
        !askYesNoDefaultNo("Warnung", emptySourceQuestion(root))) {
        keptUnchanged(host);
        return RefreshResult::Refused;
    }

    host.setStatusText(0, "ESC für Abbruch!");
    WalkRequest request{root, state.SORVXFile, std::nullopt};
    request.sortLevel = options.sortLevel;
    request.header = WalkHeader{state.DriveLetter, state.DriveName, root, state.Comment, false};
    request.details = options.saveDetails;
    WalkProgress observer(state.StopLoading, host, root, WalkProgress::StopNotice::None);
    const WalkOutcome outcome = writeCatalogue(request, observer);

    RefreshResult result = RefreshResult::Failed;
    switch (outcome.result) {
        case WalkResult::Complete:
            result = RefreshResult::Refreshed;
            dialogs().startDialog("Hinweis", "Die Datenbank wurde erfolgreich aktualisiert.",
                                  diInfo, dbOK);
            break;
        case WalkResult::Stopped:
            result = RefreshResult::Stopped;
            dialogs().startDialog("Abbruch", "Das Aktualisieren wurde vom Benutzer abgebrochen!",
                                  diWarning, dbOK);
            break;
        case WalkResult::Unreadable:
            dialogs().startDialog("Fehler", outcome.error, diError, dbOK);
            break;
        case WalkResult::Failed:
            dialogs().startDialog("Fehler",
                                  "Die Datenbank konnte nicht aktualisiert werden:\r\n" +
                                      outcome.error +
                                      "\r\n\r\nDie bisherige Datei bleibt unverändert.",
                                  diError, dbOK);
            break;
    }
    host.setStatusText(1, "");
    return result;
}

RefreshResult RefreshData(RefreshState& state, const std::optional<RefreshTarget>& selected,
                          WalkHost& host, const RefreshOptions& options) {
    if (!selected) {
        dialogs().startDialog("Fehler", "Bitte eine Datei zur Aktualisierung auswählen!", diError,
                              dbOK);
        return RefreshResult::NotStarted;
    }
    std::string root;
    if (!GetDriveInfo(state, selected->file, selected->regularFile, root))
        return RefreshResult::NotStarted;
    // The answer is the index of the button: 0 is "OK", and anything else ends the refresh with
    // the file untouched.
    if (dialogs().questionDialog(
            "Archiv aktualisieren",
            questionText(selected->caption, state.DriveLetter, state.DriveName),
            MessageIcon::Question, {"OK", "Abbrechen"}) != 0)
        return RefreshResult::NotStarted;
    host.setStatusText(1, "Die Aktualisierung der Daten kann eine Weile dauern!");
    host.processEvents();
    // Cleared after the pending events have been handled, so a stop they may have set, or one left
    // from an earlier refresh, does not end the new walk at once.
    state.StopLoading = false;
    return ReadAllData(state, root, host, options);
}

}  // namespace refresh

}  // namespace sorvinex
