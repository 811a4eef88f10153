/*
 * Lists a chosen folder, proposes a catalogue name and writes the folder's contents into a
 * catalogue file. Showing the window leads to ReadDirectory, which fills the memo; the memo's
 * change signal enables the name field, and a change of the name enables Save. bitbtnSaveClick
 * checks the input and lets ReadAllData run the walk, which Esc stops through StopLoading. Events
 * are still handled during the walk, so saving_ blocks a second one and closeAfterSave_ remembers
 * a wish to close until it has ended.
 */
#include "ui/catalogue/read_in_window.h"

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app/dialogs.h"
#include "core/catalogue/read_in_plan.h"
#include "core/config/options_store.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "ui/app/main_window_link.h"
#include "ui/catalogue/window_walk_host.h"
#include "ui/kit/collation.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLineBreak = "\r\n";

QPushButton* button(QWidget* parent, const char* name, const char* caption,
                    QStyle::StandardPixmap icon, const QRect& geometry) {
    QPushButton* b = makeButton(parent, name, caption, {}, icon);
    // Enter in the name or comment field must not start a read-in or a save.
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

// Counted in characters, not bytes, so that the cut never splits one.
QString dataPathCaption(const std::string& path) {
    // A path of up to 40 characters is shown whole. A longer one keeps its end, which tells
    // folders apart better than the start: of 50 characters the first 9 are dropped and the last
    // 41 shown.
    const std::u32string chars = toQ(path).toStdU32String();
    if (chars.size() <= 40)
        return toQ(path);
    return toQ("Archiv-Pfad: ...") + QString::fromStdU32String(chars.substr(chars.size() - 41));
}

}  // namespace

