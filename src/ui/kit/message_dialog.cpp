#include "ui/kit/message_dialog.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <memory>

#include "ui/kit/dialog_pictures.h"
#include "ui/kit/form_kit.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

constexpr int kBevelMargin = 5;
constexpr QPoint kPicturePos(25, 25);
constexpr QPoint kLabelPos(140, 55);
constexpr int kLabelRightMargin = 20;
constexpr int kWidthExtra = 60;
constexpr int kMinLines = 2;
constexpr int kButtonHeight = 40;
constexpr int kButtonBottomGap = 30;  // between the buttons and the bevel's bottom
constexpr int kGlyphSize = 24;
// A dynamic property holding a button's result; setupButton writes it and modalResultOf reads it
// back.
const char* const kModalResultProperty = "modalResult";

// The width measure ends a line at a lone CR too, so the label breaks there as well.
QString labelText(const QString& text) {
    // The CR LF pairs go first; were CR replaced beforehand, a pair would become two line breaks.
    return displayText(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A word wider than the label (a long file name, a path) is never wrapped by the label,
// and its end would be cut off: such a word is broken where it reaches the label's width.
QString breakLongWords(const QString& text, const QFontMetrics& metrics, int labelWidth) {
    // The label lays its text out with fractional advances, the metrics round them: a pixel
    // or two to spare keeps a piece that just fits from being a pixel too wide (Windows).
    const int width = labelWidth - 2;
    QString out;
    out.reserve(text.size());
    qsizetype wordStart = 0;
    const auto flushWord = [&](qsizetype end) {
        const QString word = text.mid(wordStart, end - wordStart);
        if (metrics.horizontalAdvance(word) <= width) {
            out += word;
            return;
        }
        QString piece;
        for (qsizetype i = 0; i < word.size();) {
            // A surrogate pair stays together.
            const qsizetype n = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
            const QString next = word.mid(i, n);
            if (!piece.isEmpty() && metrics.horizontalAdvance(piece + next) > width) {
                out += piece;
                out += QLatin1Char('\n');
                piece.clear();
            }
            piece += next;
            i += n;
        }
        out += piece;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flushWord(i);
            out += c;
            wordStart = i + 1;
        }
    }
    flushWord(text.size());
    return out;
}

// Lines the label needs for `text` (already broken where no word fits) at `width`.
int wrappedLines(const QString& text, const QFont& font, int width) {
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int here = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++here;
        }
        layout.endLayout();
        lines += std::max(here, 1);
    }
    return lines;
}

// A hidden main window (during start-up, in the tray) leaves the place to the active window.
const QWidget* ownerOf(const QWidget* self, const QWidget* mainWindow) {
    if (mainWindow && mainWindow != self && mainWindow->isVisible())
        return mainWindow;
    const QWidget* active = QApplication::activeWindow();
    return active != self ? active : nullptr;
}

}  // namespace

TfrmDialogExtra::TfrmDialogExtra(const std::string& headline, const std::string& question,
                                 TDialogIcon icon, TDialogButtons buttons,
                                 const QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmDialogExtra"));
    setModal(true);
    for (int i = 0; i < kDialogPictureCount; ++i)
        ilDialogExtra.append(dialogPicture(i, qApp->devicePixelRatio()));

    buildControls();
    setWindowTitle(toQ(headline));
    // Names in messages keep their broken bytes visible.
    setQuestion(toShownQ(question));
    showIcon(icon);
    setupButtons(buttons);

    AdjustDialogWidth(*this);
    centreOver(mainWindow);
}

void TfrmDialogExtra::buildControls() {
    // Created first, the bevel lies beneath its siblings; created later, it would cover the
    // buttons and catch their clicks.
    bvlMain = named(new QFrame(this), "bvlMain");
    bvlMain->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    DialogImage = named(new QLabel(this), "DialogImage");
    DialogImage->setGeometry(QRect(kPicturePos, QSize(kDialogPictureSize, kDialogPictureSize)));
    DialogImage->setAlignment(Qt::AlignCenter);

    lblQuestion = named(new QLabel(this), "lblQuestion");
    lblQuestion->move(kLabelPos);
    lblQuestion->setWordWrap(true);
    // Plain text keeps angle brackets in a message from being read as rich text.
    lblQuestion->setTextFormat(Qt::PlainText);
    lblQuestion->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    bitbtnLeft = makeButton(this, "bitbtnLeft", {});
    bitbtnMiddle = makeButton(this, "bitbtnMiddle", {});
    bitbtnRight = makeButton(this, "bitbtnRight", {});
    for (QPushButton* b : {bitbtnLeft, bitbtnMiddle, bitbtnRight}) {
        b->setIconSize(QSize(kGlyphSize, kGlyphSize));
        b->resize(b->width(), kButtonHeight);
        b->setProperty(kModalResultProperty, int(mrNone));
        b->hide();
        // The result is looked up when the click arrives, so setupButton can still change it after
        // this connection is made.
        connect(b, &QPushButton::clicked, this, [this, b] { done(modalResultOf(b)); });
    }
}

