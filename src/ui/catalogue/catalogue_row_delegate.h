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
};

}  // namespace sorvinex
