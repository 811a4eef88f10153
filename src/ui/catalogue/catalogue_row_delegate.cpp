/*
 * Paints each cell of the catalogue list by hand instead of through the style: a filled
 * background, then the display text on one line at the top left, cut at the cell's edge without an
 * ellipsis.
 */
#include "ui/catalogue/catalogue_row_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

namespace sorvinex {

void CatalogueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The active group's colours, so the selection does not fade when focus moves away.
    const QPalette& pal = option.palette;
    const bool highlighted = option.state & QStyle::State_Selected;
    const QColor background =
        pal.color(QPalette::Active, highlighted ? QPalette::Highlight : QPalette::Base);
    const QColor text =
        pal.color(QPalette::Active, highlighted ? QPalette::HighlightedText : QPalette::Text);
    // The view uses one painter for many cells; without save and restore, this cell's clip, pen
    // and font would carry over to the next.
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(option.font);
    // The first column is indented by 2 pixels, the others by 6: a cell of column 1 that starts at
    // x 100 has its text at 106.
    const QRect textRect = option.rect.adjusted(index.column() == 0 ? 2 : 6, 2, 0, 0);
    painter->setClipRect(option.rect);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

}  // namespace sorvinex
