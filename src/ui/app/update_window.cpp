/*
 * Finds out whether a newer program version has been published and, if so, shows it in a modal
 * dialog that takes the main window's place. Both checks go through fetchPublishedVersion, which
 * stores the two dates in ProgrammVersion and AktuelleVersion. The dialog keeps no copy of them
 * and reads these shared values whenever it is shown or activated, so they must be filled before
 * showUpdateWindow runs. That function hides the main window, and TfrmUpdate::done brings it back.
 */
#include "ui/app/update_window.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "core/app/dialogs.h"
#include "core/app/program_info.h"
#include "core/app/update_rules.h"
#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "ui/app/main_window_link.h"
#include "ui/app/update_fetch.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

namespace sorvinex {

namespace {

constexpr int kBevelInset = 5;
constexpr int kButtonWidth = 260;
constexpr int kButtonHeight = 36;

// The label lies between equal margins, so its centred text is also centred in the window: the
// left edge is 5 + 10 = 15 and the width 754 - 30 = 724.
QLabel* whiteLabel(QWidget* parent, const char* name, int y, int height) {
    QLabel* l = named(new QLabel(parent), name);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(kBevelInset + 10, y, TfrmUpdate::ClientWidth - 2 * (kBevelInset + 10), height);
    return l;
}

void reportFailure(const std::string& why) {
    dialogs().startDialog("Fehler bei Updatesuche", "Updateprüfung fehlgeschlagen:\r\n\r\n" + why,
                          diWarning, dbOK);
}

// Fills ProgrammVersion, fetches the version file and fills AktuelleVersion. A failure
// is reported and leaves AktuelleVersion as it was.
bool fetchPublishedVersion(bool logFailure) {
    ProgrammVersion = versionFromProgramDate(programDate());
    // Without a date of its own every published one would count as newer.
    if (ProgrammVersion.size() != 8) {
        const std::string why = "Das Datum Ihrer Version konnte nicht ermittelt werden.";
        reportFailure(why);
        if (logFailure)
            DebugLog("Updateprüfung fehlgeschlagen: " + why);
        return false;
    }
    // Waits in a local event loop, so events of the program's windows can still be handled during
    // this call.
    const VersionFetchResult r = fetchVersionFile(updateFetchSettings());
    if (!r.ok) {
        reportFailure(r.error);
        if (logFailure)
            DebugLog("Updateprüfung fehlgeschlagen: " + r.error);
        return false;
    }
    AktuelleVersion = r.version;
    return true;
}

// A window that is already open is not run a second time; the main window then stays hidden until
// done() shows it. After a normal close done() has already done so, which leaves the last test for
// a dialog that vanished another way, such as a plain hide().
void showUpdateWindow(MainWindowLink& main, TfrmUpdate& window) {
    QWidget* mainWindow = main.mainWidget();
    mainWindow->hide();
    if (!window.isVisible())
        main.runModal(window);
    // However the window went away, the program must not stay invisible.
    if (!window.isVisible() && mainWindow->isHidden())
        mainWindow->show();
}

}  // namespace

// Builds the fixed layout once; the two date labels have no text until FormActivate fills them.
// `main` is kept as a reference and must outlive the window, because showEvent and done use it.
TfrmUpdate::TfrmUpdate(MainWindowLink& main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), main_(main) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(toQ("Programm-Update"));
    setFixedSize(ClientWidth, ClientHeight);

    Farbverlauf =
        named(GradientBar::bluePanel(this, GradientBar::Direction::Vertical), "Farbverlauf");
    Farbverlauf->setGeometry(0, 0, ClientWidth, ClientHeight);
    bvlMain = named(new QFrame(Farbverlauf), "bvlMain");
    bvlMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bvlMain->setLineWidth(2);
    bvlMain->setGeometry(kBevelInset, kBevelInset, ClientWidth - 2 * kBevelInset,
                         ClientHeight - 2 * kBevelInset);

    const QSize picture(420, 130);
    picProgrammUpdate = named(new QLabel(Farbverlauf), "picProgrammUpdate");
    picProgrammUpdate->setPixmap(programLogo(picture));
    picProgrammUpdate->setGeometry((ClientWidth - picture.width()) / 2, 30, picture.width(),
                                   picture.height());

    lblNeueVersion = whiteLabel(Farbverlauf, "lblNeueVersion", 185, 34);
    lblNeueVersion->setText(toQ("Es gibt eine neue Version von Sorvinex!"));
    QFont headline = lblNeueVersion->font();
    headline.setBold(true);
    headline.setItalic(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.6);
    lblNeueVersion->setFont(headline);