TfrmReadData::TfrmReadData(MainWindowLink* link)
    : QDialog(link ? link->mainWidget() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      link_(link) {
    setObjectName(QStringLiteral("frmReadData"));
    setWindowTitle(toQ("Verzeichnisse einlesen"));
    setFixedSize(FormWidth, FormHeight);
    // Must come before buildLayout, which measures the archive box against the top of the status
    // bar.
    buildStatusBar();
    buildLayout();
}

TfrmReadData::~TfrmReadData() = default;

void TfrmReadData::buildStatusBar() {
    sbReadData = named(new QStatusBar(this), "sbReadData");
    statusPanels_.build(sbReadData, QStringLiteral("sbReadDataPanel"), StatusPanel0Width,
                        StatusPanel1Width);
    // The dialog has no layout object, so the bar is placed by hand along the bottom edge at the
    // height it asks for.
    const int height = sbReadData->sizeHint().height();
    sbReadData->setGeometry(0, FormHeight - height, FormWidth, height);
}

void TfrmReadData::buildLayout() {
    constexpr int margin = 12;
    constexpr int buttonLeft = 628;
    constexpr int buttonWidth = FormWidth - buttonLeft - margin;
    constexpr int buttonHeight = 34;
    constexpr int memoTop = 32;
    constexpr int memoHeight = 412;

    lblFoundFiles = named(new QLabel(toQ("Gefundene Dateien:"), this), "lblFoundFiles");
    QFont bold = lblFoundFiles->font();
    bold.setBold(true);
    lblFoundFiles->setFont(bold);
    lblFoundFiles->setGeometry(margin, 10, 300, 20);

    memoFoundFiles = named(new QPlainTextEdit(this), "memoFoundFiles");
    memoFoundFiles->setReadOnly(true);
    memoFoundFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoFoundFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoFoundFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoFoundFiles->setGeometry(margin, memoTop, buttonLeft - 2 * margin, memoHeight);
    lblFoundFiles->setBuddy(memoFoundFiles);
    connect(memoFoundFiles, &QPlainTextEdit::textChanged, this,
            &TfrmReadData::memoFoundFilesChange);

    bitbtnReadData = button(this, "bitbtnReadData", "&Einlesen", QStyle::SP_DirOpenIcon,
                            QRect(buttonLeft, memoTop, buttonWidth, buttonHeight));
    setHint(bitbtnReadData, "Verzeichnis einlesen");
    bitbtnClear = button(this, "bitbtnClear", "&Löschen", QStyle::SP_TrashIcon,
                         QRect(buttonLeft, memoTop + buttonHeight + 10, buttonWidth, buttonHeight));
    bitbtnClear->setEnabled(false);
    bitbtnClose =
        button(this, "bitbtnClose", "Sch&ließen", QStyle::SP_DialogCloseButton,
               QRect(buttonLeft, memoTop + memoHeight - buttonHeight, buttonWidth, buttonHeight));
    setHint(bitbtnClose, "Fenster schließen");
    connect(bitbtnReadData, &QPushButton::clicked, this, &TfrmReadData::bitbtnReadDataClick);
    connect(bitbtnClear, &QPushButton::clicked, this, &TfrmReadData::bitbtnClearClick);
    connect(bitbtnClose, &QPushButton::clicked, this, &TfrmReadData::bitbtnCloseClick);

    // 32 + 412 + 12 puts the box at 456. Its height is whatever remains down to 10 pixels above
    // the status bar.
    const int groupTop = memoTop + memoHeight + 12;
    gbArchive = named(new QGroupBox(toQ("Archiv-Verwaltung"), this), "gbArchive");
    gbArchive->setGeometry(margin, groupTop, FormWidth - 2 * margin,
                           sbReadData->y() - 10 - groupTop);
    const int inner = gbArchive->width() - 2 * margin;

    lblDataPath = named(new QLabel(toQ("Archiv-Pfad:"), gbArchive), "lblDataPath");
    // QLabel otherwise guesses the format, and a folder name that looks like markup would be drawn
    // as such.
    lblDataPath->setTextFormat(Qt::PlainText);
    lblDataPath->setGeometry(margin, 26, inner, 20);

    lbledtArchivLabel = named(new QLabel(toQ("Name des Archivs:"), gbArchive), "lbledtArchivLabel");
    lbledtArchivLabel->setGeometry(margin, 52, 300, 20);
    lbledtArchiv = named(new QLineEdit(gbArchive), "lbledtArchiv");
    setHint(lbledtArchiv, "Tragen Sie hier den Archivnamen ein");
    lbledtArchiv->setGeometry(margin, 72, 440, 26);
    lbledtArchivLabel->setBuddy(lbledtArchiv);
    setArchivEnabled(false);
    connect(lbledtArchiv, &QLineEdit::textChanged, this, &TfrmReadData::lbledtArchivChange);

    bitbtnSave =
        button(gbArchive, "bitbtnSave", "&Speichern", QStyle::SP_DialogSaveButton,
               QRect(gbArchive->width() - margin - buttonWidth, 68, buttonWidth, buttonHeight));
    setHint(bitbtnSave, "Dateiliste speichern");
    bitbtnSave->setEnabled(false);
    connect(bitbtnSave, &QPushButton::clicked, this, &TfrmReadData::bitbtnSaveClick);

    lbledtKommentarLabel =
        named(new QLabel(toQ("Archiv-Kommentar:"), gbArchive), "lbledtKommentarLabel");
    lbledtKommentarLabel->setGeometry(margin, 106, 300, 20);
    lbledtKommentar = named(new QLineEdit(gbArchive), "lbledtKommentar");
    lbledtKommentar->setPlaceholderText(toQ("Optional: Kommentar zum Archiv eintragen"));
    lbledtKommentar->setGeometry(margin, 126, inner, 26);
    lbledtKommentarLabel->setBuddy(lbledtKommentar);
}

void TfrmReadData::setArchivEnabled(bool enabled) {
    lbledtArchiv->setEnabled(enabled);
    lbledtArchivLabel->setEnabled(enabled);
}

QLabel* TfrmReadData::statusPanel(int panel) const {
    return statusPanels_.panel(panel);
}

std::string TfrmReadData::statusText(int panel) const {
    return statusPanels_.text(panel);
}

void TfrmReadData::setStatusText(int panel, const std::string& text) {
    statusPanels_.setText(panel, text);
}

void TfrmReadData::repaintStatus() {
    // repaint draws at once, where update would wait for the event loop. The text must be visible
    // before a long walk begins.
    sbReadData->repaint();
}

void TfrmReadData::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not start a new listing.
    if (event->spontaneous())
        return;
    FormShow();
    // Once per show, after the window is on screen, so the folder question sits over it.
    // Regaining focus from its own dialogs must not list or ask again.
    QTimer::singleShot(0, this, [this] {
        // The window may have been closed again before the queued call arrives.
        if (isVisible())
            FormActivate();
    });
}

