// ListView1 of the main window: the frame list in report view.  It is a
// list of rows, so Home and End go to its first and last row (as in a
// list view) instead of the first and last column of a table, and taking
// the focus from the keyboard with nothing selected selects the current
// row (the first one to begin with), so that the keys go on from a frame
// that is shown.
#pragma once

#include <QTableView>

namespace tessaron {

class TFrameListView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace tessaron
