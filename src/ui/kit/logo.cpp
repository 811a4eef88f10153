/*
 * Paints the disc-and-magnifier mark in a square and, where the size allows, the program's name.
 * programLogo picks one of three layouts from the proportions, places the square for drawMark and
 * lets nameFont shrink the text to the width. programMark paints the same mark into an image
 * without a pixel ratio. Both return before opening a painter when the size is empty.
 */
#include "ui/kit/logo.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "core/app/program_info.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {

// The mark in the square `r`: a catalogued disc and the magnifier that finds things on it.
void drawMark(QPainter& p, const QRectF& r) {
    const qreal s = r.width();
    const QPointF disc = r.topLeft() + QPointF(0.42 * s, 0.42 * s);
    const qreal discRadius = 0.38 * s;

    // The first and last colour stops match, so the sweep closes without a seam at its 30 degree
    // start.
    QConicalGradient shine(disc, 30);
    shine.setColorAt(0.00, QColor(226, 232, 244));
    shine.setColorAt(0.20, QColor(160, 196, 255));
    shine.setColorAt(0.40, QColor(246, 246, 250));
    shine.setColorAt(0.60, QColor(200, 180, 255));
    shine.setColorAt(0.80, QColor(176, 236, 220));
    shine.setColorAt(1.00, QColor(226, 232, 244));
    // Under the path's default odd-even fill, the second ellipse cuts a hole out of the first.
    QPainterPath discPath;
    discPath.addEllipse(disc, discRadius, discRadius);
    discPath.addEllipse(disc, 0.06 * s, 0.06 * s);  // the hole stays see-through
    p.setPen(QPen(QColor(90, 100, 130), std::max<qreal>(1.0, 0.015 * s)));
    p.setBrush(shine);
    p.drawPath(discPath);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(130, 140, 170), std::max<qreal>(1.0, 0.02 * s)));
    p.drawEllipse(disc, 0.13 * s, 0.13 * s);

    const QPointF lens = r.topLeft() + QPointF(0.66 * s, 0.66 * s);
    const qreal lensRadius = 0.19 * s;
    // The handle leaves the lens rim at 45 degrees. For s = 100 it runs from about 79.4 to 94 on
    // both axes, and its round cap reaches 99, still inside the square. It is drawn before the
    // glass so that the rim covers its start.
    const qreal away = lensRadius * 0.7071;
    p.setPen(QPen(QColor(150, 80, 0), 0.10 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens + QPointF(away, away), r.topLeft() + QPointF(0.94 * s, 0.94 * s));
    QRadialGradient glass(lens - QPointF(0.3 * lensRadius, 0.3 * lensRadius), lensRadius);
    glass.setColorAt(0.0, QColor(255, 255, 255, 200));
    glass.setColorAt(1.0, QColor(120, 170, 255, 110));
    p.setBrush(glass);
    p.setPen(QPen(QColor(255, 184, 0), 0.06 * s));
    p.drawEllipse(lens, lensRadius, lensRadius);
}

// The largest pixel size up to `wanted` at which the name fits `width`.
QFont nameFont(QFont font, int wanted, qreal width) {
    font.setBold(true);
    // A name still too wide at 2 pixels gets size 1 without being measured again, so the loop ends
    // even for a width of zero.
    for (int px = std::max(1, wanted); px > 1; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(toQ(kProgramName)) <= width)
            return font;
    }
    font.setPixelSize(1);
    return font;
}

}  // namespace

QPixmap programLogo(QSize size) {
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    if (size.isEmpty())
        return pm;

    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // 300 x 100 is wide: a 100-unit mark, then 192 units for text from x = 108. 200 x 150 takes
    // the second branch, a 108-unit mark over a 42-unit strip. 200 x 110 meets neither test and
    // gets a centred 110-unit mark alone.
    if (w >= 2 * h) {
        // Wide: the name beside the mark.
        drawMark(p, QRectF(0, 0, h, h));
        const QRectF textRect(1.08 * h, 0, w - 1.08 * h, h);
        p.setPen(Qt::white);
        p.setFont(nameFont(p.font(), static_cast<int>(h * 0.30), textRect.width()));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, toQ(kProgramName));
    } else if (w >= 96 && h >= 0.6 * w) {
        // Tall enough: the name below the mark.
        const qreal side = 0.72 * h;
        drawMark(p, QRectF((w - side) / 2, 0, side, side));
        const QRectF textRect(0, side, w, h - side);
        p.setPen(Qt::white);
        p.setFont(nameFont(p.font(), static_cast<int>(textRect.height() * 0.8), w));
        p.drawText(textRect, Qt::AlignCenter, toQ(kProgramName));
    } else {
        const qreal side = std::min(w, h);
        drawMark(p, QRectF((w - side) / 2, (h - side) / 2, side, side));
    }
    return pm;
}

QImage programMark(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (side <= 0)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, QRectF(0, 0, side, side));
    return image;
}

}  // namespace sorvinex
