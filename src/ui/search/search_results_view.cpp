#include "ui/search/search_results_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/search/search_match.h"
#include "core/util/text.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_accessible.h"

namespace sorvinex {

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractListModel(parent) {}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so only the invisible root has a count.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// The worker's result lines never carry a catalogue marker, so StripPrefix shows them as
// they are; it only matters for lines that do.
std::string_view SearchResultsModel::line(int row) const {
    // This also covers the cleared model: source_ is null then, but rows_ is empty and the pointer
    // is never followed.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return {};
    return StripPrefix((*source_)[rows_[static_cast<std::size_t>(row)]]);
}

// A hit in a catalogue line of many megabytes must not cost seconds per paint.
QString SearchResultsModel::shownText(int row) const {
    std::string_view l = line(row);
    if (l.size() <= kMaxShownBytes)
        return toShownQ(l);
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(l[cut]) & 0xC0) == 0x80)
        --cut;
    return toShownQ(l.substr(0, cut)) + QChar(0x2026);
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return shownText(index.row());
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void SearchResultsModel::appendSourceLines(const HitList& source, std::size_t from,
                                           std::size_t to) {
    if (&source != source_)
        setSourceLines(source, {});
    if (to <= from)
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(to - from) - 1);
    for (std::size_t i = from; i < to; ++i)
        rows_.push_back(i);
    if (sortColumn_ != LineColumn)
        for (std::size_t i = from; i < to; ++i)
            unsorted_.push_back(i);
    endInsertRows();
}

void SearchResultsModel::setSourceLines(const HitList& source, std::vector<std::size_t> lines) {
    beginResetModel();
    source_ = &source;
    rows_ = std::move(lines);
    if (sortColumn_ != LineColumn) {
        unsorted_ = rows_;
        applySort();
    }
    endResetModel();
}

void SearchResultsModel::clear() {
    beginResetModel();
    source_ = nullptr;
    rows_.clear();
    unsorted_.clear();
    sortColumn_ = LineColumn;
    descending_ = false;
    endResetModel();
}

HitList::Details SearchResultsModel::details(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return {};
    return source_->details(rows_[static_cast<std::size_t>(row)]);
}

QString SearchResultsModel::sizeText(int row) const {
    const HitList::Details d = details(row);
    return d.bytes == HitList::Details::kUnknownBytes ? QString() : toQ(germanSize(d.bytes));
}

QString SearchResultsModel::modifiedText(int row) const {
    const HitList::Details d = details(row);
    return d.modified == HitList::Details::kUnknownTime ? QString()
                                                        : toQ(germanDateTime(d.modified));
}

void SearchResultsModel::sortRows(int column, bool descending) {
    if (column != SizeColumn && column != ModifiedColumn)
        column = LineColumn;
    if (column == LineColumn && sortColumn_ == LineColumn)
        return;
    beginResetModel();
    if (sortColumn_ == LineColumn)
        unsorted_ = rows_;
    sortColumn_ = column;
    descending_ = descending && column != LineColumn;
    if (column == LineColumn) {
        rows_ = std::move(unsorted_);
        unsorted_ = {};
    } else {
        rows_ = unsorted_;
        applySort();
    }
    endResetModel();
}

