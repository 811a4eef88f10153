#pragma once
// The browser's tree as a Qt item model: serves the flat node arrays of BrowserTree
// without copying them; a node's text becomes a QString only when a view asks for it.
#include <QAbstractItemModel>
#include <QIcon>
#include <array>
#include <memory>

#include "core/browser/browser_tree.h"

namespace sorvinex {

class BrowserTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SizeColumn = 1, ModifiedColumn = 2, ColumnCount = 3 };

    // Names longer than this many bytes are shown cut short (the node keeps its whole name).
    static constexpr std::size_t kMaxShownBytes = 4096;

    explicit BrowserTreeModel(QObject* parent = nullptr);

    // Shows `tree` from now on.
    void setTree(std::unique_ptr<BrowserTree> tree);
    const BrowserTree& tree() const { return *tree_; }

    // The node of `index`; BrowserTree::kNone for an invalid index.
    std::uint32_t nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(std::uint32_t node) const;

    // One picture per node kind, by the kind's index.
    static QIcon picture(int index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Size and date sort every level; the name column brings the tree's own order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // A catalogue node's name with its files' total and its medium's size and free space.
    QString catalogueTip(std::uint32_t n) const;

    std::unique_ptr<BrowserTree> tree_;
    std::array<QIcon, kBrowserNodeKinds> icons_;
};

}  // namespace sorvinex
