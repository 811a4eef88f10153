/*
 * Paints the dialog pictures as vector shapes on a 64 by 64 grid and returns the one asked for.
 * dialogPicture checks the index, prepares a transparent pixmap and hands one painter to the
 * matching drawing function. The helpers leave their pen and brush set on that painter, so a shape
 * must set what it needs before it draws. Later shapes cover earlier ones, so a background has to
 * come first.
 */
#include "ui/kit/dialog_pictures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace sorvinex {
namespace {

constexpr QPointF kCentre(32.0, 32.0);

QPen roundPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A light spot at the upper left gives the flat colour some depth.
QBrush shaded(const QColor& base) {
    // The light sits at (24, 20), about 14 units from the middle and thus inside the 30-unit
    // circle. Beyond that circle, as at the warning triangle's corners, the base colour carries
    // on.
    QRadialGradient g(kCentre, 30.0, QPointF(24.0, 20.0));
    g.setColorAt(0.0, base.lighter(135));
    g.setColorAt(1.0, base);
    return QBrush(g);
}

void disc(QPainter& p, const QColor& base) {
    p.setPen(QPen(base.darker(140), 1.5));
    p.setBrush(shaded(base));
    // Half the pen lies outside the radius, so the disc reaches 28.5 + 0.75 = 29.25 units from the
    // centre, short of the edge at 32.
    p.drawEllipse(kCentre, 28.5, 28.5);
}

void cross(QPainter& p) {
    p.setPen(roundPen(Qt::white, 7.0));
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
}

void drawInfo(QPainter& p) {
    disc(p, QColor(0x1c, 0x1c, 0x1c));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 18.5), 4.8, 4.8);
    p.drawRoundedRect(QRectF(27.5, 27, 9, 23), 2.5, 2.5);
}

void drawQuestion(QPainter& p) {
    disc(p, QColor(0x1e, 0x6f, 0xd9));
    const QRectF bow(22, 12, 20, 20);
    QPainterPath hook;
    hook.arcMoveTo(bow, 165);
    // Angles count counter-clockwise from three o'clock, so -225 sweeps clockwise from 165 to -60
    // degrees: over the top of the bow to about (37, 30.7), where the stem takes over.
    hook.arcTo(bow, 165, -225);
    hook.lineTo(32, 36);
    hook.lineTo(32, 39);
    p.setPen(roundPen(Qt::white, 6.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 48), 4.2, 4.2);
}

void drawError(QPainter& p) {
    disc(p, QColor(0xf0, 0x55, 0x14));
    cross(p);
}

void drawTick(QPainter& p) {
    disc(p, QColor(0x2e, 0xa0, 0x43));
    p.setPen(roundPen(Qt::white, 7.0));
    p.setBrush(Qt::NoBrush);
    const QPointF tick[] = {{19, 33}, {28, 42}, {45, 23}};
    p.drawPolyline(tick, 3);
}

void drawCancel(QPainter& p) {
    disc(p, QColor(0xd3, 0x2f, 0x2f));
    cross(p);
}

// One arrow running counter-clockwise round the centre, its head at endDeg.
void circlingArrow(QPainter& p, qreal startDeg, qreal endDeg, const QColor& colour) {
    constexpr qreal radius = 19.0;
    const QRectF circle(kCentre.x() - radius, kCentre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(colour, 7.0, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // The shaft stops short so the head covers its end.
    p.drawArc(circle, qRound(startDeg * 16), qRound((endDeg - startDeg - 4) * 16));

    const qreal a = qDegreesToRadians(endDeg);
    const QPointF outward(qCos(a), -qSin(a));  // screen y grows downwards
    const QPointF ahead(-qSin(a), -qCos(a));   // counter-clockwise tangent
    const QPointF base = kCentre + outward * radius;
    // For endDeg 165 the base lies near (13.7, 27.1) and the tip near (11.1, 36.7). That is about
    // 193 degrees, just before drawRetry's second arrow starts at 200.
    const QPointF head[] = {base + outward * 9.0, base + ahead * 10.0, base - outward * 9.0};
    p.setPen(roundPen(colour, 1.5));
    p.setBrush(colour);
    p.drawPolygon(head, 3);
}

void drawRetry(QPainter& p) {
    const QColor green(0x2e, 0x9e, 0x3e);
    circlingArrow(p, 20, 165, green);
    circlingArrow(p, 200, 345, green);
}

void drawProhibition(QPainter& p) {
    const QColor red(0xd3, 0x20, 0x20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(kCentre, 24, 24);
    p.setPen(QPen(red, 8.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(kCentre, 24, 24);
    p.setPen(QPen(red, 8.0, Qt::SolidLine, Qt::FlatCap));
    const qreal d = 24.0 / M_SQRT2;
    // The bar ends on the ring's middle line, 24 units out (d is about 16.97), so its flat ends
    // vanish in the red stroke between 20 and 28.
    p.drawLine(kCentre + QPointF(-d, -d), kCentre + QPointF(d, d));
}

void drawWarning(QPainter& p) {
    const QColor red(0xd8, 0x22, 0x22);
    const QPointF triangle[] = {{32, 6}, {59, 55}, {5, 55}};
    p.setPen(roundPen(red.darker(115), 5.0));
    p.setBrush(shaded(red));
    p.drawPolygon(triangle, 3);
    p.setPen(roundPen(Qt::white, 6.0));
    p.drawLine(QPointF(32, 23), QPointF(32, 39));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 47.5), 3.6, 3.6);
}

}  // namespace

QPixmap dialogPicture(int index, qreal devicePixelRatio) {
    if (index < 0 || index >= kDialogPictureCount)
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounding up keeps a fractional ratio from cutting off the last row: 1.1 gives 70.4 and so 71
    // pixels.
    const int side = qCeil(kDialogPictureSize * ratio);
    QPixmap pm(side, side);
    // Set before the painter opens, so the drawing functions can keep to the 64-unit grid whatever
    // the ratio.
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);

    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case picInfo:
            drawInfo(p);
            break;
        case picQuestion:
            drawQuestion(p);
            break;
        case picError:
            drawError(p);
            break;
        case picTick:
            drawTick(p);
            break;
        case picCancel:
            drawCancel(p);
            break;
        case picRetry:
            drawRetry(p);
            break;
        case picProhibition:
            drawProhibition(p);
            break;
        case picWarning:
            drawWarning(p);
            break;
    }
    return pm;
}

}  // namespace sorvinex
