#pragma once
// The two text panels of a window's status bar; the second one takes the rest of the bar.
#include <QString>
#include <string>

class QLabel;
class QStatusBar;

namespace sorvinex {

class StatusPanels {
public:
    // Adds the panels to `bar`, named `namePrefix` + "0" and "1".
    void build(QStatusBar* bar, const QString& namePrefix, int width0, int width1);

    // Line breaks show as blanks: a panel is one line.
    void setText(int panel, const std::string& text);
    void setText(int panel, const QString& text);
    std::string text(int panel) const;
    QLabel* panel(int panel) const;

private:
    QLabel* panels_[2] = {nullptr, nullptr};
};

}  // namespace sorvinex
