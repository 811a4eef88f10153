#pragma once
// A main window as child windows see it through their link: records what they ask of it.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/main_window_link.h"
#include "ui/kit/qt_text.h"

namespace sorvinex::test {

class FakeMainWindow final : public MainWindowLink {
public:
    QWidget window;
    // The dialogs' parent; null for a window that has none.
    QWidget* parent = &window;
    std::string status[3];
    std::string hint;
    std::vector<std::string> hints;
    std::vector<std::string> reloads;
    std::vector<std::pair<unsigned, bool>> rowCommands;
    std::function<int(QDialog&)> runner = [](QDialog&) { return 0; };
    int modalRuns = 0;
    QString caption;

    QWidget* mainWidget() override { return parent; }
    void setStatusText(int panel, const std::string& text) override { status[panel] = text; }
    std::string statusText(int panel) const override { return status[panel]; }
    void showHint(const QString& h) override {
        hint = fromQ(h);
        hints.push_back(hint);
    }
    void reloadCatalogueList(const std::string& dir) override { reloads.push_back(dir); }
    void setRowCommandsEnabled(unsigned commands, bool enabled) override {
        rowCommands.emplace_back(commands, enabled);
    }
    int runModal(QDialog& d) override {
        ++modalRuns;
        return runner(d);
    }
    void setSearchCaption(const QString& c) override { caption = c; }
};

}  // namespace sorvinex::test
