#pragma once
// What a child window may ask of the main window. Windows get it injected; none looks the
// main window up by a global or by name.
#include <QString>
#include <string>

class QDialog;
class QWidget;

namespace sorvinex {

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
    // Enables or disables the list's row commands (rename, refresh, comment, delete).
    virtual void setRowCommandsEnabled(bool enabled) = 0;
    // Shows `dialog` modally; tests answer without blocking.
    virtual int runModal(QDialog& dialog) = 0;
    // Caption above the list or the results ("Verwendete Datenbanken:" / results).
    virtual void setSearchCaption(const QString& caption) = 0;
};

}  // namespace sorvinex