void SearchResultsModel::applySort() {
    if (!source_)
        return;
    // Unknown values last in both directions; the key is taken once per row.
    struct Keyed {
        bool unknown;
        std::int64_t key;
        std::size_t line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows_.size());
    for (const std::size_t line : rows_) {
        const HitList::Details d = source_->details(line);
        Keyed k{false, 0, line};
        if (sortColumn_ == SizeColumn) {
            k.unknown = d.bytes == HitList::Details::kUnknownBytes;
            k.key = static_cast<std::int64_t>(
                std::min<std::uint64_t>(d.bytes, std::numeric_limits<std::int64_t>::max()));
        } else {
            k.unknown = d.modified == HitList::Details::kUnknownTime;
            k.key = d.modified;
        }
        if (descending_ && !k.unknown)
            k.key = -k.key;
        keyed.push_back(k);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.unknown != b.unknown ? b.unknown : a.key < b.key;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows_[i] = keyed[i].line;
}

SearchResultsView::SearchResultsView(QWidget* parent) : QAbstractItemView(parent) {
    installSearchResultsAccessibility();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateRowHeight();
    headerModel_ = new QStandardItemModel(0, 3, this);
    headerModel_->setHorizontalHeaderLabels({toQ("Treffer"), toQ("Größe"), toQ("Geändert")});
    for (int c = 1; c < 3; ++c)
        headerModel_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setObjectName(QStringLiteral("memSearchResultsHeader"));
    header_->setModel(headerModel_);
    header_->setSectionsClickable(true);
    header_->setSortIndicator(SearchResultsModel::LineColumn, Qt::AscendingOrder);
    headerModel_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setStretchLastSection(false);
    connect(header_, &QHeaderView::sectionClicked, this, &SearchResultsView::headerClicked);
    layoutHeader();
    geometryTimer_.setSingleShot(true);
    geometryTimer_.setInterval(kGeometryDelayMs);
    connect(&geometryTimer_, &QTimer::timeout, this, &SearchResultsView::updateGeometries);
}

// Applies a delayed update at once, for code that needs the scroll ranges to match the present row
// count.
void SearchResultsView::flushGeometries() {
    if (geometryTimer_.isActive())
        updateGeometries();
}

void SearchResultsView::updateRowHeight() {
    // Never below 1, since other methods divide by it.
    rowHeight_ = std::max(1, fontMetrics().height() + 2);
}

int SearchResultsView::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int SearchResultsView::visibleRows() const {
    // Counts whole rows only: 100 pixels at 18 per row give 5. The minimum of 1 keeps paging
    // moving in a tiny window.
    return std::max(1, viewport()->height() / rowHeight_);
}

int SearchResultsView::topRow() const {
    return verticalScrollBar()->value();
}

int SearchResultsView::rowAtY(int y) const {
    // Rounds down also above the viewport, where y is negative.
    const int rows = y >= 0 ? y / rowHeight_ : -((-y + rowHeight_ - 1) / rowHeight_);
    return topRow() + rows;
}

int SearchResultsView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int SearchResultsView::verticalOffset() const {
    // In pixels, as the base class expects, although the bar itself counts rows.
    return topRow() * rowHeight_;
}

bool SearchResultsView::isIndexHidden(const QModelIndex&) const {
    return false;
}

QRect SearchResultsView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Row 12 with row 10 on top and a height of 18 starts at y = 36. The width is at least the
    // viewport's, so a highlight reaches the right edge even for short lines.
    return QRect(-horizontalOffset(), (index.row() - topRow()) * rowHeight_,
                 std::max(contentWidth_, viewport()->width()), rowHeight_);
}

QModelIndex SearchResultsView::indexAt(const QPoint& point) const {
    // Above the viewport rowAtY would name a row that is scrolled out. The x position does not
    // matter, because a row takes the full width.
    if (point.y() < 0)
        return {};
    const int row = rowAtY(point.y());
    return row < rowCount() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void SearchResultsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    // Freshly added rows may not be in the scroll range yet; setValue would then be cut off at the
    // old end.
    flushGeometries();
    const int row = index.row();
    const int top = topRow();
    const int rows = visibleRows();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
        case EnsureVisible:
            if (row < top)
                bar->setValue(row);
            else if (row >= top + rows)
                bar->setValue(row - rows + 1);
            break;
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            // May be negative or past the end; the scroll bar limits it to its range.
            bar->setValue(row - rows + 1);
            break;
        case PositionAtCenter:
            bar->setValue(row - rows / 2);
            break;
    }
}

QModelIndex SearchResultsView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Starting from -1 without a current row makes the down key land on row 0.
    int row = current.isValid() ? current.row() : -1;
    const int page = visibleRows();
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row = std::max(0, row - 1);
            break;
        case MoveDown:
        case MoveNext:
            row = std::min(rows - 1, row + 1);
            break;
        case MovePageUp:
            row = std::max(0, row - page);
            break;
        case MovePageDown:
            row = std::min(rows - 1, std::max(row, 0) + page);
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        // Left and right only scroll sideways and leave the current row as it is.
        case MoveLeft:
        case MoveRight: {
            QScrollBar* bar = horizontalScrollBar();
            bar->setValue(bar->value() + (action == MoveLeft ? -1 : 1) * bar->singleStep());
            return current;
        }
    }
    return model()->index(row, 0, rootIndex());
}

void SearchResultsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const QRect r = rect.normalized();
    // The rectangle may reach beyond the viewport, for instance when a selection extends to rows
    // scrolled out; rowAtY handles that and the limits here keep to existing rows.
    const int first = std::max(0, rowAtY(r.top()));
    const int last = std::min(rowCount() - 1, rowAtY(r.bottom()));
    if (first > last) {
        // An empty selection still carries the flags, so a click below the last row can clear what
        // was selected.
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())),
        flags);
}

QRegion SearchResultsView::visualRegionForSelection(const QItemSelection& selection) const {
    // Only the rows on screen: a selection may span a million rows.
    const int top = topRow();
    // One row past the whole ones, to include the row cut off at the bottom edge.
    const int bottom = top + visibleRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * rowHeight_, viewport()->width(),
                            (last - first + 1) * rowHeight_);
    }
    return region;
}

void SearchResultsView::updateGeometries() {
    geometryTimer_.stop();
    const int page = visibleRows();
    QScrollBar* v = verticalScrollBar();
    v->setSingleStep(1);
    v->setPageStep(page);
    v->setRange(0, std::max(0, rowCount() - page));
    QScrollBar* h = horizontalScrollBar();
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    h->setPageStep(viewport()->width());
    h->setRange(0, std::max(0, contentWidth_ - (viewport()->width() - detailsWidth())));
    QAbstractItemView::updateGeometries();
    layoutHeader();
}

// The vertical bar counts rows, the horizontal one pixels.
void SearchResultsView::scrollContentsBy(int dx, int dy) {
    // Moves the pixels already drawn, so only the uncovered strip needs painting. Scrolling three
    // rows down arrives as dy = -3, which is -54 pixels at a row height of 18.
    viewport()->scroll(dx, dy * rowHeight_);
}

// Measures a row only if it has more bytes than any measured before, which spares most of the
// costly text measuring. Byte length is just an estimate of width; paintEvent corrects it for rows
// that come on screen.
void SearchResultsView::widenFor(int first, int last) {
    const auto* m = qobject_cast<const SearchResultsModel*>(model());
    if (!m)
        return;
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    for (int row = first; row <= last; ++row) {
        // Capped because the drawn text is capped too; otherwise each longer line would be
        // measured again for the same shown length.
        const std::size_t bytes = std::min(m->line(row).size(), SearchResultsModel::kMaxShownBytes);
        if (bytes <= widestBytes_)
            continue;
        widestBytes_ = bytes;
        contentWidth_ = std::max(contentWidth_,
                                 fontMetrics().horizontalAdvance(m->shownText(row)) + margins + 2);
    }
}

void SearchResultsView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    widenFor(start, end);
    // A running timer is not restarted, so a steady stream of batches cannot keep putting the
    // update off.
    if (!geometryTimer_.isActive())
        geometryTimer_.start();
    // Rows added below the visible part change nothing on screen and need no repaint.
    if (start <= topRow() + visibleRows())
        viewport()->update();
}

void SearchResultsView::reset() {
    contentWidth_ = 0;
    widestBytes_ = 0;
    showSortIndicator();
    if (accessible_)
        accessible_->dropRows();
    QAbstractItemView::reset();
}

void SearchResultsView::paintEvent(QPaintEvent* event) {
    const int rows = rowCount();
    if (rows == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.features &= ~QStyleOptionViewItem::WrapText;
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() && current.isValid();
    const int first = std::max(0, rowAtY(event->rect().top()));
    const int last = std::min(rows - 1, rowAtY(event->rect().bottom()));
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int widest = contentWidth_;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        // The line gives way to the size and date columns at the right edge.
        painter.setClipRect(
            QRect(0, option.rect.y(), viewport()->width() - detailsWidth(), option.rect.height()));
        itemDelegate()->paint(&painter, option, index);
        painter.setClipping(false);
        paintDetails(painter, option, row);
        widest = std::max(
            widest, option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) +
                        margins + 2);
    }
    // Lines narrower in bytes but wider on screen than the widest measured one.
    if (widest > contentWidth_) {
        contentWidth_ = widest;
        updateGeometries();
    }
}

