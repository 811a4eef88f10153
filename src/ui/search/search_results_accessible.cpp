/*
 * Presents the results view to assistive technology through Qt's accessibility interfaces. The
 * factory makes a list object for a view; that object creates a row object when a row is first
 * asked for, registers it with Qt and keeps its id in rows_, so the next request returns the same
 * object. Row objects hold just the view and a row number and look up text, place and state when
 * asked. They must therefore be dropped when rows are renumbered, which modelChange and the view's
 * reset do through dropRows.
 */
#include "ui/search/search_results_accessible.h"

#include <QItemSelectionModel>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/search/search_results_view.h"

namespace sorvinex {

namespace {

// Qt offers each factory the object's class name and then those of its base classes, so classes
// derived from the view are served too. Null tells Qt to go on looking.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1StringView(SearchResultsView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<SearchResultsView*>(object);
    return view ? new SearchResultsAccessible(view) : nullptr;
}

// Null for a missing view or a model of another type; callers then behave as if there were no
// rows.
const SearchResultsModel* resultsModel(const SearchResultsView* view) {
    return view ? qobject_cast<const SearchResultsModel*>(view->model()) : nullptr;
}

// Selected rows as sorted, merged ranges: a selection of a million rows is a few ranges.
std::vector<std::pair<int, int>> selectedRanges(const SearchResultsView* view) {
    std::vector<std::pair<int, int>> ranges;
    if (!view || !view->selectionModel())
        return ranges;
    for (const QItemSelectionRange& r : view->selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
    // Sorting by first row lets one pass join what overlaps or touches: (5,9), (0,2), (3,4)
    // becomes (0,9). Without the merge, overlapping ranges would count rows twice.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

}  // namespace

void installSearchResultsAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    (void)installed;
}

SearchResultsAccessible::SearchResultsAccessible(SearchResultsView* view)
    : QAccessibleWidget(view, QAccessible::List) {
    // The view needs this pointer to drop the row objects when it is reset; the destructor takes
    // it back.
    view->accessible_ = this;
}

SearchResultsAccessible::~SearchResultsAccessible() {
    // The view may be gone already, or point to another accessible object by now, which must not
    // be cleared.
    if (SearchResultsView* v = view(); v && v->accessible_ == this)
        v->accessible_ = nullptr;
    dropRows();
}

SearchResultsView* SearchResultsAccessible::view() const {
    return qobject_cast<SearchResultsView*>(object());
}

void SearchResultsAccessible::dropRows() {
    // Registering handed the row objects to Qt, so they are deleted through their ids. Pointers to
    // them obtained earlier are invalid afterwards.
    for (const auto& [row, id] : rows_)
        QAccessible::deleteAccessibleInterface(id);
    rows_.clear();
}

int SearchResultsAccessible::rowCount() const {
    const SearchResultsModel* m = resultsModel(view());
    return m ? m->rowCount() : 0;
}

int SearchResultsAccessible::childCount() const {
    return rowCount();
}

// Rows outside the model give null. A const call can still create an object, which is why rows_ is
// mutable.
QAccessibleInterface* SearchResultsAccessible::child(int index) const {
    if (index < 0 || index >= rowCount())
        return nullptr;
    if (const auto it = rows_.find(index); it != rows_.end())
        return QAccessible::accessibleInterface(it->second);
    auto* row = new SearchResultRowAccessible(view(), index);
    // From here Qt's registry owns the row; rows_ stores only the id needed to find or delete it.
    rows_.emplace(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

// Gives -1 for foreign objects, for rows of another list and for rows past the present end of the
// model.
int SearchResultsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const SearchResultRowAccessible*>(child);
    if (!row || row->parent() != this)
        return -1;
    return row->rowIndex() < rowCount() ? row->rowIndex() : -1;
}

QAccessibleInterface* SearchResultsAccessible::childAt(int x, int y) const {
    SearchResultsView* v = view();
    if (!v)
        return nullptr;
    // The point arrives in screen coordinates. Scroll bars and frame lie outside the viewport, so
    // points on them yield no row.
    const QPoint inViewport = v->viewport()->mapFromGlobal(QPoint(x, y));
    if (!v->viewport()->rect().contains(inViewport))
        return nullptr;
    const QModelIndex index = v->indexAt(inViewport);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* SearchResultsAccessible::focusChild() const {
    SearchResultsView* v = view();
    // The view's current row counts as focused only while the view itself has the keyboard focus.
    if (!v || !v->hasFocus() || !v->currentIndex().isValid())
        return nullptr;
    return child(v->currentIndex().row());
}

void* SearchResultsAccessible::interface_cast(QAccessible::InterfaceType type) {
    // With several base classes the table part has its own address, and the caller reads the void
    // pointer as that interface; returning plain `this` would point it at the wrong part.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* SearchResultsAccessible::cellAt(int row, int column) const {
    return column == 0 ? child(row) : nullptr;
}

// Adds up range lengths without building a list of rows: (0,4) and (8,8) give 6.
int SearchResultsAccessible::selectedRowCount() const {
    int count = 0;
    for (const auto& [top, bottom] : selectedRanges(view()))
        count += bottom - top + 1;
    return count;
}

QList<int> SearchResultsAccessible::selectedRows() const {
    QList<int> rows;
    for (const auto& [top, bottom] : selectedRanges(view()))
        for (int r = top; r <= bottom; ++r)
            rows.append(r);
    return rows;
}

// Creates a row object for each selected row that has none yet, unlike selectedRowCount, which
// creates none.
QList<QAccessibleInterface*> SearchResultsAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows())
        cells.append(child(row));
    return cells;
}

bool SearchResultsAccessible::isRowSelected(int row) const {
    SearchResultsView* v = view();
    if (!v || !v->selectionModel() || row < 0 || row >= rowCount())
        return false;
    return v->selectionModel()->isRowSelected(row, v->rootIndex());
}

bool SearchResultsAccessible::selectRow(int row) {
    SearchResultsView* v = view();
    if (!v || !v->selectionModel() || row < 0 || row >= rowCount())
        return false;
    const QModelIndex index = v->model()->index(row, 0, v->rootIndex());
    // A single selection the way a click makes it; extended views add to it.
    const auto flags = v->selectionMode() == QAbstractItemView::SingleSelection
                           ? QItemSelectionModel::ClearAndSelect
                           : QItemSelectionModel::Select;
    v->selectionModel()->select(index, flags | QItemSelectionModel::Rows);
    return true;
}

bool SearchResultsAccessible::unselectRow(int row) {
    SearchResultsView* v = view();
    if (!v || !v->selectionModel() || row < 0 || row >= rowCount())
        return false;
    // Takes just this row out of the selection; other selected rows stay.
    v->selectionModel()->select(v->model()->index(row, 0, v->rootIndex()),
                                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void SearchResultsAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Rows are only ever added at the end; anything else renumbers them.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted ||
        event->lastRow() != rowCount() - 1)
        dropRows();
}

// view_ turns null when the view is destroyed, and the model may have shrunk since this object was
// made. The methods below check this before using the view or the row number.
bool SearchResultRowAccessible::isValid() const {
    const SearchResultsModel* m = resultsModel(view_);
    return m && row_ >= 0 && row_ < m->rowCount();
}

QWindow* SearchResultRowAccessible::window() const {
    return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* SearchResultRowAccessible::parent() const {
    // Returns the object Qt has cached for the view, so indexOfChild can compare it with its own
    // address.
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString SearchResultRowAccessible::text(QAccessible::Text t) const {
    // Only the name carries text; description, value and the rest are empty.
    if (t != QAccessible::Name || !isValid())
        return {};
    return resultsModel(view_)->shownText(row_);
}

QRect SearchResultRowAccessible::rect() const {
    if (!isValid())
        return {};
    const QRect r = view_->visualRect(view_->model()->index(row_, 0, view_->rootIndex()));
    // visualRect works in viewport coordinates, while assistive technology expects screen
    // coordinates.
    return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State SearchResultRowAccessible::state() const {
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.multiSelectable = view_->selectionMode() != QAbstractItemView::SingleSelection;
    s.focusable = true;
    s.selected = isSelected();
    const QModelIndex current = view_->currentIndex();
    s.focused = view_->hasFocus() && current.isValid() && current.row() == row_;
    const QRect r = view_->visualRect(view_->model()->index(row_, 0, view_->rootIndex()));
    // A row scrolled out of view stays valid and readable; it is just marked as offscreen.
    if (!view_->viewport()->rect().intersects(r))
        s.offscreen = true;
    if (!view_->isVisible())
        s.invisible = true;
    return s;
}

void* SearchResultRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast selects the cell part of the object, as the list does for its table part.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool SearchResultRowAccessible::isSelected() const {
    return isValid() && view_->selectionModel() &&
           view_->selectionModel()->isRowSelected(row_, view_->rootIndex());
}

}  // namespace sorvinex
