#include "ui/app/info_window.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/app/dialogs.h"
#include "core/app/info_texts.h"
#include "core/app/program_info.h"
#include "core/app/website.h"
#include "core/config/options_store.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/logo.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/switch_button.h"

namespace sorvinex {

namespace {

constexpr int kMargin = 20;
constexpr int kHeaderHeight = 160;
constexpr int kLineHeight = 22;
const QColor kLinkBlue(0, 0, 255);

// The program's name as a picture: white letters with a soft shadow, transparent around.
QPixmap programNamePicture(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setBold(true);
    // Seven tenths of the height leaves room for the shadow: a 90 pixel picture gets 63 pixel
    // letters.
    font.setPixelSize(size.height() * 7 / 10);
    p.setFont(font);
    const QRect r(QPoint(0, 0), size);
    // The shadow is painted first, 3 pixels right and down; in the other order it would darken the
    // white letters.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(r.translated(3, 3), Qt::AlignCenter, toQ(kProgramName));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, toQ(kProgramName));
    return pm;
}

// The new label belongs to parent, and x and y count from that parent's corner. adjustSize gives
// it the extent of its text, which FormShow relies on when it places things beside it.
QLabel* label(QWidget* parent, const char* name, const std::string& text, int x, int y) {
    QLabel* l = named(new QLabel(toQ(text), parent), name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Changes a copy of the label's own palette, so other widgets keep their colours.
void setTextColour(QLabel* l, const QColor& colour) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
}

// Gives only the look of a link. A label made into one reacts to clicks only once it has the event
// filter from buildTexts and a branch in eventFilter.
void makeLink(QLabel* l, const std::string& hint) {
    setTextColour(l, kLinkBlue);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setCursor(Qt::PointingHandCursor);
    setHint(l, hint);
}

// Bold letters are wider, so the label is measured again; otherwise its text could be cut off and
// the value column would start too far left.
void setBold(QLabel* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->adjustSize();
}

// Sets the text and lets the label grow to it.
void fill(QLabel* l, const std::string& text) {
    l->setText(toQ(text));
    l->adjustSize();
}

}  // namespace

TfrmInfo::TfrmInfo(QWidget* parent, std::string mainCaption, int catalogueCount)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mainCaption_(std::move(mainCaption)),
      catalogueCount_(catalogueCount) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(toQ("Programm Info"));
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    // The widgets must all exist before the dialog is shown, because FormShow uses them without
    // checking.
    buildHeader();
    buildTexts();
    buildBackupFrame();

    bitbtnClose = makeButton(this, "bitbtnClose", "Sch&ließen", {}, QStyle::SP_DialogCloseButton);
    bitbtnClose->setGeometry(ClientWidth - kMargin - 130, ClientHeight - kMargin - 36, 130, 36);
    connect(bitbtnClose, &QPushButton::clicked, this, &TfrmInfo::bitbtnCloseClick);

    // Centres the dialog on the parent's frame, title bar included. Without a parent the position
    // is left to Qt.
    if (parent) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(parent->frameGeometry().center());
        move(r.topLeft());
    }
}

void TfrmInfo::buildHeader() {
    pnlSorvinex = named(new QFrame(this), "pnlSorvinex");
    pnlSorvinex->setGeometry(0, 0, ClientWidth, kHeaderHeight);
    imgLogo = named(new QLabel(pnlSorvinex), "imgLogo");
    const QSize logoSize(140, 140);
    imgLogo->setPixmap(programLogo(logoSize));
    imgLogo->setGeometry(kMargin, 10, logoSize.width(), logoSize.height());

    pnlNameVersion = named(GradientBar::bluePanel(pnlSorvinex, GradientBar::Direction::Diagonal),
                           "pnlNameVersion");
    // 20 + 140 + 15 = 175: the panel starts 15 pixels right of the logo and ends one margin before
    // the window's edge. Its height, 160 - 20 = 140, matches the logo.
    const int left = kMargin + logoSize.width() + 15;
    pnlNameVersion->setGeometry(left, 10, ClientWidth - left - kMargin, kHeaderHeight - 20);
    const QSize nameSize(360, 90);
    imgProgramName = named(new QLabel(pnlNameVersion), "imgProgramName");
    imgProgramName->setPixmap(programNamePicture(nameSize));
    // Centres the picture in the panel; vertically that is (140 - 90) / 2 = 25. The panel needs
    // its geometry before this, as its width and height are read here.
    imgProgramName->setGeometry((pnlNameVersion->width() - nameSize.width()) / 2,
                                (pnlNameVersion->height() - nameSize.height()) / 2,
                                nameSize.width(), nameSize.height());
}