QString SearchResultsView::selectedText() const {
    const auto* m = qobject_cast<const SearchResultsModel*>(model());
    if (!m || !selectionModel())
        return {};
    // Ranges, not indexes: selecting a million rows must not build a million indexes.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::string text;
    int next = 0;  // rows above this one are out already (ranges may overlap)
    bool first = true;
    for (const auto& [top, bottom] : ranges) {
        for (int row = std::max(top, next); row <= bottom; ++row) {
            if (!first)
                text += '\n';
            first = false;
            const std::string_view l = m->line(row);
            text.append(l);
        }
        next = std::max(next, bottom + 1);
    }
    // What the rows show, broken bytes escaped as there.
    return toShownQ(text);
}

void SearchResultsView::copySelection() const {
    const QString text = selectedText();
    // Without selected text the clipboard keeps its content.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void SearchResultsView::keyPressEvent(QKeyEvent* event) {
    // Handled before the base class, which would copy only the current item.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void SearchResultsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Row height comes first, since updateGeometries divides by it. The widths are measured
        // anew because the old ones belong to the previous font or style.
        updateRowHeight();
        contentWidth_ = 0;
        widestBytes_ = 0;
        if (model())
            widenFor(0, rowCount() - 1);
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

void SearchResultsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number is the row number, matching SearchResultsAccessible::child.
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void SearchResultsView::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    // One event for the whole change: selecting a million rows must not send a million.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void SearchResultsView::layoutHeader() {
    const QFontMetrics fm = fontMetrics();
    const int pad = 2 * fm.averageCharWidth();
    sizeWidth_ = fm.horizontalAdvance(toQ("1023,9 MB")) + pad;
    dateWidth_ = fm.horizontalAdvance(toQ("00.00.0000 00:00")) + pad;
    const int h = header_->sizeHint().height();
    if (viewportMargins().top() != h)
        setViewportMargins(0, h, 0, 0);
    const QRect vp = viewport()->geometry();
    header_->setGeometry(vp.x(), vp.y() - h, vp.width(), h);
    header_->resizeSection(SearchResultsModel::LineColumn,
                           std::max(0, vp.width() - detailsWidth()));
    header_->resizeSection(SearchResultsModel::SizeColumn, sizeWidth_);
    header_->resizeSection(SearchResultsModel::ModifiedColumn, dateWidth_);
}

void SearchResultsView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    layoutHeader();
}

void SearchResultsView::headerClicked(int section) {
    auto* m = qobject_cast<SearchResultsModel*>(model());
    if (!m)
        return;
    // Largest and newest first on the first click, then the other way round.
    const bool descending = section == m->sortColumn() ? !m->sortDescending() : true;
    m->sortRows(section, descending);
    showSortIndicator();
}

// The search's own order shows no arrow.
void SearchResultsView::showSortIndicator() {
    if (!header_)
        return;
    const auto* m = qobject_cast<const SearchResultsModel*>(model());
    const int column = m ? m->sortColumn() : SearchResultsModel::LineColumn;
    header_->setSortIndicator(column,
                              m && m->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    header_->setSortIndicatorShown(column != SearchResultsModel::LineColumn);
}

void SearchResultsView::paintDetails(QPainter& painter, const QStyleOptionViewItem& option,
                                     int row) const {
    const auto* m = qobject_cast<const SearchResultsModel*>(model());
    if (!m)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const int right = viewport()->width();
    const QRect area(right - detailsWidth(), option.rect.y(), detailsWidth(), option.rect.height());
    painter.fillRect(area,
                     option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(option.font);
    const int pad = option.fontMetrics.averageCharWidth();
    const QRect sizeRect(area.x(), area.y(), sizeWidth_ - pad, area.height());
    const QRect dateRect(area.x() + sizeWidth_, area.y(), dateWidth_ - pad, area.height());
    painter.drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, m->sizeText(row));
    painter.drawText(dateRect, Qt::AlignRight | Qt::AlignVCenter, m->modifiedText(row));
}

}  // namespace sorvinex
