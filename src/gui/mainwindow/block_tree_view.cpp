/*
 * Draws and drives the block tree as a flat list of equal-height rows: row 0 is the model's root
 * and, while rootExpanded_ is set, row b + 1 is block b. RowOf and IndexOfRow translate between
 * model indexes and rows, and every geometry, hit test, keyboard move, selection and paint goes
 * through them and rowHeight_. Because of this, no work grows with the number of blocks. The only
 * open or closed state is rootExpanded_, which setModel, reset and a new root set back to false.
 * updateGeometries then sizes the scroll bar from RowCount times rowHeight_, and UpdateRowHeight
 * runs at construction and on font or style change.
 */
#include "gui/mainwindow/block_tree_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "gui/mainwindow/block_tree_model.h"

namespace tessaron {

TBlockTreeView::TBlockTreeView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long labels are cut at the edge
    UpdateRowHeight();
}

void TBlockTreeView::setModel(QAbstractItemModel* model) {
    // A model that is not a TBlockTreeModel leaves model_ null, so RowCount is 0 and the view
    // shows no rows; each method checks model_ before using it.
    model_ = dynamic_cast<TBlockTreeModel*>(model);
    QAbstractItemView::setModel(model_);
    rootExpanded_ = false;
    updateGeometries();
}

void TBlockTreeView::setIndentation(int pixels) {
    indentation_ = pixels;
    viewport()->update();
}

bool TBlockTreeView::isExpanded(const QModelIndex& index) const {
    return rootExpanded_ && model_ && index.isValid() && index == model_->RootIndex();
}

void TBlockTreeView::setExpanded(const QModelIndex& index, bool expanded) {
    // Only the root's state is kept: any other index, or a call that changes nothing, returns
    // before anything is redrawn.
    if (!model_ || !index.isValid() || index != model_->RootIndex() || expanded == rootExpanded_) return;
    rootExpanded_ = expanded;
    if (!expanded) {
        // A block that disappears cannot stay current or selected.
        const QModelIndex current = currentIndex();
        if (current.isValid() && current != index) setCurrentIndex(index);
    }
    // The scroll range follows RowCount, which grows or shrinks here by ShownBlocks.
    updateGeometries();
    viewport()->update();
}

int TBlockTreeView::RowCount() const {
    if (!model_ || !model_->HasRoot()) return 0;
    // With 1000 blocks shown this gives 1001 rows while the root is open, and 1 while it is
    // closed.
    return 1 + (rootExpanded_ ? model_->ShownBlocks() : 0);
}

int TBlockTreeView::RowOf(const QModelIndex& index) const {
    if (!model_ || !index.isValid() || index.model() != model_) return -1;
    if (index == model_->RootIndex()) return 0;
    // A block's model row is its block number, so it sits one row below it here; a closed root
    // hides every block.
    return rootExpanded_ ? index.row() + 1 : -1;
}

QModelIndex TBlockTreeView::IndexOfRow(int row) const {
    if (row < 0 || row >= RowCount()) return {};
    // Rows out of range give an invalid index, which indexAt and moveCursor rely on for points and
    // moves past the last row.
    return row == 0 ? model_->RootIndex() : model_->BlockIndex(row - 1);
}

QRect TBlockTreeView::RowRect(int row) const {
    // Rows lie back to back from content y 0, and subtracting the scroll value brings them into
    // the viewport: row 3 at height 16 with the bar at 20 starts at y 28.
    return QRect(0, row * rowHeight_ - verticalOffset(), viewport()->width(), rowHeight_);
}

QRect TBlockTreeView::visualRect(const QModelIndex& index) const {
    const int row = RowOf(index);
    if (row < 0) return {};
    // The label starts after the branch marks of its level.
    const int left = (row == 0 ? 1 : 2) * indentation_;
    const QRect rect = RowRect(row);
    // The width is clamped at 0, so a viewport narrower than the indent gives an empty rect rather
    // than a negative width.
    return QRect(left, rect.top(), std::max(0, rect.width() - left), rect.height());
}

void TBlockTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int row = RowOf(index);
    if (row < 0) return;
    // The row's top in content coordinates, the same units as the scroll bar's value.
    const int top = row * rowHeight_;
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop: bar->setValue(top); break;
    case PositionAtBottom: bar->setValue(top + rowHeight_ - height); break;
    case PositionAtCenter: bar->setValue(top - (height - rowHeight_) / 2); break;
    // The view moves only when the row is partly outside it: a row above goes to the top, one
    // below goes to the bottom, and a row already shown keeps the scroll still.
    case EnsureVisible:
        if (top < bar->value())
            bar->setValue(top);
        else if (top + rowHeight_ > bar->value() + height)
            bar->setValue(top + rowHeight_ - height);
        break;
    }
}

QModelIndex TBlockTreeView::indexAt(const QPoint& point) const {
    const int y = point.y() + verticalOffset();
    // Negative y is rejected on its own because integer division would turn -5 / 16 into 0 and hit
    // the root.
    if (y < 0) return {};
    return IndexOfRow(y / rowHeight_);
}

QModelIndex TBlockTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = RowCount();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    const int row = RowOf(current);
    // With no shown current item, such as none at all or a block hidden by closing the root, the
    // cursor starts at the root.
    if (row < 0) return IndexOfRow(0);
    // A page is the number of whole rows the viewport holds, at least one: a 100-pixel viewport
    // with 16-pixel rows moves 6.
    const int page = std::max(1, viewport()->height() / rowHeight_);
    const bool onRoot = row == 0;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious: return IndexOfRow(std::max(0, row - 1));
    case MoveDown:
    case MoveNext: return IndexOfRow(std::min(rows - 1, row + 1));
    case MovePageUp: return IndexOfRow(std::max(0, row - page));
    case MovePageDown: return IndexOfRow(std::min(rows - 1, row + page));
    case MoveHome: return IndexOfRow(0);
    case MoveEnd: return IndexOfRow(rows - 1);
    case MoveLeft:
        // Left closes the open root, and from a block goes up to the root.
        if (onRoot) setExpanded(current, false);
        return IndexOfRow(0);
    case MoveRight:
        // Right opens the root, and on the open root goes to its first block.
        if (onRoot && !rootExpanded_) {
            setExpanded(current, true);
            // Returning the same index keeps the cursor on the root, so the first press only opens
            // it.
            return current;
        }
        // std::min keeps the cursor on the root when the root is open but has no blocks, since
        // rows is then 1.
        return onRoot ? IndexOfRow(std::min(rows - 1, 1)) : current;
    }
    return current;
}

int TBlockTreeView::horizontalOffset() const { return 0; }

int TBlockTreeView::verticalOffset() const { return verticalScrollBar()->value(); }

// Blocks under a closed root count as hidden, while an invalid index does not.
bool TBlockTreeView::isIndexHidden(const QModelIndex& index) const { return index.isValid() && RowOf(index) < 0; }

void TBlockTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    const int rows = RowCount();
    if (rows == 0) return;
    // Both edges of the band become row numbers clamped to existing rows, so a band past the last
    // row ends on the last row.
    const int first = std::clamp((area.top() + verticalOffset()) / rowHeight_, 0, rows - 1);
    const int last = std::clamp((area.bottom() + verticalOffset()) / rowHeight_, 0, rows - 1);
    QItemSelection selection;
    // The root and the blocks have different parents, so they need separate ranges: the root
    // alone, and blocks from row max(first, 1) to last. A band over rows 0 to 3 selects the root
    // and blocks 0 to 2.
    if (first == 0) selection.select(IndexOfRow(0), IndexOfRow(0));
    if (last >= 1) selection.select(IndexOfRow(std::max(first, 1)), IndexOfRow(last));
    selectionModel()->select(selection, command);
}

