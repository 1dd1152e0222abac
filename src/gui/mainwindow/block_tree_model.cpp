/*
 * Serves a tree with one root row showing the archive path, whose children are the blocks added so
 * far. AddBlock only queues an entry; ShowPendingBlocks turns all queued entries into rows at
 * once, so a view can grow in batches. Indexes tell the root from a block by their internal id,
 * and a block's row is its position in entries_.
 */
#include "gui/mainwindow/block_tree_model.h"

#include "core/wording/naming.h"

namespace tessaron {

TBlockTreeModel::TBlockTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TBlockTreeModel::SetRoot(const QString& path) {
    Clear();
    // Clear first empties everything, so the new root starts without blocks. The root is announced
    // as the only row of the invisible top.
    beginInsertRows(QModelIndex(), 0, 0);
    hasRoot_ = true;
    path_ = path;
    endInsertRows();
}

void TBlockTreeModel::AddBlock(uint32_t entry) { entries_.push_back(entry); }

void TBlockTreeModel::ShowPendingBlocks() {
    if (!hasRoot_ || !HasPendingBlocks()) return;
    // With 5 rows shown and 8 entries queued, rows 5 to 7 are inserted under the root.
    beginInsertRows(RootIndex(), int(shown_), int(entries_.size()) - 1);
    shown_ = entries_.size();
    endInsertRows();
}

void TBlockTreeModel::Clear() {
    beginResetModel();
    hasRoot_ = false;
    path_.clear();
    entries_ = {};
    shown_ = 0;
    endResetModel();
}

QModelIndex TBlockTreeModel::RootIndex() const { return hasRoot_ ? createIndex(0, 0, kRootId) : QModelIndex(); }

QModelIndex TBlockTreeModel::BlockIndex(int block) const {
    // Only rows already shown get an index; entries that are still queued have none.
    return hasRoot_ && block >= 0 && size_t(block) < shown_ ? createIndex(block, 0, kBlockId) : QModelIndex();
}

std::optional<uint32_t> TBlockTreeModel::BlockOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() != kBlockId) return std::nullopt;
    // This is the row, the block's position in the order added; the value given to AddBlock for it
    // is entries_[row].
    return uint32_t(index.row());
}

QModelIndex TBlockTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) return {};
    if (!parent.isValid()) return row == 0 ? RootIndex() : QModelIndex();
    return parent.internalId() == kRootId ? BlockIndex(row) : QModelIndex();
}

QModelIndex TBlockTreeModel::parent(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == kBlockId ? RootIndex() : QModelIndex();
}

int TBlockTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return hasRoot_ ? 1 : 0;
    if (parent.column() != 0) return 0;
    return parent.internalId() == kRootId ? int(shown_) : 0;
}

int TBlockTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TBlockTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TBlockTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool root = index.internalId() == kRootId;
    switch (role) {
    case Qt::DisplayRole:
        return root ? path_ : QString::fromStdString(BlockItemText(entries_[size_t(index.row())]));
    case Qt::ToolTipRole:
        // A long path is cut at the tree's edge; the tooltip shows all of it.
        return root ? QVariant(path_) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TBlockTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Block rows are marked as leaves, so views need not ask for their children.
    if (index.internalId() == kBlockId) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

}  // namespace tessaron