    lblProgrammVersion = whiteLabel(Farbverlauf, "lblProgrammVersion", 240, 24);
    lblAktuelleVersion = whiteLabel(Farbverlauf, "lblAktuelleVersion", 268, 24);

    // Centres both buttons: (754 - 260) / 2 = 247.
    const int x = (ClientWidth - kButtonWidth) / 2;
    bitbtnDownload = makeButton(Farbverlauf, "bitbtnDownload", "Downloadseite &aufrufen",
                                "Laden Sie die neue Version herunter", QStyle::SP_ArrowDown);
    bitbtnDownload->setGeometry(x, 330, kButtonWidth, kButtonHeight);
    bitbtnClose = makeButton(Farbverlauf, "bitbtnClose", "Fenster sch&ließen", {},
                             QStyle::SP_DialogCloseButton);
    bitbtnClose->setGeometry(x, 380, kButtonWidth, kButtonHeight);
    bitbtnClose->setDefault(true);
    connect(bitbtnDownload, &QPushButton::clicked, this, &TfrmUpdate::bitbtnDownloadClick);
    connect(bitbtnClose, &QPushButton::clicked, this, &TfrmUpdate::bitbtnCloseClick);
}

// Can be called any number of times: it only rewrites both labels from the shared values, so a
// reused window shows the latest check.
void TfrmUpdate::FormActivate() {
    lblProgrammVersion->setText(toQ("Datum Ihrer Version: " + versionDisplay(ProgrammVersion)));
    lblAktuelleVersion->setText(
        toQ("Veröffentlichungsdatum der neuen Version: " + versionDisplay(AktuelleVersion)));
}

// Takes the base address from the same settings as the fetch, so installed test settings redirect
// the download page as well. The window stays open.
void TfrmUpdate::bitbtnDownloadClick() {
    opener().openAddress(downloadPageAddress(updateFetchSettings().baseAddress));
}

// QDialog turns close() into reject(), which calls done(), so the main window comes back on this
// path too.
void TfrmUpdate::bitbtnCloseClick() {
    close();
}

// The base call comes first: it hides the dialog and ends its modal loop before the main window
// appears again.
void TfrmUpdate::done(int result) {
    QDialog::done(result);
    main_.mainWidget()->show();
    DebugLog("Updatefenster geschlossen");
}

// Shown counts as activated: the window may never become the active one without a
// window manager, and it must show the dates of this check.
void TfrmUpdate::showEvent(QShowEvent* event) {
    FormActivate();
    // The main window is normally hidden by now but keeps its last geometry, so the dialog can
    // still be centred on it. An owner at (100, 100) with 1000 x 800 pixels has its centre at
    // (599, 499), which puts the dialog's corner at (223, 267).
    const QRect owner = main_.mainWidget()->frameGeometry();
    QRect r(QPoint(0, 0), size());
    r.moveCenter(owner.center());
    move(r.topLeft());
    QDialog::showEvent(event);
}

void TfrmUpdate::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event arrives both on gaining and on losing activation; only the gain refreshes the
    // dates.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// A false result can mean a failed check or no newer version. The failure has been reported by
// then, so automaticUpdateCheck can end silently in both cases.
bool UpdateExists() {
    if (!fetchPublishedVersion(true))
        return false;
    DebugLog("Neue Programmversion gefunden: " + ProgrammVersion);
    return isNewerVersion(AktuelleVersion, ProgrammVersion);
}

void automaticUpdateCheck(MainWindowLink& main, TfrmUpdate& window) {
    if (!OptAutoUpdate || !LastUpdateCheck())
        return;
    // Recorded before the request, so a failed one counts as this interval's check.
    SaveLastUpdate();
    if (UpdateExists())
        showUpdateWindow(main, window);
}

// Calls fetchPublishedVersion directly instead of UpdateExists, because it must tell a failure
// from an up-to-date program: after a failure it returns before the message that all is current.
void manualUpdateCheck(MainWindowLink& main, TfrmUpdate& window) {
    if (!fetchPublishedVersion(false))
        return;
    if (isNewerVersion(AktuelleVersion, ProgrammVersion)) {
        showUpdateWindow(main, window);
        return;
    }
    dialogs().startDialog(
        "Update-Information",
        "Ihre Version ist aktuell!\r\n\r\nAktuelle Version vom: " + versionDisplay(AktuelleVersion),
        diInfo, dbOK);
}

}  // namespace sorvinex
