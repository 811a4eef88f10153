/*
 * Shows the program's options, takes the user's changes and starts their saving. One table,
 * boundOptions, ties controls to stored options and to the fields of OptionsWindowValues; loading
 * in FormShow, collecting in values() and the common change handlers all run over it. Showing the
 * window calls FormShow, which loads under LoadingOptions so that handlers don't mistake loading
 * for editing, and then FormActivate, which clears the status text and disables the save button.
 * From then on the handlers enable that button on a change, a successful save disables it, and
 * closing asks about unsaved changes while it is enabled.
 */
#include "ui/config/options_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "core/app/command_line.h"
#include "core/app/dialogs.h"
#include "core/app/integration_texts.h"
#include "core/backup/options_rotation.h"
#include "core/config/debug_log.h"
#include "core/config/search_history.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/shell_integration.h"
#include "platform/user_folders.h"
#include "ui/app/main_window_link.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

namespace sorvinex {

namespace {

constexpr const char* kOptionsChanged = "Die Optionen wurden geändert. Speichern nicht vergessen!";
constexpr const char* kSettingsChanged =
    "Die Einstellungen wurden geändert! Das Speichern nicht vergessen!";
// This text and the next are compared for equality with the status field after a save, so they
// must match what optionsBackupStatusText returns word for word; otherwise kSaved is not appended.
constexpr const char* kIniCopied = "Ein Backup der options.ini wurde im User-Verzeichnis erstellt";
constexpr const char* kIniNotCopied =
    "Die Sicherungskopie der options.ini konnte nicht erstellt werden!";
constexpr const char* kSaved = " | Einstellungen gespeichert";
constexpr const char* kManualLabel = "Pfad für manuelle Backups:";
constexpr const char* kAutoLabel = "Pfad für automatische Backups:";

// A spin box offering the option's range, set to its value at program start.
QSpinBox* spinBox(QWidget* parent, const char* name, const OptionRow& option) {
    auto* s = named(new QSpinBox(parent), name);
    // The range comes before the value, because a QSpinBox forces a value into the range it has at
    // that moment, and its default range ends at 99.
    s->setRange(option.minimum, option.maximum);
    // std::get throws if the row holds another type, so this helper fits only options stored as
    // int.
    s->setValue(std::get<int>(option.value));
    // Starts disabled; the check box or switch the number belongs to enables it later, through its
    // handler or in FormShow.
    s->setEnabled(false);
    s->setFixedWidth(60);
    return s;
}

QToolButton* folderButton(QWidget* parent, const char* name) {
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    return b;
}

// A folder that exists already, or made now with its parents; false when that failed.
bool folderExists(const std::string& path) {
    // Only tests and creates nothing: an empty path, a missing folder, a plain file and a failed
    // query all give false. The error_code overload reports a failed query without throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(toPath(path), ec);
}
// Creates missing parents too and drops any error; FormShow goes on with the path whether or not
// the folder could be made.
void makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(toPath(path), ec);
}

// One trailing delimiter goes, except from a root ("/", "C:\"), whose meaning it is.
std::string withoutTrailingDelimiterUnlessRoot(std::string path) {
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        return path;
    // Length alone does not make a root: "C:\" has three characters with a colon in second place
    // and stays, while "/a/" also has three but loses its delimiter and becomes "/a".
    if (path.size() == 1 || (path.size() == 3 && path[1] == ':'))
        return path;
    path.pop_back();
    return path;
}

// An option the window shows and hands back to the store: its control, its field of the
// values the store saves (nullptr: values() works it out), the option it is shown from
// (nullptr: FormShow sets it) and the status text a change sets (nullptr: the change has
// a handler of its own in connectSettingHandlers).
template <class Control, class Value>
struct Bound {
    Control* control;
    // A pointer to member, so one row can be applied to whatever OptionsWindowValues object
    // values() is filling.
    Value OptionsWindowValues::*field;
    // Points at the live option instead of holding a copy, so each show displays the value the
    // option has at that time.
    const Value* option;
    const char* status;
};
using BoundCheck = Bound<QAbstractButton, bool>;
using BoundNumber = Bound<QSpinBox, int>;
using BoundText = Bound<QLineEdit, std::string>;
using BoundOption = std::variant<BoundCheck, BoundNumber, BoundText>;

// Built anew on each call from the window's control pointers, so the controls must exist before
// the first call. A new plain option needs its row here: the row makes FormShow load it, values()
// collect it and, given a status text, connectSettingHandlers watch it.
std::vector<BoundOption> boundOptions(const TfrmOptions& w) {
    using V = OptionsWindowValues;
    return {
        BoundCheck{w.cbMinimizeToTray, &V::minimizeToTray, &OptMinimierenInSystray,
                   kOptionsChanged},
        BoundCheck{w.cbSaveHistory, &V::saveHistory, &OptSuchhistorySpeichern, nullptr},
        BoundNumber{w.spedtHistory, &V::historyEntries, &OptMaxHistoryEntries, kOptionsChanged},
        BoundText{w.lbledtDataPath, &V::dataPath, &OptPfadDatenbank, nullptr},
        BoundCheck{w.rbStartCentered, &V::startCentered, nullptr, nullptr},
        BoundCheck{w.rbSaveWindowPosition, &V::saveWindowPosition, nullptr, nullptr},
        BoundCheck{w.cbStartScreen, &V::startScreen, &OptStartscreen, kOptionsChanged},
        BoundCheck{w.cbShowAdminOptions, &V::showAdminOptions, &OptShowAdminOptions, nullptr},
        BoundCheck{w.cbSaveFolderSearch, &V::saveFolderSearch, &OptSaveFolderSearch,
                   kSettingsChanged},
        BoundCheck{w.cbSaveDetails, &V::saveDetails, &OptSaveDetails, kOptionsChanged},
        BoundCheck{w.cbAutoUpdate, &V::autoUpdate, &OptAutoUpdate, nullptr},
        BoundNumber{w.spedtUpdateIntervall, &V::updateIntervall, &OptUpdateIntervall,
                    kOptionsChanged},
        BoundCheck{w.switchAutoBackup, &V::autoBackup, &OptAutoBackup, nullptr},
        BoundNumber{w.spinedtMaxBackups, nullptr, &OptMaxBackups, nullptr},
    };
}

// The overloads of display, displayed and onChange cover the three control kinds of BoundOption.
// They let the generic lambdas passed to std::visit handle a row without naming its type; a new
// control kind needs one of each.
void display(QAbstractButton* c, bool v) {
    c->setChecked(v);
}
void display(QSpinBox* c, int v) {
    c->setValue(v);
}
void display(QLineEdit* c, const std::string& v) {
    c->setText(toQ(v));
}
bool displayed(const QAbstractButton* c) {
    return c->isChecked();
}
int displayed(const QSpinBox* c) {
    return c->value();
}
std::string displayed(const QLineEdit* c) {
    return fromQ(c->text());
}
// toggled, valueChanged and textChanged fire for changes made by code as well as by the user,
// which is why handlers connected through here have to check LoadingOptions. With `context` as the
// receiver, the connection ends when that object is destroyed.
template <class F>
void onChange(QAbstractButton* c, QObject* context, F f) {
    QObject::connect(c, &QAbstractButton::toggled, context, f);
}
template <class F>
void onChange(QSpinBox* c, QObject* context, F f) {
    QObject::connect(c, &QSpinBox::valueChanged, context, f);
}
template <class F>
void onChange(QLineEdit* c, QObject* context, F f) {
    QObject::connect(c, &QLineEdit::textChanged, context, f);
}

}  // namespace

