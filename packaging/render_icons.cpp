// Build tool: writes the program's mark as PNG icons of the given sizes into a folder,
// laid out as the icon theme wants it (<size>x<size>/apps/sorvinex.png).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "ui/kit/logo.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        const QString dir = out + QStringLiteral("/%1x%1/apps").arg(side);
        if (side <= 0 || !QDir().mkpath(dir) ||
            !sorvinex::programMark(side).save(dir + QStringLiteral("/sorvinex.png"), "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write the %s px icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