QRegion TBlockTreeView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int top = RowOf(range.topLeft());
        const int bottom = RowOf(range.bottomRight());
        // A range with a hidden end, such as blocks under a closed root, adds nothing to the
        // region.
        if (top < 0 || bottom < 0) continue;
        // A range covers consecutive rows, so the rect from its top row to its bottom row covers
        // all of it.
        region += RowRect(top).united(RowRect(bottom));
    }
    return region;
}

void TBlockTreeView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    bar->setSingleStep(rowHeight_);
    // The page step is at least one row, even in a viewport shorter than a row.
    bar->setPageStep(std::max(height, rowHeight_));
    // The range is the content height less one viewport: 101 rows of 16 pixels in a 400-pixel
    // viewport scroll from 0 to 1216.
    bar->setRange(0, std::max(0, RowCount() * rowHeight_ - height));
    QAbstractItemView::updateGeometries();
}

void TBlockTreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Blocks are inserted under the root, so only a top-level insertion, which is a root, closes
    // the tree.
    if (!parent.isValid()) rootExpanded_ = false;  // a new root starts closed
    updateGeometries();
    // Only rows on screen are drawn; rows added below the view cost nothing.
    viewport()->update();
}

void TBlockTreeView::reset() {
    QAbstractItemView::reset();
    rootExpanded_ = false;
    // Back to the top, as the old offset means nothing for the new rows.
    verticalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
}

void TBlockTreeView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = RowCount();
    if (rows == 0) return;
    const QRect area = event->rect();
    // Only rows that meet the update rect are drawn: its top and bottom become row numbers,
    // clamped to the rows that exist.
    const int first = std::max(0, (area.top() + verticalOffset()) / rowHeight_);
    const int last = std::min(rows - 1, (area.bottom() + verticalOffset()) / rowHeight_);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = IndexOfRow(row);
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (focused && index == current) option.state |= QStyle::State_HasFocus;
        // The colour group follows the widget: Disabled when it is disabled, otherwise Active or
        // Inactive by the window's active state.
        option.palette.setCurrentColorGroup(!isEnabled() ? QPalette::Disabled
                                            : option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                          : QPalette::Inactive);
        // The branch marks: the root's opener, a block's place under it.
        QStyleOption branch;
        branch.initFrom(this);
        // The root's mark fills the first indent column and a block's the second, matching the
        // label offsets visualRect gives.
        branch.rect = QRect(row == 0 ? 0 : indentation_, option.rect.top(), indentation_, rowHeight_);
        branch.state = QStyle::State_Item;
        // The opener is drawn only when the root has blocks to show.
        if (row == 0 && model_->ShownBlocks() > 0) branch.state |= QStyle::State_Children;
        if (row == 0 && rootExpanded_) branch.state |= QStyle::State_Open;
        // Every block but the last draws its line on to the next one, so the last block's mark
        // ends the branch.
        if (row > 0 && row < rows - 1) branch.state |= QStyle::State_Sibling;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
        // The delegate paints the label in option.rect, which starts after the branch marks.
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool TBlockTreeView::OnRootExpander(const QPoint& point) const {
    // The expander is the root row's first indent column, so a point on row 0 with x below
    // indentation_ is on it.
    return model_ && indexAt(point) == model_->RootIndex() && point.x() < indentation_;
}

void TBlockTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnRootExpander(event->position().toPoint())) {
        // The press is consumed here, so toggling the root neither selects it nor moves the
        // current item.
        setExpanded(model_->RootIndex(), !rootExpanded_);
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void TBlockTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first; then a left double-click anywhere on the root row opens or
    // closes it.
    QAbstractItemView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && model_ && index == model_->RootIndex())
        setExpanded(index, !rootExpanded_);
}

void TBlockTreeView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) UpdateRowHeight();
}

void TBlockTreeView::UpdateRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    // The row height is the larger of the style's item height and the font's line height, never
    // below 1, as rowHeight_ divides positions throughout.
    rowHeight_ = std::max({size.height(), fontMetrics().height(), 1});
    // Row positions and the scroll range all depend on rowHeight_, so both are redone.
    updateGeometries();
    viewport()->update();
}

}  // namespace tessaron