// Rights to write the file-manager integration: elevation on Windows; on Linux the
// per-user files need none, but only an installed program registers itself.
bool TfrmOptions::adminRights() const {
#ifdef _WIN32
    return runningAsAdmin();
#else
    return OptInstalled && runningAsAdmin();
#endif
}

TfrmOptions::TfrmOptions(MainWindowLink* main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(toQ("Programm-Optionen"));
    setFixedSize(ClientWidth, ClientHeight);
    buildOptionsGroup();
    buildBackupGroup();
    buildAdminBand();

    lblDataPath = new QLabel(toQ("Pfad zur Datenbank:"), this);
    lblDataPath->setGeometry(20, 592, 400, 20);
    lbledtDataPath = named(new QLineEdit(this), "lbledtDataPath");
    lbledtDataPath->setGeometry(20, 614, 720, 26);
    lblDataPath->setBuddy(lbledtDataPath);
    sbtnDataPathSearch = folderButton(this, "sbtnDataPathSearch");
    sbtnDataPathSearch->setGeometry(748, 614, 32, 26);
    setHint(sbtnDataPathSearch, "Pfad zu den Datenbanken einstellen");

    bitbtnSaveOptions =
        makeButton(this, "bitbtnSaveOptions", "&Einstellungen speichern",
                   "Speichert die derzeitigen Optionen", QStyle::SP_DialogSaveButton);
    bitbtnSaveOptions->setGeometry(430, 664, 210, 36);
    bitbtnSaveOptions->setEnabled(false);
    bitbtnClose = makeButton(this, "bitbtnClose", "Sch&ließen", {}, QStyle::SP_DialogCloseButton);
    bitbtnClose->setGeometry(650, 664, 130, 36);
    sbOptions = named(new QStatusBar(this), "sbOptions");
    sbOptions->setSizeGripEnabled(false);
    sbOptions->setGeometry(0, ClientHeight - 26, ClientWidth, 26);

    // Hints set when the window is made.
    setHint(
        rbStartCentered,
        "Wenn die Option aktiv ist, startet das\r\nProgramm immer zentriert auf dem Bildschirm");
    setHint(rbSaveWindowPosition,
            "Wenn diese Option aktiv ist, wird die derzeitige\r\nFensterposition beim Speichern "
            "der Einstellungen gesichert");
    setHint(cbSaveFolderSearch,
            "Wenn aktiviert, wird die Suchoption für die\r\nVerzeichnissuche gespeichert.");
    setHint(cbMinimizeToTray,
            "Falls aktiviert, wird das Programm nicht in die\r\nTaskleiste minimiert, sondern in "
            "den Systray");
    setHint(sbtnSelectBackupPath,
            "Hier klicken, um den Pfad für die\r\nBackup-Dateien auszuwählen");
    setHint(swExplorerIntegration,
            "Falls aktiviert, wird Sorvinex im\r\nRechtsklickmenü des Explorer integriert");
    // Connected last for two reasons: boundOptions reads control pointers that are filled only by
    // now, and the initial values set while building must not reach handlers that use controls
    // made later, such as the save button.
    connectHandlers();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::buildOptionsGroup() {
    gbOptions = named(new QGroupBox(toQ("Optionen"), this), "gbOptions");
    gbOptions->setGeometry(10, 10, 782, 250);
    QWidget* g = gbOptions;
    cbSaveFolderSearch =
        named(new QCheckBox(toQ("&Verzeichnissuche speichern"), g), "cbSaveFolderSearch");
    cbSaveFolderSearch->setGeometry(15, 28, 360, 24);
    rbStartCentered =
        named(new QRadioButton(toQ("Programm &zentriert starten"), g), "rbStartCentered");
    rbStartCentered->setGeometry(15, 58, 360, 24);
    // Only a starting state: FormShow later selects this button or its neighbour according to the
    // stored OptFensterZentriert.
    rbStartCentered->setChecked(option_default::OptFensterZentriert);
    rbSaveWindowPosition =
        named(new QRadioButton(toQ("Fenster&position speichern"), g), "rbSaveWindowPosition");
    rbSaveWindowPosition->setGeometry(15, 88, 360, 24);
    cbMinimizeToTray =
        named(new QCheckBox(toQ("Programm in den Systray minimieren"), g), "cbMinimizeToTray");
    cbMinimizeToTray->setGeometry(15, 118, 360, 24);
    cbSaveHistory = named(new QCheckBox(toQ("Suchhistory speichern"), g), "cbSaveHistory");
    cbSaveHistory->setGeometry(400, 28, 280, 24);
    setHint(cbSaveHistory, "Wenn aktiviert, werden die letzten Suchbegriffen gespeichert");
    lblHistory = new QLabel(toQ("Anzahl zu speichernder Einträge:"), g);
    lblHistory->setGeometry(420, 58, 230, 24);
    // The option's address finds its row, which supplies the limits of the spin box, so the range
    // is kept with the option and not repeated here.
    spedtHistory = spinBox(g, "spedtHistory", optionRow(&OptMaxHistoryEntries));
    spedtHistory->move(660, 58);
    setHint(spedtHistory, "Anzahl zu speichernder Einträge (max. 10)");
    lblHistory->setBuddy(spedtHistory);
    cbStartScreen = named(new QCheckBox(toQ("Startbildschirm anzeigen"), g), "cbStartScreen");
    cbStartScreen->setGeometry(400, 88, 360, 24);
    cbStartScreen->setChecked(option_default::OptStartscreen);
    setHint(cbStartScreen, "Hierüber wird der Startbildschirm gesteuert");
    cbSaveDetails =
        named(new QCheckBox(toQ("Größe und Datum der Einträge speichern"), g), "cbSaveDetails");
    cbSaveDetails->setGeometry(400, 118, 370, 24);
    setHint(cbSaveDetails,
            "Wenn aktiviert, werden beim Einlesen auch Größe und Datum\r\n"
            "der Einträge sowie Angaben zum Datenträger gespeichert.");
    cbAutoUpdate = named(new QCheckBox(toQ("automatische &Updatesuche"), g), "cbAutoUpdate");
    cbAutoUpdate->setGeometry(15, 158, 360, 24);
    lblAutoUpdate = new QLabel(toQ("Intervall in Wochen:"), g);
    lblAutoUpdate->setGeometry(35, 188, 160, 24);
    spedtUpdateIntervall = spinBox(g, "spedtUpdateIntervall", optionRow(&OptUpdateIntervall));
    spedtUpdateIntervall->move(205, 188);
    setHint(spedtUpdateIntervall, "In welchem Wochenabstand soll nach Updates gesucht werden");
    lblAutoUpdate->setBuddy(spedtUpdateIntervall);
    cbShowAdminOptions =
        named(new QCheckBox(toQ("Admin-Optionen anzeigen"), g), "cbShowAdminOptions");
    cbShowAdminOptions->setGeometry(400, 158, 360, 24);
    cbShowAdminOptions->setChecked(option_default::OptShowAdminOptions);
    setHint(cbShowAdminOptions, "Anzeige der Admin-Optionen aktivieren / deaktivieren");
}

void TfrmOptions::buildBackupGroup() {
    gbBackup = named(new QGroupBox(toQ("Backup / Restore"), this), "gbBackup");
    gbBackup->setGeometry(10, 270, 782, 230);
    QWidget* g = gbBackup;
    switchAutoBackup = named(new SwitchButton(toQ("autom. Backups an/aus"), g), "switchAutoBackup");
    switchAutoBackup->setGeometry(15, 30, 260, 26);
    lblMaxBackups = new QLabel(toQ("Max. Anzahl an Backups: "), g);
    lblMaxBackups->setGeometry(400, 30, 180, 26);
    spinedtMaxBackups = spinBox(g, "spinedtMaxBackups", optionRow(&OptMaxBackups));
    spinedtMaxBackups->move(590, 30);
    setHint(spinedtMaxBackups, "Stellen Sie hier die max. Anzahl der zu behaltenden Backups ein");
    lblMaxBackups->setBuddy(spinedtMaxBackups);

    gbBackupPaths = named(new QGroupBox(toQ("Backup-Pfade"), g), "gbBackupPaths");
    gbBackupPaths->setGeometry(10, 70, 762, 145);
    // Radio buttons exclude each other among the children of one parent. This inner group
    // therefore keeps the choice of backup kind apart from the choice of start position in
    // gbOptions.
    QWidget* p = gbBackupPaths;
    rbManualBackup = named(new QRadioButton(toQ("man. Backup"), p), "rbManualBackup");
    rbManualBackup->setGeometry(15, 28, 160, 24);
    rbManualBackup->setChecked(true);
    rbAutoBackup = named(new QRadioButton(toQ("autom. Backup"), p), "rbAutoBackup");
    rbAutoBackup->setGeometry(190, 28, 160, 24);
    // There is no automatic path to edit while automatic backups are off; the toggled handler of
    // switchAutoBackup enables this button together with the number of backups.
    rbAutoBackup->setEnabled(false);
    lblBackupPath = new QLabel(toQ(kManualLabel), p);
    lblBackupPath->setGeometry(15, 62, 400, 20);
    lbledtBackupPath = named(new QLineEdit(p), "lbledtBackupPath");
    lbledtBackupPath->setGeometry(15, 84, 690, 26);
    setHint(lbledtBackupPath, "Pfad der Backup-Dateien");
    lblBackupPath->setBuddy(lbledtBackupPath);
    sbtnSelectBackupPath = folderButton(p, "sbtnSelectBackupPath");
    sbtnSelectBackupPath->setGeometry(713, 84, 32, 26);
}

void TfrmOptions::buildAdminBand() {
    // The three panels share one band; at most the explorer panel and one other show.
    pnlRestartAsAdmin = named(new QWidget(this), "pnlRestartAsAdmin");
    pnlRestartAsAdmin->setGeometry(10, 510, 782, 70);
    lblRestartAsAdmin =
        new QLabel(toQ("Erweiterte Optionen nur mit Admin-Rechten:"), pnlRestartAsAdmin);
    QFont bold = lblRestartAsAdmin->font();
    bold.setBold(true);
    lblRestartAsAdmin->setFont(bold);
    lblRestartAsAdmin->setGeometry(10, 20, 380, 30);
    bitbtnRestartAsAdmin = makeButton(pnlRestartAsAdmin, "bitbtnRestartAsAdmin",
                                      "Mit Admin-Rechten &neu starten", {}, QStyle::SP_VistaShield);
    bitbtnRestartAsAdmin->setGeometry(400, 17, 270, 36);

    pnlExplorerLabel = named(new QWidget(this), "pnlExplorerLabel");
    pnlExplorerLabel->setGeometry(10, 510, 782, 36);
    swExplorerIntegration = named(new SwitchButton({}, pnlExplorerLabel), "swExplorerIntegration");
    swExplorerIntegration->setGeometry(10, 6, 46, 24);
    Farbverlauf_EI = named(new GradientBar(pnlExplorerLabel), "Farbverlauf_EI");
    Farbverlauf_EI->setGeometry(64, 4, 708, 28);
    Farbverlauf_EI->setCaption(toQ("Explorer-Integration"));
    // Needs both the switch, whose state it reads, and the bar, which it colours, so it can't move
    // above their creation.
    colourExplorerBar();
    pnlExplorerLabel->hide();

    pnlTrennlinie = named(new QWidget(this), "pnlTrennlinie");
    // The line fits below the explorer panel, which ends at 510 + 36 = 546, but lies inside the
    // restart panel, which reaches down to 510 + 70 = 580. So the line may show together with the
    // former and not with the latter.
    pnlTrennlinie->setGeometry(10, 560, 782, 12);
    Trennlinie = named(new GradientBar(pnlTrennlinie), "Trennlinie");
    Trennlinie->setGeometry(0, 4, 782, 3);
    Trennlinie->setColours(QColor(0, 70, 140), palette().color(QPalette::Window));
    pnlTrennlinie->hide();
}

void TfrmOptions::connectHandlers() {
    connectSettingHandlers();
    connectUpdateAndBackupHandlers();
    connect(sbtnDataPathSearch, &QToolButton::clicked, this, [this] { sbtnDataPathSearchClick(); });
    connect(sbtnSelectBackupPath, &QToolButton::clicked, this,
            [this] { sbtnSelectBackupPathClick(); });
    connect(bitbtnRestartAsAdmin, &QPushButton::clicked, this,
            [this] { bitbtnRestartAsAdminClick(); });
    connect(bitbtnSaveOptions, &QPushButton::clicked, this, [this] { bitbtnSaveOptionsClick(); });
    connect(bitbtnClose, &QPushButton::clicked, this, [this] { bitbtnCloseClick(); });
}

// The general settings: each change is remembered unless the window is loading them.
void TfrmOptions::connectSettingHandlers() {
    // Gives every row that has a status text the same handler: enable saving and show that text.
    // The lambda keeps only the text's pointer, which outlives the temporary table because the
    // texts are string constants.
    for (const BoundOption& bound : boundOptions(*this)) {
        std::visit(
            [this](const auto& b) {
                if (const char* status = b.status) {
                    onChange(b.control, this, [this, status] {
                        if (!LoadingOptions)
                            changed(status);
                    });
                }
            },
            bound);
    }
    // While loading, this handler does nothing, so FormShow sets the enabled state of the count
    // itself.
    connect(cbSaveHistory, &QCheckBox::toggled, this, [this](bool on) {
        if (LoadingOptions)
            return;
        spedtHistory->setEnabled(on);
        changed(kOptionsChanged);
    });
    connect(cbShowAdminOptions, &QCheckBox::toggled, this, [this](bool on) {
        if (LoadingOptions)
            return;
        // Switched on, the band shows the explorer panel if the rights are there and the offer to
        // restart if they are not; switched off, it shows just the dividing line. FormShow and
        // FormActivate choose the panels themselves, because this handler returns early during
        // loading.
        if (on && adminRights())
            showAdminPanels(false, true, false);
        else if (on)
            showAdminPanels(true, false, false);
        else
            showAdminPanels(false, false, true);
        changed(kOptionsChanged);
    });
    connect(rbStartCentered, &QRadioButton::toggled, this, [this](bool on) {
        // Selecting one radio button also makes the other emit toggled(false). Ignoring that
        // signal leaves one reaction to each choice, made by the button that was switched on.
        if (LoadingOptions || !on)
            return;
        rbSaveWindowPosition->setChecked(false);
        changed(kSettingsChanged);
    });
    connect(rbSaveWindowPosition, &QRadioButton::toggled, this, [this](bool on) {
        if (LoadingOptions || !on)
            return;
        rbStartCentered->setChecked(false);
        changed(kSettingsChanged);
    });
    connect(lbledtDataPath, &QLineEdit::textChanged, this, [this] {
        if (LoadingOptions)
            return;
        // The typed folder takes effect only when saved.
        if (main_)
            main_->reloadCatalogueList(OptPfadDatenbank);
        changed(kSettingsChanged);
    });
}

void TfrmOptions::connectUpdateAndBackupHandlers() {
    // Unlike the general settings, this handler also runs while FormShow loads, and so enables the
    // save button. That is undone by FormActivate, which showEvent calls after FormShow; the order
    // of those two calls matters.
    connect(cbAutoUpdate, &QCheckBox::toggled, this, [this](bool on) {
        spedtUpdateIntervall->setEnabled(on);
        bitbtnSaveOptions->setEnabled(true);
    });
    // toggled also fires when FormShow loads the stored state, so the dependent controls follow in
    // both cases. Enabling the save button hangs on clicked instead, which code setting the switch
    // does not trigger.
    connect(switchAutoBackup, &SwitchButton::toggled, this, [this](bool on) {
        spinedtMaxBackups->setEnabled(on);
        rbAutoBackup->setEnabled(on);
    });
    connect(switchAutoBackup, &SwitchButton::clicked, this,
            [this] { bitbtnSaveOptions->setEnabled(true); });
    // Loading can emit valueChanged too, for instance when a stored 0 is raised to the lowest
    // number the box allows. Such a change must not set maxBackupsChanged_, or values() would hand
    // back the raised number in place of the stored 0.
    connect(spinedtMaxBackups, &QSpinBox::valueChanged, this, [this] {
        if (!LoadingOptions)
            maxBackupsChanged_ = true;
        bitbtnSaveOptions->setEnabled(true);
    });
    connect(swExplorerIntegration, &SwitchButton::toggled, this, [this] {
        bitbtnSaveOptions->setEnabled(true);
        colourExplorerBar();
    });
    // clicked, not toggled, so that FormShow can select this button without replacing the text; it
    // sets label and path on its own.
    connect(rbManualBackup, &QRadioButton::clicked, this, [this] {
        lblBackupPath->setText(toQ(kManualLabel));
        lbledtBackupPath->setText(toQ(OptManualBackupPath));
    });
    // The button is already checked when clicked arrives. The setText below triggers textChanged,
    // whose handler therefore writes the path back into OptAutoBackupPath and not into the manual
    // one.
    connect(rbAutoBackup, &QRadioButton::clicked, this, [this] {
        lblBackupPath->setText(toQ(kAutoLabel));
        lbledtBackupPath->setText(toQ(OptAutoBackupPath));
    });
    connect(lbledtBackupPath, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The backup paths have no row in boundOptions. Each edit goes straight into the option of
        // the selected backup kind, which is also where the two radio buttons fetch the text to
        // show.
        bitbtnSaveOptions->setEnabled(true);
        (rbAutoBackup->isChecked() ? OptAutoBackupPath : OptManualBackupPath) = fromQ(text);
    });
}

