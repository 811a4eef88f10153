/*
 * Answers a Qt view's questions about rows, texts and icons straight from the node arrays of a
 * BrowserTree. Each model index carries its node number as internal id; nodeOf and indexOf
 * translate between the two, and the other methods build on that. The node number identifies an
 * entry, while its row depends on the current sort order. Replacing the tree is therefore a model
 * reset, whereas sorting is a layout change that moves the persistent indexes along with their
 * nodes.
 */
#include "ui/browser/browser_tree_model.h"

#include <QApplication>
#include <QStyle>

#include "core/util/text.h"

namespace sorvinex {

namespace {

// The byte length of `s` cut to at most `max` bytes without splitting a UTF-8 sequence.
std::size_t cutAtCharacter(std::string_view s, std::size_t max) {
    if (s.size() <= max)
        return s.size();
    // s[max] is the first byte to be dropped. If it is a continuation byte (binary 10xxxxxx), the
    // cut would split a character, so it moves back to that character's lead byte. With max 4,
    // "abcä" has the bytes 61 62 63 C3 A4: A4 is a continuation, C3 is not, and the result is 3.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace

// Starts with an empty tree, so tree_ can be dereferenced before the first setTree. The icons are
// fetched once here because views ask for them on every repaint.
BrowserTreeModel::BrowserTreeModel(QObject* parent)
    : QAbstractItemModel(parent), tree_(std::make_unique<BrowserTree>()) {
    for (int k = 0; k < kBrowserNodeKinds; ++k)
        icons_[static_cast<std::size_t>(k)] = picture(k);
}

QIcon BrowserTreeModel::picture(int index) {
    // The order must match the values of BrowserNodeKind, since the constructor fills icons_ by
    // position and data() reads it by kind.
    static constexpr QStyle::StandardPixmap kPictures[] = {
        QStyle::SP_FileDialogDetailedView,  // catalogue
        QStyle::SP_DirIcon,                 // folder
        QStyle::SP_FileIcon,                // file
        QStyle::SP_DriveHDIcon,             // drive
        QStyle::SP_DirHomeIcon,             // root
        QStyle::SP_MessageBoxInformation,   // comment
        QStyle::SP_DialogOpenButton,        // "open" command
    };
    if (index < 0 || index >= static_cast<int>(std::size(kPictures)))
        return {};
    return QApplication::style()->standardIcon(kPictures[index]);
}

// A null `tree` gives an empty one, so tree_ stays non-null. The reset invalidates all indexes,
// which is necessary because their ids are node numbers of the old tree. References obtained from
// tree() end here too.
void BrowserTreeModel::setTree(std::unique_ptr<BrowserTree> tree) {
    beginResetModel();
    tree_ = tree ? std::move(tree) : std::make_unique<BrowserTree>();
    endResetModel();
}

std::uint32_t BrowserTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<std::uint32_t>(index.internalId()) : BrowserTree::kNone;
}

// Gives the name column's index, with the row taken from the current order. kNone becomes the
// invalid index, which is how parent() reports that a top-level node has no parent.
QModelIndex BrowserTreeModel::indexOf(std::uint32_t node) const {
    if (node == BrowserTree::kNone || node >= tree_->size())
        return {};
    return createIndex(static_cast<int>(tree_->row(node)), 0, static_cast<quintptr>(node));
}

QModelIndex BrowserTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid()) {
        const auto& top = tree_->topLevel();
        if (static_cast<std::size_t>(row) >= top.size())
            return {};
        return createIndex(row, column, static_cast<quintptr>(top[static_cast<std::size_t>(row)]));
    }
    // Only the name column has children, the usual Qt convention; rowCount answers 0 for the other
    // columns to match. All columns of a row carry the same node number.
    const std::uint32_t p = nodeOf(parent);
    if (parent.column() != 0 || static_cast<std::uint32_t>(row) >= tree_->node(p).childCount)
        return {};
    return createIndex(row, column,
                       static_cast<quintptr>(tree_->child(p, static_cast<std::uint32_t>(row))));
}

QModelIndex BrowserTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(tree_->node(nodeOf(child)).parent);
}

int BrowserTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(tree_->topLevel().size());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(tree_->node(nodeOf(parent)).childCount);
}

int BrowserTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