void TfrmDialogExtra::showIcon(TDialogIcon icon) {
    switch (icon) {
        case diInfo:
            DialogImage->setPixmap(ilDialogExtra[picInfo]);
            break;
        case diWarning:
            DialogImage->setPixmap(ilDialogExtra[picWarning]);
            break;
        case diError:
            DialogImage->setPixmap(ilDialogExtra[picError]);
            break;
        case diConfirmation:
            DialogImage->setPixmap(ilDialogExtra[picQuestion]);
            break;
        default:
            DialogImage->clear();
            break;
    }
}

void TfrmDialogExtra::setupButtons(TDialogButtons buttons) {
    const QString ok = QStringLiteral("OK");
    const QString yes = QStringLiteral("Ja");
    const QString no = QStringLiteral("Nein");
    const QString cancel = QStringLiteral("Abbrechen");
    switch (buttons) {
        case dbOK:
            setupButton(bitbtnLeft, ok, mrOK, picTick, 95);
            break;
        case dbYesNo:
            setupButton(bitbtnLeft, yes, mrYes, picTick, 95);
            setupButton(bitbtnRight, no, mrNo, picProhibition, 95);
            break;
        case dbOkCancel:
            setupButton(bitbtnLeft, ok, mrOK, picTick, 115);
            setupButton(bitbtnRight, cancel, mrCancel, picCancel, 115);
            break;
        case dbYesNoCancel:
            setupButton(bitbtnLeft, yes, mrYes, picTick, 115);
            setupButton(bitbtnMiddle, no, mrNo, picProhibition, 115);
            setupButton(bitbtnRight, cancel, mrCancel, picCancel, 115);
            break;
        case dbRetryCancel:
            setupButton(bitbtnLeft, QStringLiteral("Erneut versuchen"), mrRetry, picRetry, 130);
            setupButton(bitbtnRight, cancel, mrCancel, picCancel, 130);
            break;
        default:
            // Any other value must not be taken for a choice: only Cancel is offered.
            setupButton(bitbtnLeft, cancel, mrCancel, picTick, 115);
            setQuestion(
                toQ("Es wurde ein ungültiger ButtonType übergeben!\r\n\r\n"
                    "Aus Sicherheitsgründen wird nun der Wert \"Cancel\" gesendet"));
            DialogImage->setPixmap(ilDialogExtra[picCancel]);
            setWindowTitle(QStringLiteral("Fehler im ButtonType"));
            break;
    }
}

TDialogResult TfrmDialogExtra::StartDialog(const std::string& headline, const std::string& question,
                                           TDialogIcon icon, TDialogButtons buttons,
                                           const QWidget* mainWindow) {
    auto dlg = std::make_unique<TfrmDialogExtra>(headline, question, icon, buttons, mainWindow);
    // exec() runs its own event loop until the dialog is finished. The code is mapped before dlg
    // goes out of scope and frees the dialog.
    return resultFromModal(dlg->exec());
}

void TfrmDialogExtra::AdjustDialogWidth(TfrmDialogExtra& dlg) {
    QLabel& label = *dlg.lblQuestion;
    const QFontMetrics metrics(label.font());
    const QString& text = dlg.questionText();

    const int textWidth = GetMaxLineWidth(text, metrics);
    const int newWidth = std::max(MinWidth, std::min(MaxWidth, textWidth + kWidthExtra));
    const int labelWidth = newWidth - label.x() - kLabelRightMargin;
    const QString shown = breakLongWords(labelText(text), metrics, labelWidth);
    label.setText(shown);
    // The estimate leaves room to spare; a text of many long words may need more.
    const int lines = std::max({kMinLines, textWidth / labelWidth + 1 + CountLineBreaks(text),
                                wrappedLines(shown, label.font(), labelWidth)});
    // At least what the label itself asks for at that width: its own line breaks may differ
    // from the estimate by a line where the system's font engine measures otherwise.
    const int textHeight =
        std::max(metrics.size(Qt::TextSingleLine, QStringLiteral("Wg")).height() * lines,
                 label.heightForWidth(labelWidth));
    label.resize(labelWidth, textHeight);

    const int newHeight = label.y() + textHeight + 30 + dlg.bitbtnLeft->height() + 50;
    dlg.setFixedSize(newWidth, newHeight);
    dlg.bvlMain->setGeometry(kBevelMargin, kBevelMargin, newWidth - 2 * kBevelMargin,
                             newHeight - 2 * kBevelMargin);
    AdjustButtonPositions(dlg);
}