void TfrmOptions::changed(const char* status) {
    bitbtnSaveOptions->setEnabled(true);
    setStatus(status);
}

void TfrmOptions::setStatus(const std::string& text) {
    sbOptions->showMessage(toQ(text));
}

std::string TfrmOptions::statusText() const {
    return fromQ(sbOptions->currentMessage());
}

void TfrmOptions::applyHistoryDropDownCount(int rows) {
    // Does nothing when there is no options host, so callers need no check of their own.
    if (OptionsHost* host = optionsHost())
        host->setSearchHistoryDropDownCount(rows);
}

void TfrmOptions::colourExplorerBar() {
    if (swExplorerIntegration->isChecked())
        Farbverlauf_EI->setColours(QColor(0, 159, 0), QColor(0, 64, 0));
    else
        Farbverlauf_EI->setColours(QColor(255, 68, 68), QColor(128, 0, 0));
}

void TfrmOptions::showAdminPanels(bool restart, bool explorer, bool line) {
    pnlRestartAsAdmin->setVisible(restart);
    pnlExplorerLabel->setVisible(explorer);
    pnlTrennlinie->setVisible(line);
}

OptionsWindowValues TfrmOptions::values() const {
    OptionsWindowValues v;
    for (const BoundOption& bound : boundOptions(*this)) {
        // The row's type selects the matching displayed() overload, so the value's type agrees
        // with the field's. Rows without a field are skipped; the number of backups, one of these,
        // is worked out after the loop.
        std::visit(
            [&v](const auto& b) {
                if (b.field)
                    v.*b.field = displayed(b.control);
            },
            bound);
    }
    // The spin box cannot show a stored 0 ("delete nothing"): it stays until the user
    // picks a number.
    v.maxBackups = maxBackupsChanged_ ? spinedtMaxBackups->value() : OptMaxBackups;
    // Without the rights the switch is never set from the stored value, and the entries
    // stay as they are: the stored value stays with them.
    v.registryEntry = adminRights() ? swExplorerIntegration->isChecked() : OptRegistryEntry;
    return v;
}