bool BrowserTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant BrowserTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const std::uint32_t n = nodeOf(index);
    // Size and date cells have no icon. Their tooltip is that of the name cell, so the whole row
    // gives the same tip.
    if (index.column() != NameColumn) {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        if (role == Qt::ToolTipRole)
            return data(index.siblingAtColumn(NameColumn), role);
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == SizeColumn) {
            // An unknown size stays blank, which keeps it apart from a real size of 0 bytes; the
            // date below is treated likewise.
            const std::uint64_t b = tree_->bytes(n);
            return b == BrowserTree::kUnknownBytes ? QString()
                                                   : QString::fromStdString(germanSize(b));
        }
        const std::int64_t t = tree_->modified(n);
        return t == BrowserTree::kUnknownTime ? QString()
                                              : QString::fromStdString(germanDateTime(t));
    }
    switch (role) {
        // Other kinds use their display text as the tip, which helps when a narrow column cuts the
        // name off.
        case Qt::ToolTipRole:
            if (tree_->node(n).kind == BrowserNodeKind::Catalogue)
                return catalogueTip(n);
            [[fallthrough]];
        case Qt::DisplayRole: {
            const std::string_view s = tree_->text(n);
            // A 5000-byte ASCII name shows its first 4096 characters and an ellipsis.
            const std::size_t shown = cutAtCharacter(s, kMaxShownBytes);
            QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(shown));
            if (shown < s.size())
                text += QChar(0x2026);
            return text;
        }
        case Qt::DecorationRole:
            return icons_[static_cast<std::size_t>(tree_->node(n).kind)];
        default:
            return {};
    }
}

QString BrowserTreeModel::catalogueTip(std::uint32_t n) const {
    // Must ask for the display role: the tooltip role would call this method again without end.
    // The lines below are added only for values that are known.
    QString tip = data(indexOf(n), Qt::DisplayRole).toString();
    const std::uint64_t b = tree_->bytes(n);
    if (b != BrowserTree::kUnknownBytes)
        tip += QStringLiteral("\nGröße der Dateien: ") + QString::fromStdString(germanSize(b));
    const BrowserTree::Catalogue& c = tree_->catalogueOf(n);
    if (c.mediumSize)
        tip +=
            QStringLiteral("\nDatenträger: ") + QString::fromStdString(germanSize(*c.mediumSize));
    if (c.mediumFree)
        tip += QStringLiteral("\nFrei: ") + QString::fromStdString(germanSize(*c.mediumFree));
    return tip;
}

QVariant BrowserTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section != NameColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    // Largest and newest first on the first click.
    if (role == Qt::InitialSortOrderRole && section != NameColumn)
        return static_cast<int>(Qt::DescendingOrder);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
        case NameColumn:
            return QStringLiteral("Name");
        case SizeColumn:
            return QStringLiteral("Größe");
        case ModifiedColumn:
            return QStringLiteral("Geändert");
        default:
            return {};
    }
}

void BrowserTreeModel::sort(int column, Qt::SortOrder order) {
    // Any column other than size and date, including Qt's -1 for no sorting, selects the tree's
    // own order.
    const BrowserOrder wanted = column == SizeColumn       ? BrowserOrder::Size
                                : column == ModifiedColumn ? BrowserOrder::Modified
                                                           : BrowserOrder::Tree;
    if (wanted == BrowserOrder::Tree && tree_->order() == BrowserOrder::Tree)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The view's expanded folders and selection are persistent indexes: they follow their
    // nodes to the new rows.
    const QModelIndexList before = persistentIndexList();
    // Remembers node and column for each index, since its row is about to become stale. This
    // relies on sortBy keeping the node numbers: if node 7 moves from row 4 to row 0, its index
    // (4, column 1) becomes (0, column 1).
    std::vector<std::pair<std::uint32_t, int>> nodes;
    nodes.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& i : before)
        nodes.emplace_back(nodeOf(i), i.column());
    tree_->sortBy(wanted, order == Qt::DescendingOrder);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, col] : nodes) {
        const QModelIndex i = indexOf(node);
        // `after` needs one entry for every entry of `before`, in the same order, so a node
        // without an index still adds an invalid one. indexOf returns column 0, hence the step
        // back to the old column.
        after.push_back(i.isValid() ? i.siblingAtColumn(col) : QModelIndex());
    }
    // Has to happen before layoutChanged, when views start to use their persistent indexes again.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::ItemFlags BrowserTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Spares the view from asking for children. The flag stays true for a node because sorting
    // only reorders and a new tree arrives with a reset.
    if (tree_->node(nodeOf(index)).childCount == 0)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

}  // namespace sorvinex
