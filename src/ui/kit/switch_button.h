#pragma once
// Two small painted controls of the options window: an on/off switch with its text at the
// right, and a bar filled with a horizontal gradient that may carry a caption.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>

namespace sorvinex {

class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(const QString& text = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class GradientBar : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Horizontal, Vertical, Diagonal };
    explicit GradientBar(QWidget* parent = nullptr, Direction direction = Direction::Horizontal);
    // The program's blue-to-black background panel.
    static GradientBar* bluePanel(QWidget* parent, Direction direction);
    void setColours(const QColor& from, const QColor& to);
    QColor fromColour() const { return from_; }
    QColor toColour() const { return to_; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
    QColor from_;
    QColor to_;
    QString caption_;
};

}  // namespace sorvinex