// FormShow runs before the base class so that values and position are set first, and it resets
// activatedSinceShow_. The direct FormActivate call then counts as the first activation, and a
// WindowActivate event arriving later leaves the user's edits alone.
void TfrmOptions::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    FormActivate();
}

bool TfrmOptions::event(QEvent* event) {
    // shownLoaded_ holds activation events back until FormShow has loaded the controls at least
    // once.
    if (event->type() == QEvent::WindowActivate && shownLoaded_ && isVisible())
        FormActivate();
    // Hints go where all of the program's hints go, the main window's status bar; the
    // window's own status field keeps its texts about the changes and the save.
    if (event->type() == QEvent::StatusTip) {
        if (main_)
            main_->showHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Reports the tip as handled even without a main window, so it is dropped there and does
        // not go on to the base class.
        return true;
    }
    return QDialog::event(event);
}

// Esc leaves the window the way "Schließen" does, asking about unsaved changes; the title
// bar's close box still closes without the question.
void TfrmOptions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bitbtnCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmOptions::placeWindow() {
    QRect frame(QPoint(0, 0), size());
    if (OptFensterZentriert) {
        // Centres over the main window only while that is visible; otherwise over the usable area
        // of the screen, and with no screen known over an assumed area of 1024 by 768.
        const QWidget* over = main_ ? main_->mainWidget() : nullptr;
        const QRect around = over && over->isVisible() ? over->frameGeometry()
                                                       : (screen() ? screen()->availableGeometry()
                                                                   : QRect(0, 0, 1024, 768));
        frame.moveCenter(around.center());
    } else {
        frame.moveTopLeft(QPoint(OptFensterLinks, OptFensterTop));
    }
    // Never partly off the screen the window opens on.
    if (const QScreen* s = QGuiApplication::screenAt(frame.center())
                               ? QGuiApplication::screenAt(frame.center())
                               : QGuiApplication::primaryScreen()) {
        // screenAt finds nothing when the window's centre lies outside all screens, as with a
        // position saved on a monitor since removed; the primary screen is used then.
        const QRect area = s->availableGeometry();
        // With an area from 0 to 1919, a window 800 wide and a saved left of 1800, min gives 1919
        // - 800 = 1119 and max keeps it. If the window is wider than the area, max wins and the
        // left edge stays visible; the next line does the same for the top.
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

void TfrmOptions::FormShow() {
    activatedSinceShow_ = false;
    // Must be set before the first control is filled and cleared only after the last, since
    // filling a control emits the same signals as an edit by the user.
    LoadingOptions = true;
    for (const BoundOption& bound : boundOptions(*this)) {
        std::visit(
            [](const auto& b) {
                if (b.option)
                    display(b.control, *b.option);
            },
            bound);
    }
    // The check box's own handler is silent during loading, so the panels are set by hand here.
    // The explorer panel is left to FormActivate, which checks the rights.
    if (cbShowAdminOptions->isChecked()) {
        pnlRestartAsAdmin->show();
        pnlTrennlinie->hide();
    } else {
        pnlRestartAsAdmin->hide();
        pnlTrennlinie->show();
    }
    if (OptFensterZentriert)
        rbStartCentered->setChecked(true);
    else
        rbSaveWindowPosition->setChecked(true);
    placeWindow();
    // The count follows its check box on every show, also after the history was switched off.
    spedtHistory->setEnabled(cbSaveHistory->isChecked());
    if (cbSaveHistory->isChecked()) {
        LoadSearchHistory();
        applyHistoryDropDownCount(spedtHistory->value());
    }
    // Each show starts with the stored number of backups regarded as untouched; values() returns
    // OptMaxBackups until the user changes the box.
    maxBackupsChanged_ = false;

    const std::string dataFolder = withTrailingDelimiter(OptPfadDatenbank);
    // A backup folder that is missing or not set is replaced by a default below the data folder.
    // For a data folder "/srv/cat" these are "/srv/cat/backups" and, for automatic backups,
    // "/srv/cat/backups/auto". The option itself changes, not just the display.
    if (!folderExists(OptManualBackupPath)) {
        OptManualBackupPath = dataFolder + "backups";
        makeFolder(OptManualBackupPath);
    }
    if (!folderExists(OptAutoBackupPath)) {
        OptAutoBackupPath = joinPath(dataFolder + "backups", "auto");
        makeFolder(OptAutoBackupPath);
    }
    // Each show begins with the manual path. setChecked does not emit clicked, so the label and
    // the text have to be set here as well.
    rbManualBackup->setChecked(true);
    lblBackupPath->setText(toQ(kManualLabel));
    {
        // With its signals on, the field's textChanged handler would write the path back into the
        // option and enable the save button.
        const QSignalBlocker quiet(lbledtBackupPath);
        lbledtBackupPath->setText(toQ(OptManualBackupPath));
    }
    // The handler of cbAutoUpdate runs only when the box changes state, so a box that already
    // matches the option would leave the interval as it was.
    spedtUpdateIntervall->setEnabled(OptAutoUpdate);
    if (setSearchFoldersChecked)
        setSearchFoldersChecked(OptNachVerzeichnissenSuchen.load());
    LoadingOptions = false;
    shownLoaded_ = true;
}

void TfrmOptions::FormActivate() {
    // Set on every activation, before the early return below, because bitbtnSaveOptionsClick saves
    // nothing while it is false.
    AllowOptionsSave = true;
    // Only the first activation after a show starts afresh. A later one (back from another
    // program, a message box or the folder dialog) keeps the user's unsaved changes.
    if (activatedSinceShow_)
        return;
    activatedSinceShow_ = true;
    // QRect::right() is the last column inside the rectangle: 400 + 280 - 1 = 679, so the count
    // goes to 694. This place remains when the function returns early below; otherwise the count
    // ends up at 420 + 230 - 1 + 10 = 659, beside its label.
    spedtHistory->move(cbSaveHistory->geometry().right() + 15, spedtHistory->y());
    setStatus("");
    // Takes back what the handlers without a LoadingOptions check did to the button while FormShow
    // was loading.
    bitbtnSaveOptions->setEnabled(false);

    const bool umlaut = CheckPathForUmlauts(platform::programFile());
    if (!OptInstalled || umlaut) {
        // Clearing the box here is no edit by the user, so its handler is kept quiet: it would
        // enable the save button and set a status text. The panels it would have switched are
        // therefore set by hand.
        LoadingOptions = true;
        cbShowAdminOptions->setChecked(false);
        cbShowAdminOptions->setEnabled(false);
        setHint(cbShowAdminOptions,
                !OptInstalled ? "Diese Option ist nicht in der portablen Version verfügbar."
                              : "Admin-Optionen sind deaktiviert, da das Programm in einem Pfad "
                                "mit Umlauten installiert wurde.");
        pnlRestartAsAdmin->hide();
        pnlTrennlinie->show();
        LoadingOptions = false;
        return;
    }
    if (adminRights()) {
        pnlExplorerLabel->show();
        pnlRestartAsAdmin->hide();
        colourExplorerBar();
        if (OptRegistryEntry)
            swExplorerIntegration->setChecked(true);
    }
    spedtHistory->move(lblHistory->geometry().right() + 10, spedtHistory->y());
    spedtUpdateIntervall->move(lblAutoUpdate->geometry().right() + 10, spedtUpdateIntervall->y());
}

void TfrmOptions::bitbtnSaveOptionsClick() {
    {
        // Removing the trailing delimiter is not a new edit. With signals on, the handler would
        // reload the catalogue list and set its status text again. It happens before saving so
        // that values() returns the shortened path: "D:\Daten\" becomes "D:\Daten", while "D:\"
        // stays.
        const QSignalBlocker quiet(lbledtDataPath);
        lbledtDataPath->setText(
            toQ(withoutTrailingDelimiterUnlessRoot(fromQ(lbledtDataPath->text()))));
    }
    // The file-manager entries are dealt with before the options are saved, because the outcome
    // can still change the switch that values() reads. Without the rights the entries are left
    // alone.
    if (adminRights()) {
        const platform::IntegrationTarget target = platform::defaultIntegrationTarget();
        if (swExplorerIntegration->isChecked()) {
            std::string error;
            if (!platform::addExplorerIntegration(target, platform::programFile(), error)) {
                dialogs().messageBox("Fehler", integrationWriteErrorText(error),
                                     MessageIcon::Error);
                // After a failed write the switch goes back to off, so values() does not report an
                // integration that was not set up.
                swExplorerIntegration->setChecked(false);
            }
        } else {
            // Runs on each save with the switch off, whether or not it was on before. The callback
            // shows one message for every entry it is called with.
            platform::removeExplorerIntegration(target, [](const std::string& entry) {
                dialogs().messageBox("Fehler", integrationRemoveErrorText(entry),
                                     MessageIcon::Error);
            });
        }
    }
    // Stays false if saving is not allowed at the moment, which is then treated like a failed
    // save: the changes still count as unsaved.
    bool saved = false;
    if (AllowOptionsSave) {
        // The save copies options.ini into its rotation first.
        saved = SaveOptions();
        if (const std::string text = optionsBackupStatusText(lastOptionsBackupResult());
            !text.empty())
            setStatus(text);
        if (saved)
            maxBackupsChanged_ = false;
        // The search box offers the saved number of entries from now on, not after a start.
        if (saved && OptSuchhistorySpeichern)
            applyHistoryDropDownCount(OptMaxHistoryEntries);
    }
    // A save that did not happen leaves the changes unsaved: the button stays, and closing
    // still asks.
    if (!saved)
        return;
    bitbtnSaveOptions->setEnabled(false);
    // Reads the text back from the status bar to see whether it reports on the copy of
    // options.ini. If so, kSaved is appended, giving one line of the form "... erstellt |
    // Einstellungen gespeichert" in place of overwriting the first message.
    const std::string status = statusText();
    if (status == kIniNotCopied) {
        setStatus(status + kSaved);
    } else if (status == kIniCopied) {
        setStatus(status + kSaved);
        DebugLog("Die Einstellungen wurden gespeichert");
    } else {
        DebugLog("Die Einstellungen wurden gespeichert");
    }
}

void TfrmOptions::bitbtnCloseClick() {
    // The enabled save button is the mark for unsaved changes, so there is no question without it.
    // Any answer but yes closes the window without saving.
    if (bitbtnSaveOptions->isEnabled()) {
        if (dialogs().startDialog(
                "Änderungen nicht gespeichert",
                "Die geänderten Einstellungen wurden noch nicht gespeichert\r\n\r\n"
                "Sollen die Änderungen jetzt gespeichert werden?",
                diWarning, dbYesNo) == drYes)
            bitbtnSaveOptionsClick();
        setStatus("");
    }
    DebugLog("Das Optionen-Fenster wurde geschlossen");
    close();
}

void TfrmOptions::sbtnDataPathSearchClick() {
    // A cancelled choice gives no folder and leaves the field as it is. A chosen one goes in
    // through setText, so the textChanged handler treats it like typed text and enables saving.
    if (auto folder = dialogs().chooseFolder(
            "Wählen Sie das Verzeichnis, in dem die Archiv-Dateien gespeichert werden sollen", ""))
        lbledtDataPath->setText(toQ(*folder));
}

void TfrmOptions::sbtnSelectBackupPathClick() {
    // Works for both backup kinds: the field's textChanged handler stores the folder in the option
    // of the radio button selected at the time.
    if (auto folder = dialogs().chooseFolder(
            "Wählen Sie das Verzeichnis, in dem die Backup-Dateien gespeichert werden sollen", ""))
        lbledtBackupPath->setText(toQ(*folder));
}

void TfrmOptions::bitbtnRestartAsAdminClick() {
    const std::string program = platform::programFile();
    // Checked before the instance guard is released, so a refused restart leaves this copy running
    // with its guard still held.
    if (CheckPathForUmlauts(program))
        return;
    // The elevated copy starts at once: the guard of this one is given up first, so the
    // copy is not refused as a second instance. Nothing goes through a file another
    // process could change.
    if (releaseInstanceGuard)
        releaseInstanceGuard();
    launchElevated(program, kElevatedRestartArgument);
    // The program ends whether the start succeeded, was refused or failed.
    if (requestEnd)
        requestEnd();
}

}  // namespace sorvinex
