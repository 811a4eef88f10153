#pragma once
// The program's logo, drawn on demand so it stays sharp at any size.
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace sorvinex {

// A disc with a magnifier over it; the program's name stands beside it in a wide size and
// below it in a tall one. Transparent background, `size` in device-independent pixels.
QPixmap programLogo(QSize size);

// The mark alone, filling a square of `side` device pixels: the desktop icon.
QImage programMark(int side);

}  // namespace sorvinex
