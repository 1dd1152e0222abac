// The block tree: the root node and, while it is open, one row per block,
// all rows of one height.  Where a row is and which row is at a point are
// worked out from the row number alone, so the tree costs the same with ten
// blocks or a million, and growing it lays out nothing already shown (a
// general tree view lays out every open row again whenever rows are added).
#pragma once

#include <QAbstractItemView>

namespace tessaron {

class TBlockTreeModel;

class TBlockTreeView : public QAbstractItemView {
public:
    explicit TBlockTreeView(QWidget* parent = nullptr);

    // The view shows a TBlockTreeModel; other models are not taken.
    void setModel(QAbstractItemModel* model) override;
    TBlockTreeModel* BlockModel() const { return model_; }

    // The width of one level of the tree, in pixels.
    int indentation() const { return indentation_; }
    void setIndentation(int pixels);

    // Only the root can be opened.
    bool isExpanded(const QModelIndex& index) const;
    void setExpanded(const QModelIndex& index, bool expanded);
    int RowHeight() const { return rowHeight_; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows from the top: the root is row 0, block b row b + 1.
    int RowCount() const;
    int RowOf(const QModelIndex& index) const;  // -1: not shown
    QModelIndex IndexOfRow(int row) const;
    QRect RowRect(int row) const;               // in viewport coordinates
    bool OnRootExpander(const QPoint& point) const;
    void UpdateRowHeight();

    TBlockTreeModel* model_ = nullptr;
    int indentation_ = 20;
    int rowHeight_ = 16;
    bool rootExpanded_ = false;
};

}  // namespace tessaron
