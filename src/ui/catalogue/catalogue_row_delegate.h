#pragma once
// Draws the rows of the catalogue list: highlight colours for the selected row also while
// the list has no focus, no grid, no icons.
#include <QStyledItemDelegate>

namespace sorvinex {

class CatalogueRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Room for the whole text in the row's font: the paint's margins above and below it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static constexpr int kTextTop = 2;
    static constexpr int kTextBottom = 2;
};

}  // namespace sorvinex
