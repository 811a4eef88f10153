/*
 * Paints both controls by hand. The switch draws the checked, enabled, focus and text state it
 * inherits from QAbstractButton, which also does the toggling and the signals. The gradient bar
 * draws its own fields, and its setters call update() so that a change reaches the screen with the
 * next paint.
 */
#include "ui/kit/switch_button.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace sorvinex {

namespace {
constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 20;
constexpr int kGap = 8;
}  // namespace

SwitchButton::SwitchButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize SwitchButton::sizeHint() const {
    const int textWidth = text().isEmpty() ? 0 : kGap + fontMetrics().horizontalAdvance(text());
    // The extra 2 pixels are the margin around the track: without text and with a font no taller
    // than 20 pixels the hint is 42 by 22.
    return {kTrackWidth + textWidth + 2, std::max(kTrackHeight, fontMetrics().height()) + 2};
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at 1 leaves room for the outer half of the two-pixel focus outline. Dividing by 2.0
    // keeps the track centred at odd heights: a height of 25 puts its top at 2.5.
    const QRectF track(1, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const bool on = isChecked();
    QColor fill = on ? QColor(0, 140, 0) : QColor(160, 160, 160);
    if (!isEnabled())
        fill = fill.lighter(140);
    p.setPen(hasFocus() ? QPen(palette().highlight(), 2) : QPen(fill.darker(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal knob = kTrackHeight - 4;
    // The track spans x from 1 to 41 and the knob is 16 wide, so it sits at 23 when on and at 3
    // when off, 2 pixels from the edge either way.
    const qreal x = on ? track.right() - knob - 2 : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(QRectF(track.right() + kGap, 0, width() - track.right() - kGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

GradientBar::GradientBar(QWidget* parent, Direction direction)
    : QWidget(parent), direction_(direction) {}

// The parent owns the new panel; with a null parent the caller does.
GradientBar* GradientBar::bluePanel(QWidget* parent, Direction direction) {
    auto* panel = new GradientBar(parent, direction);
    panel->setColours(QColor(0, 0, 176), Qt::black);
    return panel;
}

void GradientBar::setColours(const QColor& from, const QColor& to) {
    from_ = from;
    to_ = to;
    update();
}

void GradientBar::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The gradient runs from the top left corner to this point, so Diagonal ends in the bottom
    // right corner.
    const QPointF end = direction_ == Direction::Horizontal ? QPointF(width(), 0)
                        : direction_ == Direction::Vertical ? QPointF(0, height())
                                                            : QPointF(width(), height());
    QLinearGradient g(QPointF(0, 0), end);
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    p.fillRect(rect(), g);
    if (!caption_.isEmpty()) {
        // Works on a copy, so the widget's own font stays as it was set.
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    }
}

}  // namespace sorvinex
