/*
 * Turns program strings into Qt text and builds buttons from them. Hints pass through hintText, so
 * tooltip and status tip show the same line breaks.
 */
#include "ui/kit/form_kit.h"

#include <QPushButton>

#include "ui/kit/qt_text.h"

namespace sorvinex {

QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString hintText(const std::string& hint) {
    return displayText(toQ(hint));
}

void setHint(QWidget* target, const std::string& hint) {
    const QString text = hintText(hint);
    target->setToolTip(text);
    target->setStatusTip(text);
}

void setHint(QAction* target, const std::string& hint) {
    const QString text = hintText(hint);
    target->setToolTip(text);
    target->setStatusTip(text);
}

QPushButton* makeButton(QWidget* parent, const char* name, const std::string& caption,
                        const std::string& hint, QStyle::StandardPixmap icon) {
    QPushButton* b = named(new QPushButton(toQ(caption), parent), name);
    // SP_CustomBase stands for "no picture" here. Other values are looked up in the parent's
    // style, so they need a parent that is not null.
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    if (!hint.empty())
        setHint(b, hint);
    return b;
}

}  // namespace sorvinex
