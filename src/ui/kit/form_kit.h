#pragma once
// Small helpers every window uses to build its controls the same way.
#include <QAction>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <string>

class QPushButton;

namespace sorvinex {

// A text as the program writes it (CR LF between lines) in the form Qt shows (LF).
QString displayText(QString text);
// The same for a hint.
QString hintText(const std::string& hint);

// Tooltip and status-bar tip of a control or menu item.
void setHint(QWidget* target, const std::string& hint);
void setHint(QAction* target, const std::string& hint);

// Gives `w` the program's control name, so tests and the accessibility tree find it.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A push button with caption (an "&" marks its key), hint and a standard picture.
QPushButton* makeButton(QWidget* parent, const char* name, const std::string& caption,
                        const std::string& hint = {},
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase);

}  // namespace sorvinex
