#pragma once
// Tooltips of the catalogue list's rows, made when one is asked for: counting a large
// catalogue's entries takes a read of the whole file, which the list's filling must not wait for.
#include <QObject>

class QTreeWidget;

namespace sorvinex {

class CatalogueListTips final : public QObject {
    Q_OBJECT
public:
    // `pathRole`: where column 0 of a row holds the catalogue file's path.
    CatalogueListTips(QTreeWidget* list, int pathRole);

    // A row's tooltip text; kept in the row once made.
    QString tipOf(int row) const;

    // Where a row keeps its tooltip text.
    static constexpr int TipRole = Qt::UserRole + 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* list_;
    int pathRole_;
};

}  // namespace sorvinex
