#pragma once
// What a child window may ask of the main window. Windows get it injected; none looks the
// main window up by a global or by name.
#include <QString>
#include <string>

class QDialog;
class QWidget;

namespace sorvinex {

// The caption above the catalogue list while no search results are shown.
inline constexpr const char* kIdleSearchCaption = "Verwendete Datenbanken:";

// The row commands of the catalogue list's context menu, combined with "|".
enum RowCommand : unsigned {
    rcRename = 1u << 0,
    rcRefresh = 1u << 1,
    rcComment = 1u << 2,
    rcDelete = 1u << 3,
    rcAll = rcRename | rcRefresh | rcComment | rcDelete,
};

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // The main window as parent of dialogs (may be hidden).
    virtual QWidget* mainWidget() = 0;
    // Status bar panels of the main window.
    virtual void setStatusText(int panel, const std::string& text) = 0;
    virtual std::string statusText(int panel) const = 0;
    // Panel 1 := the hint, empty when there is none.
    virtual void showHint(const QString& hint) = 0;
    // Re-reads the catalogue list from `dir` (after a command added or changed catalogues).
    virtual void reloadCatalogueList(const std::string& dir) = 0;
    // Enables or disables the row commands named in `commands` (RowCommand bits).
    virtual void setRowCommandsEnabled(unsigned commands, bool enabled) = 0;
    // All four row commands (rename, refresh, comment, delete).
    void setRowCommandsEnabled(bool enabled) { setRowCommandsEnabled(rcAll, enabled); }
    // Shows `dialog` modally; tests answer without blocking.
    virtual int runModal(QDialog& dialog) = 0;
    // Caption above the list or the results (kIdleSearchCaption / results).
    virtual void setSearchCaption(const QString& caption) = 0;
};

}  // namespace sorvinex