// Lays out the rows from top to bottom with a running y, from 185 for the version to 463 for the
// donation line. The backup frame starts at a fixed 560, so added rows must stay above that. The x
// positions of both links are provisional until FormShow moves them.
void TfrmInfo::buildTexts() {
    int y = kHeaderHeight + 25;
    lblProgrammInfo = label(this, "lblProgrammInfo", "Programmversion:", kMargin, y);
    y += 2 * kLineHeight;
    lblWebsite = label(this, "lblWebsite", "Internetseite u. Kontakt: ", kMargin, y);
    lblDomain = label(this, "lblDomain", websiteBaseAddress(), kMargin + 200, y);
    makeLink(lblDomain, "Ruft die Internetseite des Programms auf");
    y += kLineHeight + 10;
    lblAuthor =
        label(this, "lblAuthor", "Entwicklung und Pflege: das Sorvinex-Projekt", kMargin, y);
    y += kLineHeight;
    lblCredits = label(this, "lblCredits",
                       "Dank an alle, die Fehler gemeldet und Verbesserungen vorgeschlagen haben.",
                       kMargin, y);
    y += kLineHeight;
    lblLizenz = label(this, "lblLizenz", "", kMargin, y);
    y += 2 * kLineHeight;
    lblArchivPfad = label(this, "lblArchivPfad", "Archivpfad:", kMargin, y);
    y += kLineHeight + 8;
    lblPathINI = label(this, "lblPathINI", "Pfad der INI-Dateien:", kMargin, y);
    y += kLineHeight + 8;
    lblArchivAnzahl = label(this, "lblArchivAnzahl", "Anzahl der Archive:", kMargin, y);
    y += 2 * kLineHeight + 10;
    lblSpende =
        label(this, "lblSpende",
              "Spendenlink: Falls Sie mein Projekt finanziell unterstützen möchten, ", kMargin, y);
    lblSpendenlink = label(this, "lblSpendenlink", "bitte hier klicken", kMargin + 400, y);
    makeLink(lblSpendenlink,
             "Öffnet die Spendenseite des Zahlungsdienstes: " + websiteHost(donationAddress()));
    // QLabel has no clicked signal, so the dialog watches the mouse events of both links itself.
    for (QLabel* link : {lblDomain, lblSpendenlink})
        link->installEventFilter(this);
}

// The labels are children of the frame, so their positions count from its corner, with rows 32
// pixels apart. The value labels start empty, and their x of 250 lasts only until FormShow.
void TfrmInfo::buildBackupFrame() {
    bvlBackup = named(new QFrame(this), "bvlBackup");
    bvlBackup->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bvlBackup->setLineWidth(2);
    bvlBackup->setGeometry(kMargin, 560, ClientWidth - 2 * kMargin, 130);
    lblLastUpdate = label(bvlBackup, "lblLastUpdate", "Letzte Updatesuche:", 20, 20);
    lblManualBackup = label(bvlBackup, "lblManualBackup", "Letzte manuelle Sicherung: ", 20, 52);
    lblLastAutoBackup = label(bvlBackup, "lblLastAutoBackup", "Letzte autom. Sicherung:  ", 20, 84);
    for (QLabel* caption : {lblLastUpdate, lblManualBackup, lblLastAutoBackup})
        setBold(caption);
    lblUpdate_Value = label(bvlBackup, "lblUpdate_Value", "", 250, 20);
    lblManualBackup_Value = label(bvlBackup, "lblManualBackup_Value", "", 250, 52);
    lblAutoBackup_Value = label(bvlBackup, "lblAutoBackup_Value", "", 250, 84);
}

void TfrmInfo::showEvent(QShowEvent* event) {
    // Runs before the base class handles the event, so the texts are set first. Each further show
    // event reads the options again.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmInfo::FormShow() {
    const std::string versionDate = GetKompilierDatum();
    fill(lblProgrammInfo, "Programmversion: " + mainCaption_ + " (" + versionDate + ")");

    lblDomain->move(lblWebsite->geometry().right() + 1 + 10, lblDomain->y());
    lblSpendenlink->move(lblSpende->geometry().right() + 1 + 5, lblSpendenlink->y());

    fill(lblUpdate_Value, updateDateDisplay(OptLastUpdate));
    // The day of the last automatic backup made, not the day the daily trigger last ran
    // (which it records also with automatic backups off or after a failed one).
    fill(lblAutoBackup_Value, autoBackupDateDisplay(OptDateAutobackupWritten));
    const BackupTexts backup = backupTexts(OptDateManualBackup, OptDateAutobackupWritten);
    fill(lblManualBackup_Value, backup.manual);
    fill(lblAutoBackup_Value, backup.automatic);
    const QColor colour = backup.red ? QColor(Qt::red) : QColor(Qt::black);
    setTextColour(lblManualBackup_Value, colour);
    setTextColour(lblAutoBackup_Value, colour);

    fill(lblArchivPfad, "Archivpfad: " + shownCatalogueFolder(OptPfadDatenbank));
    fill(lblArchivAnzahl, "Anzahl der Archive: " + std::to_string(catalogueCount_));
    fill(lblPathINI, "Pfad der INI-Dateien: " + shownConfigFolder(GetConfigPath()));

    const int valueX = lblManualBackup->geometry().right() + 1 + 20;
    for (QLabel* value : {lblUpdate_Value, lblManualBackup_Value, lblAutoBackup_Value})
        value->move(valueX, value->y());
}

// Only the release of the left button on one of the two links is handled and consumed; everything
// else goes on to QDialog.
bool TfrmInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblDomain) {
            lblDomainClick();
            return true;
        }
        if (watched == lblSpendenlink) {
            lblSpendenlinkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInfo::lblDomainClick() {
    // Asks first and opens the page only on Yes. The question names the base address, while the
    // address opened comes from startPageAddress.
    if (dialogs().startDialog("Internetseite aufrufen", websiteLinkQuestion(websiteBaseAddress()),
                              diConfirmation, dbYesNo) == drYes)
        opener().openAddress(startPageAddress());
}

// Opens without a question; the label's hint has already named the host.
void TfrmInfo::lblSpendenlinkClick() {
    opener().openAddress(donationAddress());
}

void TfrmInfo::bitbtnCloseClick() {
    close();
}

}  // namespace sorvinex
