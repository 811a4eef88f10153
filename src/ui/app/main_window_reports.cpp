// Main window: duplicate files shown in the results view, and the export of catalogues.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_export.h"
#include "core/catalogue/duplicates.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_view.h"

namespace sorvinex {

namespace {

// A progress window that shows itself only for work of more than about a second; Esc or
// its button cancels, as Esc stops the search.
class ReportProgress {
public:
    // The range 0 to 1000 matches the permille values passed to operator().
    ReportProgress(QWidget* owner, const std::string& text)
        : dialog_(toQ(text), toQ("Abbrechen"), 0, 1000, owner) {
        dialog_.setWindowTitle(toQ("Sorvinex"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(1000);
        dialog_.setAutoClose(false);
        // With auto reset on, reaching 1000 would reset the dialog; it is left as it is until this
        // object is destroyed.
        dialog_.setAutoReset(false);
        clock_.start();
    }
    // The step of the core's progress: false once cancelled.
    bool operator()(int permille) {
        // Limits redrawing to once per 50 ms: after an update at 100 ms, a call at 130 ms is
        // skipped and one at 150 ms passes. The final 1000 is drawn regardless of the time.
        if (clock_.elapsed() - last_ >= 50 || permille >= 1000) {
            last_ = clock_.elapsed();
            dialog_.setValue(permille);
            // The menu handler has not returned to the event loop, so events are processed here to
            // repaint the window and notice a cancel.
            QApplication::processEvents();
        }
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
    // Lets the first call through at once: even at 0 ms the difference is 1000, well above 50.
    qint64 last_ = -1000;
};

}  // namespace

void TfrmMain::mnuDoppelteDateienClick() {
    // The groups found below replace the contents of slRohTreffer, so this must not happen under a
    // running search.
    if (searchRunning()) {
        setStatusText(1, "Bitte warten, bis die Suche beendet ist.");
        return;
    }
    DuplicateReport report;
    {
        // The block ends the progress window before the results are shown. std::ref passes this
        // very object, as the dialog inside it cannot be copied.
        ReportProgress progress(this, "Doppelte Dateien werden gesucht...");
        report = findDuplicates(cataloguesIn(OptPfadDatenbank), 0, std::ref(progress));
    }
    // Leaving before slRohTreffer is cleared keeps the earlier results after a cancel.
    if (report.cancelled) {
        setStatusText(1, "Suche nach doppelten Dateien abgebrochen");
        return;
    }
    // The groups take the place of a search's hits: the results view, its copy, its type
    // filter and its columns serve them as they serve hits.
    slRohTreffer.clear();
    for (const DuplicateGroup& g : report.groups) {
        slRohTreffer.append(duplicateGroupLine(report, g));
        // A group is a run of neighbouring entries in report.files: first 4 and count 3 give the
        // indexes 4, 5 and 6.
        for (std::size_t k = g.first; k < g.first + g.count; ++k) {
            const DuplicateFile& f = report.files[k];
            slRohTreffer.append(report.line(f));
            // Takes no index, so it has to follow the append of the line it belongs to.
            slRohTreffer.setLastDetails({f.bytes, f.modified});
        }
        slRohTreffer.append("");
    }
    pnlBackToArchivList->show();
    sptbtnBackToArchivList->show();
    // While the list is hidden, mnuExportierenClick ignores its selection and exports the whole
    // folder.
    lvDatabases->hide();
    FilterErgebnisseNachTyp(slRohTreffer);
    memSearchResults->show();
    setUsedDbCaption(true);
    setSearchCaption(toQ("Doppelte Dateien:"));
    setStatusText(0, "Gruppen doppelter Dateien: " + std::to_string(report.groups.size()));
    setStatusText(1, report.groups.empty() ? "Keine doppelten Dateien gefunden"
                                           : "Suche nach doppelten Dateien beendet");
}

void TfrmMain::mnuExportierenClick() {
    // The selected catalogue, or all of them.
    std::vector<NamedCatalogue> chosen;
    std::string fileName = "Archive";
    // A selection counts only while the list can be seen; behind the results view it would be an
    // invisible choice.
    if (const auto sel = selectedCatalogue(); sel && lvDatabases->isVisible()) {
        if (!sel->regularFile)
            return;
        chosen.push_back({sel->caption, sel->path});
        fileName = sel->caption;
    } else {
        chosen = cataloguesIn(OptPfadDatenbank);
    }
    if (chosen.empty()) {
        dialogs().showMessage("Keine Archive zum Exportieren vorhanden!");
        return;
    }
    const int format = dialogs().questionDialog(
        "Exportieren",
        "In welchem Format sollen die Einträge geschrieben werden?\n\nCSV: eine Tabelle für "
        "Tabellenkalkulationen\nEFU: die Dateiliste für Desktop-Suchprogramme",
        MessageIcon::Question, {"CSV", "EFU", "Abbrechen"});
    // The answer is the button's index: 0 is CSV and 1 is EFU. Anything else, such as 2 for
    // "Abbrechen", ends the command before a folder is asked for.
    if (format != 0 && format != 1)
        return;
    const std::optional<std::string> folder = dialogs().chooseFolder(
        "Ordner für die Exportdatei wählen",
        fromQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    if (!folder)
        return;
    // A selected catalogue with the caption "Fotos" and format 1 gives "Fotos.efu"; the whole
    // folder as CSV gives "Archive.csv".
    const std::string target = joinPath(*folder, fileName + (format == 0 ? ".csv" : ".efu"));
    std::error_code ec;
    // This overload reports a failed check through ec and returns false instead of throwing, so
    // the question appears only for a file that was found.
    if (std::filesystem::exists(toPath(target), ec) &&
        !askYesNoDefaultNo("Exportieren", "Die Datei " + target +
                                              " ist schon vorhanden.\nSoll sie ersetzt werden?"))
        return;
    ExportReport report;
    {
        ReportProgress progress(this, "Die Einträge werden exportiert...");
        report =
            exportCatalogues(chosen, target, format == 0 ? ExportFormat::Csv : ExportFormat::Efu,
                             std::ref(progress));
    }
    // Tested before ok, so that a cancel by the user gets a status line and not the error dialog.
    if (report.cancelled) {
        setStatusText(1, "Export abgebrochen");
        return;
    }
    if (!report.ok) {
        dialogs().startDialog(
            "Fehler",
            "Die Datei " + target + " konnte nicht geschrieben werden:\r\n" + report.error, diError,
            dbOK);
        return;
    }
    // The singular is used for exactly one row: "1 Eintrag", but "0 Einträge" and "2 Einträge".
    setStatusText(1, "Exportiert: " + target + " (" + std::to_string(report.rows) +
                         (report.rows == 1 ? " Eintrag)" : " Einträge)"));
}

}  // namespace sorvinex