void TfrmReadData::FormShow() {
    keyPreview_.attach(this, this);
}

void TfrmReadData::FormActivate() {
    ReadDirectory();
}

void TfrmReadData::bitbtnReadDataClick() {
    setStatusText(0, "");
    ReadDirectory();
}

// Fills the memo from Directory, asking for a folder only when none is set or the earlier one is
// gone. Clearing the memo first disables the name field through memoFoundFilesChange until a new
// listing arrives.
void TfrmReadData::ReadDirectory() {
    memoFoundFiles->clear();
    lblDataPath->setText(dataPathCaption(OptPfadDatenbank));

    std::error_code ec;
    // withTrailingDelimiter: "E:" alone would name the folder drive E is at, not its root.
    if (Directory.empty() || !fs::is_directory(toPath(withTrailingDelimiter(Directory)), ec)) {
        // Emptied before the question, so that a cancelled choice leaves no folder and
        // bitbtnSaveClick refuses to save.
        Directory.clear();
        const std::optional<std::string> chosen =
            // The user's home, not the program's working folder, which means nothing to them.
            dialogs().chooseFolder("Wählen Sie das einzulesende Verzeichnis",
                                   fromQ(QDir::toNativeSeparators(QDir::homePath())));
        if (!chosen)
            return;
        Directory = *chosen;
    }
    // The listing comes before the name: entries in the memo enable the name field, and only with
    // that field enabled does the proposed name enable Save.
    LoadFiles(Directory);
    lbledtArchiv->setText(toQ(proposedCatalogueName(Directory)));
}

// Lists the folder's direct entries, files and folders alike, in the order of the collation.
void TfrmReadData::LoadFiles(const std::string& directory) {
    std::vector<QString> names;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing. An error during the listing
    // ends the loop, and the names found so far are still shown.
    for (fs::directory_iterator it(toPath(withTrailingDelimiter(directory)), ec), end;
         !ec && it != end; it.increment(ec)) {
        QString name = toQ(fromPath(it->path().filename()));
        // A line break inside a name would count as a second entry.
        name.replace(QLatin1Char('\n'), QChar::ReplacementCharacter);
        name.replace(QLatin1Char('\r'), QChar::ReplacementCharacter);
        names.push_back(std::move(name));
    }
    // The memo stays as ReadDirectory cleared it, so the name field remains disabled.
    if (names.empty())
        return;

    const QCollator collator = caseInsensitiveCollator();
    // "a.txt" and "A.txt" are equal without regard to case; the second comparison goes by
    // character code and puts "A.txt" first.
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Names the collation holds equal keep one repeatable order.
        return order != 0 ? order < 0 : a < b;
    });

    QStringList lines(names.begin(), names.end());
    // One change for the whole listing.
    memoFoundFiles->appendPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmReadData::memoFoundFilesChange() {
    // An empty document still has one block, so emptiness is tested on the text. Otherwise each
    // block is one entry: three names joined by two line breaks count as 3.
    const int lines =
        memoFoundFiles->toPlainText().isEmpty() ? 0 : memoFoundFiles->document()->blockCount();
    if (lines > 0) {
        setArchivEnabled(true);
        setStatusText(0, "Gefundene Dateien: " + std::to_string(lines));
        bitbtnClear->setEnabled(true);
    } else {
        setArchivEnabled(false);
    }
}

void TfrmReadData::lbledtArchivChange() {
    // The proposal for a folder without entries sets the text of the disabled field; that
    // must not make an empty listing savable.
    if (lbledtArchiv->isEnabled())
        bitbtnSave->setEnabled(true);
}

