/*
 * Paints a cell as one line of text on a plain background and reports the size that text needs.
 * Both methods share leftMargin, kTextTop and kTextBottom, so what sizeHint reserves matches where
 * paint draws.
 */
#include "ui/catalogue/catalogue_row_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace sorvinex {

namespace {
int leftMargin(const QModelIndex& index) {
    return index.column() == 0 ? 2 : 6;
}
}  // namespace

QSize CatalogueRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A text 100 wide in column 1 needs 6 + 100 + 4 = 110; a font 16 high needs 2 + 16 + 2 = 20.
    return {leftMargin(index) + metrics.horizontalAdvance(text) + 4,
            kTextTop + metrics.height() + kTextBottom};
}

void CatalogueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The active group's colours, so the selection does not fade when focus moves away.
    const QPalette& pal = option.palette;
    const bool highlighted = option.state & QStyle::State_Selected;
    const QColor background =
        pal.color(QPalette::Active, highlighted ? QPalette::Highlight : QPalette::Base);
    const QColor text =
        pal.color(QPalette::Active, highlighted ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(option.font);
    const QRect textRect = option.rect.adjusted(leftMargin(index), kTextTop, 0, 0);
    // Keeps a text wider than its column out of the neighbouring cell.
    painter->setClipRect(option.rect);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    // The model may give the role as Qt::Alignment or as a plain number. A missing value converts
    // to 0 and so ends up left-aligned.
    const Qt::Alignment a = align.metaType() == QMetaType::fromType<Qt::Alignment>()
                                ? align.value<Qt::Alignment>()
                                : Qt::Alignment(align.toInt());
    const int horizontal = (a & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    painter->drawText(textRect.adjusted(0, 0, horizontal == Qt::AlignRight ? -6 : 0, 0),
                      horizontal | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

}  // namespace sorvinex
