/*
 * Puts two sunken labels into a status bar and reads or writes their text by index. Until build
 * has run the panel pointers are null, so writes are dropped and reads give an empty string. Both
 * setText overloads end in the QString one, which flattens the text to one line.
 */
#include "ui/kit/status_panels.h"

#include <QLabel>
#include <QStatusBar>

#include "ui/kit/qt_text.h"

namespace sorvinex {

void StatusPanels::build(QStatusBar* bar, const QString& namePrefix, int width0, int width1) {
    bar->setSizeGripEnabled(false);
    const int widths[2] = {width0, width1};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(namePrefix + QString::number(i));
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(widths[i]);
        // Panel 0 keeps exactly width0; panel 1 has only a minimum and takes the stretch.
        if (i == 0)
            label->setFixedWidth(widths[i]);
        bar->addWidget(label, i == 0 ? 0 : 1);
        panels_[i] = label;
    }
}

void StatusPanels::setText(int panel, const QString& text) {
    if (QLabel* label = this->panel(panel)) {
        QString line = text;
        // The pair goes first, so "a\r\nb" gets one blank and not two.
        line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        label->setText(line);
    }
}

void StatusPanels::setText(int panel, const std::string& text) {
    setText(panel, toQ(text));
}

std::string StatusPanels::text(int panel) const {
    const QLabel* label = this->panel(panel);
    return label ? fromQ(label->text()) : std::string();
}

QLabel* StatusPanels::panel(int panel) const {
    // Any other index gives null, which the callers test for.
    return panel == 0 || panel == 1 ? panels_[panel] : nullptr;
}

}  // namespace sorvinex