void TfrmReadData::bitbtnClearClick() {
    if (!askYesNo("Warnung", "Soll die Liste wirklich gelöscht werden?"))
        return;
    // Emptying the memo disables the name field, so clearing the name afterwards does not enable
    // Save.
    memoFoundFiles->clear();
    setStatusText(0, "");
    lbledtArchiv->clear();
    lbledtKommentar->clear();
    bitbtnSave->setEnabled(false);
    bitbtnClear->setEnabled(false);
    setStatusText(1, "");
}

// Runs one save from the check of the input to the state of the form afterwards. Each early return
// leaves Save disabled, and a changed name enables it again.
void TfrmReadData::bitbtnSaveClick() {
    // Edits during a walk enable the button again; one walk at a time. Without a listed
    // folder there is nothing to read (an empty Directory would read the whole "/").
    if (saving_ || Directory.empty() || memoFoundFiles->toPlainText().isEmpty()) {
        bitbtnSave->setEnabled(false);
        return;
    }
    setStatusText(1, "Das Speichern der Daten kann eine Weile dauern!");
    repaintStatus();

    const std::string typed = fromQ(lbledtArchiv->text());
    const ReadInPlan plan = planReadIn(OptPfadDatenbank, typed, fromQ(lbledtKommentar->text()));
    // The plan may settle on another name than the typed one; the field then shows the name that
    // will be used.
    if (plan.name != typed)
        lbledtArchiv->setText(toQ(plan.name));

    if (plan.problem != ReadInProblem::None) {
        // A missing name is only a hint to the user, while the other problems are shown as errors.
        const bool noName = plan.problem == ReadInProblem::NoName;
        dialogs().startDialog(noName ? "Hinweis" : "Fehler!",
                              readInProblemText(plan.problem, kLineBreak),
                              noName ? diWarning : diError, dbOK);
        keepFormAfterFailedSave();
        return;
    }

    std::error_code ec;
    // The answer is the index of the button, so 0 means "Ja". Any other answer leaves the existing
    // file as it is.
    if (fs::exists(toPath(plan.target), ec) &&
        dialogs().questionDialog("Doppelter Dateiname",
                                 "Der Archivname ist schon vorhanden!\r\n\r\nSoll die Datei "
                                 "überschrieben werden?",
                                 MessageIcon::Warning, {"Ja", "Nein"}) != 0) {
        // The listing stays in the memo and the name field stays enabled, so typing another name
        // is enough to save again.
        lbledtArchiv->setFocus();
        resetForm();
        return;
    }

    // Stays set through the walk and the message that follows it, so a close during either is put
    // off.
    saving_ = true;
    const WalkOutcome outcome = ReadAllData(plan.target, plan.comment);
    saving_ = false;

    // After a failure the listing, name and comment are kept for another try. A stopped walk
    // clears the form just as a complete one does.
    if (outcome.result == WalkResult::Failed || outcome.result == WalkResult::Unreadable) {
        keepFormAfterFailedSave();
    } else {
        memoFoundFiles->clear();
        resetForm();
    }
    // The flag is dropped first, and saving_ is already false, so this time the close goes
    // through. Using the button's handler also reloads the main window's list, even if the close
    // box was what asked for it.
    if (closeAfterSave_) {
        closeAfterSave_ = false;
        bitbtnCloseClick();
    }
}