void TfrmDialogExtra::AdjustButtonPositions(TfrmDialogExtra& dlg) {
    QPushButton* const order[] = {dlg.bitbtnLeft, dlg.bitbtnMiddle, dlg.bitbtnRight};
    int visible = 0;
    int totalWidth = 0;
    for (QPushButton* b : order) {
        // isVisibleTo tells whether the button would show along with the dialog. isVisible would
        // be false here, since the constructor lays out before the first show.
        if (b->isVisibleTo(&dlg)) {
            ++visible;
            totalWidth += b->width();
        }
    }
    if (visible > 1)
        totalWidth += (visible - 1) * ButtonSpacing;

    // Buttons keep their distance to the bevel's bottom edge.
    const int bevelBottom = dlg.height() - kBevelMargin;
    // Two 95-pixel buttons and a gap of 15 make 205, so in a 450-pixel dialog they start at 122
    // and 232.
    int startX = (dlg.width() - totalWidth) / 2;
    for (QPushButton* b : order) {
        if (!b->isVisibleTo(&dlg))
            continue;
        b->move(startX, bevelBottom - kButtonBottomGap - b->height());
        startX += b->width() + ButtonSpacing;
    }
}

int TfrmDialogExtra::CountLineBreaks(const QString& infoText) {
    return 1 + static_cast<int>(infoText.count(QStringLiteral("\r\n")));
}

int TfrmDialogExtra::GetMaxLineWidth(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    // i runs up to n itself, so the end of the text closes the last line.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(lineStart, i - lineStart)));
        // Steps over the LF of a pair so that it does not count as an empty line. With "ab", CR,
        // LF, "cd" the break at 2 moves i to 3, and the next line starts at 4.
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    return widest;
}

TDialogResult TfrmDialogExtra::resultFromModal(int modalResult) {
    switch (modalResult) {
        case mrOK:
            return drOK;
        case mrCancel:
            return drCancel;
        case mrRetry:
            return drRetry;
        case mrYes:
            return drYes;
        case mrNo:
            return drNo;
        default:
            return drNone;
    }
}

TfrmDialogExtra::ModalResult TfrmDialogExtra::modalResultOf(const QPushButton* button) const {
    return static_cast<ModalResult>(button->property(kModalResultProperty).toInt());
}

// QDialog's own reject finishes with 0, which resultFromModal turns into drNone. With mrCancel the
// caller gets drCancel, even from a dialog that shows no Cancel button.
void TfrmDialogExtra::reject() {
    done(mrCancel);
}

void TfrmDialogExtra::setQuestion(const QString& text) {
    // The CR LF form must be kept: CountLineBreaks counts pairs and would find none in the label's
    // text.
    m_question = text;
    lblQuestion->setText(labelText(text));
}

void TfrmDialogExtra::setupButton(QPushButton* button, const QString& caption, ModalResult result,
                                  int glyph, int width) {
    button->setText(caption);
    button->setProperty(kModalResultProperty, int(result));
    button->setIcon(QIcon(ilDialogExtra[glyph]));
    button->resize(width, kButtonHeight);
    button->show();
}

void TfrmDialogExtra::centreOver(const QWidget* mainWindow) {
    QPoint centre;
    QSize frameExtra;
    if (const QWidget* owner = ownerOf(this, mainWindow)) {
        centre = owner->frameGeometry().center();
        frameExtra = owner->frameGeometry().size() - owner->size();
    } else {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        centre = screen->availableGeometry().center();
    }
    // Before the first show the frame is unknown; the main window's frame is a good guess.
    const QSize outer = size() + frameExtra;
    // move() places the outer frame, so the estimate counts: a 450 x 223 dialog with a frame
    // adding 16 x 39 is taken as 466 x 262 and starts 233 left of and 131 above the centre.
    move(centre - QPoint(outer.width() / 2, outer.height() / 2));
}

}  // namespace sorvinex
