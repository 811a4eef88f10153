#pragma once
// The catalogue browser: every catalogue of the catalogue folder as one tree; a
// double-click opens the real folder or file when its medium is present.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/browser/browser_tree.h"
#include "core/catalogue/medium_place.h"

class QAction;
class QMenu;
class QPushButton;
class QTreeView;

namespace sorvinex {

class BrowserTreeModel;

class TfrmArchivBrowser final : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 520;
    static constexpr int ClientHeight = 660;
    static constexpr int MaxWidth = 1600;
    static constexpr int ScreenMargin = 120;  // kept free below the window's maximum height

    // A window of its own, without owner: neither kept above `mainWindow` (which may be
    // null) nor minimised with it; it opens centred on it. Whoever opens it deletes it
    // when the program ends. `standardDataPath` replaces a missing catalogue folder;
    // `closed` runs once when the window closes, by its button or its frame.
    TfrmArchivBrowser(QWidget* mainWindow, std::string standardDataPath,
                      std::function<void()> closed = {});
    ~TfrmArchivBrowser() override;

    // Fills `target` (this window's tree) from the catalogues in `directory`.
    void LoadTreeFromSORVXFiles(QTreeView* target, const std::string& directory);

    BrowserTreeModel* model() const { return model_; }

    // Where the window's notes go (the window has no status bar of its own).
    void setStatusSink(std::function<void(const std::string&)> sink) {
        statusSink_ = std::move(sink);
    }

    QTreeView* TreeView = nullptr;
    QMenu* pomnuArchivBrowser = nullptr;
    QAction* pomnuStartFile = nullptr;
    QPushButton* bitbtnClose = nullptr;

public slots:
    void TreeViewChange();
    void TreeViewDblClick();
    void pomnuStartFileClick();
    void bitbtnCloseClick();

protected:
    void FormCreate();
    void FormResize();
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected node, BrowserTree::kNone without one.
    std::uint32_t selectedNode() const;
    void centreOnMainWindow(QWidget* mainWindow);
    // Opens a folder or file of a catalogue where its medium is now, or says it is missing.
    void openEntry(const BrowserOpenResult& entry, bool folder);
    // The item at its medium's current place; one question per place where there are several.
    void openAtCurrentPlace(const MovedItem& moved, bool folder);

    BrowserTreeModel* model_ = nullptr;
    std::string standardDataPath_;
    std::function<void()> closed_;
    std::function<void(const std::string&)> statusSink_;
};

}  // namespace sorvinex