// Runs the walk, reports its result in one message and returns the outcome, from which the caller
// decides what stays in the form.
WalkOutcome TfrmReadData::ReadAllData(const std::string& target,
                                      const std::optional<std::string>& comment) {
    Directory = withTrailingDelimiter(Directory);
    bitbtnSave->setEnabled(false);
    // An Esc pressed earlier may have left the flag set, which would stop the new walk as it
    // begins.
    StopLoading = false;
    setStatusText(0, "ESC für Abbruch!");

    WindowWalkHost<TfrmReadData> host(*this);
    WalkProgress observer(StopLoading, host, Directory, WalkProgress::StopNotice::EachLevel);
    // The walk writes the comment right after the root line and replaces an existing
    // catalogue only when it completes.
    WalkRequest request{Directory, target, comment};
    request.details = OptSaveDetails;
    const WalkOutcome outcome = writeCatalogue(request, observer);

    switch (outcome.result) {
        case WalkResult::Complete: {
            std::string text = "Die Verzeichnisliste wurde erfolgreich gespeichert.";
            // Even a complete walk can have something to add about entries it left out; an empty
            // sentence adds nothing.
            if (const std::string more = notEnteredSentence(outcome); !more.empty())
                text += "\r\n\r\n" + more;
            dialogs().startDialog("Hinweis", text, diInfo, dbOK);
            break;
        }
        case WalkResult::Stopped:
            dialogs().startDialog("Warnung", "Das Speichern wurde abgebrochen!", diWarning, dbOK);
            break;
        case WalkResult::Unreadable:
            dialogs().startDialog("Fehler!", outcome.error, diError, dbOK);
            break;
        case WalkResult::Failed:
            dialogs().startDialog("Fehler!", catalogueCreateFailedText(outcome.error, kLineBreak),
                                  diError, dbOK);
            break;
    }
    // The notice about the long wait is removed after the message, whatever the result.
    setStatusText(1, "");
    return outcome;
}

// Save is disabled after the name is cleared, not before: while the name field is enabled,
// clearing it runs lbledtArchivChange, which enables Save.
void TfrmReadData::resetForm() {
    lbledtArchiv->clear();
    lbledtKommentar->clear();
    bitbtnSave->setEnabled(false);
    setStatusText(0, "");
    setStatusText(1, "");
    bitbtnClear->setEnabled(false);
}

// Readies the form for another attempt without losing the input. Save stays off until the name is
// edited, so the same input is not simply sent again.
void TfrmReadData::keepFormAfterFailedSave() {
    bitbtnSave->setEnabled(false);
    setStatusText(1, "");
    memoFoundFilesChange();  // the count again in place of the walk's Esc hint
    lbledtArchiv->setFocus();
}

// Leaves the key unchanged after Esc, so that eventFilter goes on to work the close button.
void TfrmReadData::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return;
    StopLoading = true;
    setStatusText(1, "Einlesen wurde vom Benutzer abgebrochen.");
    repaintStatus();
}

// Reloads the main window's list before closing, so a newly written catalogue can appear there.
// During a walk it only notes the wish, and bitbtnSaveClick calls it again at the end.
void TfrmReadData::bitbtnCloseClick() {
    // Closing in the middle of a walk would leave it running in a hidden window.
    if (saving_) {
        closeAfterSave_ = true;
        return;
    }
    if (link_)
        link_->reloadCatalogueList(OptPfadDatenbank);
    close();
}

void TfrmReadData::FormCloseQuery() {
    if (link_)
        link_->setRowCommandsEnabled(rcRename | rcDelete, false);
}

void TfrmReadData::done(int result) {
    // Every way of closing ends here (close box, close(), reject()).
    if (saving_) {
        // Returning without QDialog::done keeps the dialog open, whichever way the close was asked
        // for.
        closeAfterSave_ = true;
        return;
    }
    FormCloseQuery();
    QDialog::done(result);
}

bool TfrmReadData::eventFilter(QObject* watched, QEvent* event) {
    if (keyPreview_.isPreviewWindow(watched) && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        FormKeyDown(key, ke->modifiers());
        // FormKeyDown receives the key by reference; a 0 there means it is used up and goes no
        // further.
        if (key == 0)
            return true;
        // Esc works the cancel button, whichever control has the focus.
        if (key == Qt::Key_Escape) {
            // During a walk, FormKeyDown has just set StopLoading and this click only sets
            // closeAfterSave_. The walk stops, its message appears, and then the window closes.
            // Without a walk the click closes the window directly.
            bitbtnClose->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmReadData::event(QEvent* event) {
    // Hints go where all of the program's hints go: the main window's status bar.
    if (event->type() == QEvent::StatusTip) {
        // Hints of the child widgets arrive here too; without a link they are dropped.
        if (link_)
            link_->showHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

}  // namespace sorvinex
