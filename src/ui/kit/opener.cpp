#include "ui/kit/opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

class DesktopOpener final : public Opener {
public:
    // fromLocalFile keeps "#" and "%" in names as part of the path.
    bool openPath(const std::string& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(toQ(path)));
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
