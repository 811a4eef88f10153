#include "ui/kit/opener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Whether the desktop names an application for `name` ("xdg-mime query default" prints
// the desktop file of the default application, nothing when there is none).
bool hasDefaultFor(const QString& xdgMime, const QString& name) {
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), name});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return true;  // no answer: let the desktop try
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

// On X11 desktops opening "succeeds" as soon as xdg-open starts, also when no application
// handles the file's type; ask first, including the types the file's type derives from.
bool desktopCanOpen(const QString& path) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList names{type.name()};
    names += type.allAncestors();
    for (const QString& name : names) {
        if (name != QStringLiteral("application/octet-stream") && hasDefaultFor(xdgMime, name))
            return true;
    }
    return false;
}
#else
bool desktopCanOpen(const QString&) {
    return true;
}
#endif

class DesktopOpener final : public Opener {
public:
    // fromLocalFile keeps "#" and "%" in names as part of the path.
    bool openPath(const std::string& path) override {
        const QString p = toQ(path);
        return desktopCanOpen(p) && QDesktopServices::openUrl(QUrl::fromLocalFile(p));
    }
    bool openAddress(const std::string& url) override {
        return QDesktopServices::openUrl(QUrl(toQ(url), QUrl::StrictMode));
    }
};

DesktopOpener desktop;
Opener* installed = nullptr;

}  // namespace

Opener& opener() {
    return installed ? *installed : desktop;
}
void setOpener(Opener* o) {
    installed = o;
}

}  // namespace sorvinex
