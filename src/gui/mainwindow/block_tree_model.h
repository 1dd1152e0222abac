// The block tree's nodes: one root node, labelled with the archive's path,
// and under it one node per block, labelled with the block's entry number.
// Blocks are told to the model one at a time while the archive is indexed
// and join the tree in batches (ShowPendingBlocks); a node's text is made
// only when the tree draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QAbstractItemModel>
#include <QString>

namespace tessaron {

class TBlockTreeModel : public QAbstractItemModel {
public:
    explicit TBlockTreeModel(QObject* parent = nullptr);

    // Adds the root node; the tree holds nothing else yet.
    void SetRoot(const QString& path);
    // Block `block` (archive entry `entry`) is read: it waits for the next
    // ShowPendingBlocks.  Blocks come in order.
    void AddBlock(uint32_t entry);
    // The blocks added since the last time join the tree in one insertion.
    void ShowPendingBlocks();
    bool HasPendingBlocks() const { return shown_ < entries_.size(); }
    // Removes every node.
    void Clear();

    bool HasRoot() const { return hasRoot_; }
    // Blocks the tree shows.
    int ShownBlocks() const { return int(shown_); }
    QModelIndex RootIndex() const;
    QModelIndex BlockIndex(int block) const;
    // The block a node stands for; none for the root or no node.
    std::optional<uint32_t> BlockOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The root's internal id; a block node's is 1 (its row is its block).
    static constexpr quintptr kRootId = 0;
    static constexpr quintptr kBlockId = 1;

    bool hasRoot_ = false;
    QString path_;
    std::vector<uint32_t> entries_;  // entry number of every block added
    size_t shown_ = 0;               // blocks in the tree
};

}  // namespace tessaron
