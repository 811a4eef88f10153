#pragma once
// What assistive technology (screen readers, UI automation over AT-SPI) sees of the
// results view: a list with one row per result line, read through the table interface.
// Row objects are made only when asked for and dropped when the rows change, so a million
// result lines cost nothing until a reader visits them.
#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

namespace sorvinex {

class SearchResultsView;

class SearchResultsAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit SearchResultsAccessible(SearchResultsView* view);
    ~SearchResultsAccessible() override;

    QAccessible::Role role() const override { return QAccessible::List; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // Rows that have an accessible object at the moment.
    std::size_t rowObjects() const { return rows_.size(); }
    // Deletes the row objects (the rows were replaced).
    void dropRows();

private:
    SearchResultsView* view() const;

    mutable std::unordered_map<int, QAccessible::Id> rows_;
};

// One row: its text is the result line as shown.
class SearchResultRowAccessible final : public QAccessibleInterface,
                                        public QAccessibleTableCellInterface {
public:
    SearchResultRowAccessible(SearchResultsView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<SearchResultsView> view_;
    int row_;
};

// Makes the results view use SearchResultsAccessible; installed once, by the first view.
void installSearchResultsAccessibility();

}  // namespace sorvinex
