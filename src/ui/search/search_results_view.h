#pragma once
// The results view of the main window: rows that refer to lines of the raw hit list, so a
// row costs one index until it is painted, and a list view that selects and copies them.
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QTimer>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "core/search/hit_list.h"

class QHeaderView;
class QPainter;
class QStandardItemModel;

namespace sorvinex {

class SearchResultsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SearchResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text of a row (what Ctrl+C copies).
    std::string_view line(int row) const;
    // The row as painted: a line longer than kMaxShownBytes is cut there and ends in "…".
    QString shownText(int row) const;
    static constexpr std::size_t kMaxShownBytes = 32768;
    // Rows refer to lines of one list, which must outlive them and not change under them.
    // Appends lines [from, to) of `source` as rows (starting afresh on another list).
    void appendSourceLines(const HitList& source, std::size_t from, std::size_t to);
    // Replaces the rows by the given lines of `source`.
    void setSourceLines(const HitList& source, std::vector<std::size_t> lines);
    void clear();

    // The size and last modification of a row's entry ("" when unknown), as shown.
    QString sizeText(int row) const;
    QString modifiedText(int row) const;
    HitList::Details details(int row) const;

    // Sorts the rows by SizeColumn or ModifiedColumn (unknown values last, equal ones in
    // the search's order); LineColumn brings the search's order back. Rows added later come
    // after the sorted ones. A new search starts in the search's order.
    enum Column { LineColumn = 0, SizeColumn = 1, ModifiedColumn = 2 };
    void sortRows(int column, bool descending);
    int sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }

private:
    void applySort();

    const HitList* source_ = nullptr;
    std::vector<std::size_t> rows_;      // source line of each row
    std::vector<std::size_t> unsorted_;  // rows_ in the search's order while sorted
    int sortColumn_ = LineColumn;
    bool descending_ = false;
};

// A list of lines of one height for millions of rows: adding rows costs no work per row
// (Qt's list and tree views lay out every row again whenever rows are added, which made a
// hand-over of 100,000 lines take 1.6 s). Rows are selectable like in a list view
// (click, Shift, Ctrl, drag, keys, Ctrl+A) and Ctrl+C copies the selected lines.
class SearchResultsAccessible;

class SearchResultsView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit SearchResultsView(QWidget* parent = nullptr);

    // The selected rows' texts in row order, one per line.
    QString selectedText() const;
    // Puts selectedText() on the clipboard; nothing when no row is selected.
    void copySelection() const;

    int rowHeight() const { return rowHeight_; }
    // The header above the rows: the result line, "Größe" and "Geändert"; a click on one
    // sorts the rows.
    QHeaderView* header() const { return header_; }
    // Width of the size and date columns at the viewport's right edge.
    int detailsWidth() const { return sizeWidth_ + dateWidth_; }
    // The row shown at the top.
    int topRow() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tell assistive technology about the focused row and a changed selection.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    int rowCount() const;
    // Rows that fit the viewport completely (at least 1).
    int visibleRows() const;
    int rowAtY(int y) const;
    // Widens the scrollable width for rows [first, last] that may be the widest so far.
    void widenFor(int first, int last);
    void updateRowHeight();
    // Applies scroll bar ranges that rows added since the last one have changed.
    void flushGeometries();
    // The header's place and sections for the viewport's width, the detail columns' widths
    // for the font.
    void layoutHeader();
    void headerClicked(int section);
    void showSortIndicator();
    // Size and date of the row in `rect` (the whole row), right-aligned in their columns.
    void paintDetails(QPainter& painter, const QStyleOptionViewItem& option, int row) const;

    // Rows arrive hundreds of times a second; the scroll bars follow at most this often,
    // as every change repaints them.
    static constexpr int kGeometryDelayMs = 40;
    QTimer geometryTimer_;
    int rowHeight_ = 1;
    int contentWidth_ = 0;
    std::size_t widestBytes_ = 0;  // longest line measured so far
    QHeaderView* header_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    int sizeWidth_ = 0;
    int dateWidth_ = 0;

    // Its accessible object, while one exists: row objects refer to row numbers and go
    // when the rows are replaced.
    friend class SearchResultsAccessible;
    SearchResultsAccessible* accessible_ = nullptr;
};

}  // namespace sorvinex
