#include "gui/mainwindow/frame_list_view.h"

#include <QFocusEvent>

namespace tessaron {

QModelIndex TFrameListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction != MoveHome && cursorAction != MoveEnd)
        return QTableView::moveCursor(cursorAction, modifiers);
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0) return QModelIndex();
    // With or without Ctrl: the row, in the column the cursor is in.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    return model()->index(cursorAction == MoveHome ? 0 : rows - 1, column, rootIndex());
}

void TFrameListView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // A click selects the row it lands on by itself.
    if (event->reason() == Qt::MouseFocusReason || !model() || !selectionModel()) return;
    if (selectionModel()->hasSelection() || model()->rowCount(rootIndex()) == 0) return;
    const QModelIndex current = currentIndex();
    selectRow(current.isValid() ? current.row() : 0);
}

}  // namespace tessaron
