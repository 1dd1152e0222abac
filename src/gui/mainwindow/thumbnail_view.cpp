/*
 * Draws the model's rows as a grid of equal cells, each a box of the model's size above one
 * caption line, filled left to right and wrapped at the viewport's width. Geometry comes from row
 * numbers alone: the vertical scroll bar counts pixels of the whole grid, and CellRect, RowsIn and
 * indexAt convert between rows and viewport pixels, so no per-row layout is kept. Painting first
 * reports the shown rows to the model, then asks TileAt for each tile drawn, which queues decodes
 * of uncached rows. The current row is reported through RowChosen unless set by SetCurrentRow;
 * Enter and a double click emit Opened.
 */
#include "gui/mainwindow/thumbnail_view.h"

#include <algorithm>
#include <climits>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

namespace tessaron {

namespace {

// A failed tile: a grey box with a red cross, so that a frame that cannot
// be shown is never mistaken for an empty one.
constexpr QRgb kFailedBox = 0xFF808080;
constexpr QRgb kFailedCross = 0xFFE01010;

}  // namespace

ThumbnailView::ThumbnailView(QWidget* parent) : QAbstractItemView(parent) {
    setObjectName(QStringLiteral("Thumbnails"));
    // The view owns its model, so every row it draws comes from model_.
    setModel(&model_);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // no relayout as the bar comes and goes
}

void ThumbnailView::SetRows(const TFile& file, int count, ThumbnailModel::RowSource source) {
    model_.SetRows(file, count, std::move(source));
}

void ThumbnailView::SetColours(const TLogPalette& palette, const view::Background& background) {
    model_.SetColours(palette, background);
}

void ThumbnailView::SetBox(uint32_t box) {
    // The current row is noted before the resize so it can be scrolled back into view once
    // updateGeometries has set the new range.
    const int current = CurrentRow();
    model_.SetBox(box);
    updateGeometries();
    if (current >= 0) scrollTo(model_.index(current));
    viewport()->update();
}

void ThumbnailView::SetCurrentRow(int row) {
    // quiet_ keeps currentChanged from emitting RowChosen for a row the window sets itself; a row
    // out of range clears the selection.
    quiet_ = true;
    if (row >= 0 && row < model_.RowCount()) {
        const QModelIndex index = model_.index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    quiet_ = false;
}

int ThumbnailView::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

int ThumbnailView::CellWidth() const { return int(Box()) + 2 * kTilePadding; }
// A cell is the box with padding on each side, plus a caption line: padding above the box, between
// box and caption, and below.
int ThumbnailView::CellHeight() const { return int(Box()) + 3 * kTilePadding + fontMetrics().height(); }

// At least one column, even when the viewport is narrower than a cell; a 500 pixel viewport with
// 110 pixel cells gives 4 columns.
int ThumbnailView::Columns() const { return std::max(1, viewport()->width() / CellWidth()); }

int ThumbnailView::Lines() const {
    const int columns = Columns();
    // Rounds up, so a partial last line counts: 10 rows in 4 columns take 3 lines.
    return (model_.RowCount() + columns - 1) / columns;
}

int ThumbnailView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect ThumbnailView::CellRect(int row) const {
    const int columns = Columns();
    const qint64 top = qint64(row / columns) * CellHeight() - verticalOffset();
    return QRect((row % columns) * CellWidth(), int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
                 CellWidth(), CellHeight());
}

QRect ThumbnailView::BoxRect(int row) const {
    const QRect cell = CellRect(row);
    return QRect(cell.left() + kTilePadding, cell.top() + kTilePadding, int(Box()), int(Box()));
}

// The rows of the lines that the viewport's pixel rows top..bottom cross.
std::pair<int, int> ThumbnailView::RowsIn(int top, int bottom) const {
    const int rows = model_.RowCount();
    if (rows == 0 || bottom < top) return {0, -1};
    const int columns = Columns();
    const qint64 firstLine = std::max<qint64>(0, (qint64(top) + verticalOffset()) / CellHeight());
    const qint64 lastLine = (qint64(bottom) + verticalOffset()) / CellHeight();
    const qint64 first = firstLine * columns;
    const qint64 last = std::min<qint64>(rows - 1, lastLine * columns + columns - 1);
    // first exceeds last when the pixels lie below the last line.
    if (first > last) return {0, -1};
    return {int(first), int(last)};
}

std::pair<int, int> ThumbnailView::ShownRows() const { return RowsIn(0, viewport()->height() - 1); }

// A new listing starts at its top, laid out at once so that the window
// can set the current row and be scrolled to it straight away.
void ThumbnailView::reset() {
    QAbstractItemView::reset();
    updateGeometries();
    // The bar's range is set first by updateGeometries, so the new listing starts at its top.
    verticalScrollBar()->setValue(0);
    // Forgets the rows last reported, so the next paint reports them to the model again.
    shown_ = {0, -1};
}

QRect ThumbnailView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_.RowCount()) return {};
    return CellRect(index.row());
}

void ThumbnailView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    // CellRect's top is relative to the viewport; adding the offset gives the row's top in grid
    // pixels, the scroll bar's unit.
    const int top = CellRect(index.row()).top() + verticalOffset();
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop: bar->setValue(top); break;
    case PositionAtBottom: bar->setValue(top + CellHeight() - height); break;
    case PositionAtCenter: bar->setValue(top - (height - CellHeight()) / 2); break;
    case EnsureVisible:
        // Scrolls only as far as needed: with top 600, cells 120 high, value 200 and a 400 pixel
        // viewport, 720 exceeds 600, so the value becomes 320.
        if (top < bar->value()) bar->setValue(top);
        else if (top + CellHeight() > bar->value() + height) bar->setValue(top + CellHeight() - height);
        break;
    }
}

QModelIndex ThumbnailView::indexAt(const QPoint& point) const {
    // Points left of or above the viewport, or right of the last full column, hit no tile.
    if (point.x() < 0 || point.y() < 0 || point.x() >= Columns() * CellWidth()) return {};
    const qint64 line = (qint64(point.y()) + verticalOffset()) / CellHeight();
    const qint64 row = line * Columns() + point.x() / CellWidth();
    return row < model_.RowCount() ? model_.index(int(row)) : QModelIndex();
}

// Arrows move through the grid as the tiles lie; Home and End go to the
// first and last row, Page Up and Page Down by the lines that fit.
QModelIndex ThumbnailView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = model_.RowCount();
    if (rows == 0) return {};
    const int row = CurrentRow();
    // With no current row, any move goes to the first row.
    if (row < 0) return model_.index(0);
    const int columns = Columns();
    // A page is the whole lines that fit, at least one, times the columns.
    const int page = columns * std::max(1, viewport()->height() / CellHeight());
    int to = row;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious: to = row - 1; break;
    case MoveRight:
    case MoveNext: to = row + 1; break;
    case MoveUp: to = row >= columns ? row - columns : row; break;
    // Moves down only when a next line exists, landing on the last row if the line below is short:
    // 12 rows in 5 columns take row 8 to row 11.
    case MoveDown: to = row / columns + 1 < Lines() ? std::min(row + columns, rows - 1) : row; break;
    case MoveHome: to = 0; break;
    case MoveEnd: to = rows - 1; break;
    // With less than a page above, Page Up lands on the same column of the first line.
    case MovePageUp: to = row - page >= 0 ? row - page : row % columns; break;
    case MovePageDown: to = std::min(row + page, rows - 1); break;
    }
    return model_.index(std::clamp(to, 0, rows - 1));
}

void ThumbnailView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    // One cell at the rectangle's corner, in keeping with single selection; a point on no tile
    // applies the command to an empty selection.
    const QModelIndex index = indexAt(rect.normalized().bottomRight());
    if (index.isValid()) selectionModel()->select(index, command);
    else selectionModel()->select(QItemSelection(), command);
}

QRegion ThumbnailView::visualRegionForSelection(const QItemSelection& selection) const {
    // Only rows on screen contribute, so a range spanning many rows costs just the shown cells.
    const auto [first, last] = ShownRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        for (int row = std::max(range.top(), first); row <= std::min(range.bottom(), last); ++row)
            region += CellRect(row);
    return region;
}

void ThumbnailView::updateGeometries() {
    const qint64 height = qint64(Lines()) * CellHeight();
    QScrollBar* bar = verticalScrollBar();
    // The range is the grid's height less the viewport's, clamped to 0..INT_MAX.
    bar->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    bar->setPageStep(viewport()->height());
    // A single step moves half a cell, at least one pixel.
    bar->setSingleStep(std::max(1, CellHeight() / 2));
    QAbstractItemView::updateGeometries();
}

void ThumbnailView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    if (!quiet_ && current.isValid()) emit RowChosen(current.row());
}

void ThumbnailView::keyPressEvent(QKeyEvent* event) {
    // Enter is consumed even with no current row, so the base class never sees it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (CurrentRow() >= 0) emit Opened(CurrentRow());
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click with another button or off a tile goes to the base class.
    if (event->button() == Qt::LeftButton && index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        emit Opened(index.row());
        event->accept();
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
}

// Draws the tiles the event asks for; the rows shown are told to the model
// first, so that requests for rows scrolled away are dropped before the new
// ones join.
void ThumbnailView::paintEvent(QPaintEvent* event) {
    // Compared with shown_, so the model hears only when the shown rows change, not at every
    // repaint.
    const std::pair<int, int> shown = ShownRows();
    if (shown != shown_) {
        shown_ = shown;
        model_.ShowingRows(shown.first, shown.second);
    }
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Only rows on the lines the event's rectangle crosses are visited, and each cell is checked
    // against it again before TileAt, which can queue a decode.
    const auto [first, last] = RowsIn(area.top(), area.bottom());
    for (int row = first; row <= last; ++row)
        if (CellRect(row).intersects(area)) DrawTile(painter, row, model_.TileAt(row));
}

void ThumbnailView::DrawTile(QPainter& painter, int row, const Tile& tile) const {
    const QRect cell = CellRect(row);
    const QRect box = BoxRect(row);
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    // The highlight uses the active or inactive colour group depending on focus.
    if (selected) painter.fillRect(cell, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                          QPalette::Highlight));
    switch (tile.State) {
    case TileState::Ready:
        if (!tile.Picture.isNull()) {
            // A picture smaller than the box is centred in it.
            const QPoint at(box.left() + (box.width() - tile.Picture.width()) / 2,
                            box.top() + (box.height() - tile.Picture.height()) / 2);
            painter.drawImage(at, tile.Picture);
        }
        break;
    case TileState::Failed: {
        painter.fillRect(box, QColor::fromRgb(kFailedBox));
        // The pen is a twelfth of the box, at least 2, and the cross is inset a quarter box on
        // each side: a box of 96 gives an 8 pixel pen and a cross 48 pixels across.
        painter.setPen(QPen(QColor::fromRgb(kFailedCross), std::max(2, int(Box()) / 12)));
        const QRect cross = box.adjusted(int(Box()) / 4, int(Box()) / 4, -int(Box()) / 4, -int(Box()) / 4);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        break;
    }
    case TileState::Empty:
    case TileState::Waiting:
        painter.setPen(palette().color(QPalette::Mid));
        // Empty and Waiting draw the same outline; adjusted keeps its right and bottom edges
        // inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
    }
    // The caption sits one padding under the box, one pixel in from each side of the cell, and is
    // elided on the right when too wide.
    const QRect caption(cell.left() + 1, box.bottom() + 1 + kTilePadding, cell.width() - 2, fontMetrics().height());
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                     fontMetrics().elidedText(tile.Caption, Qt::ElideRight, caption.width()));
}

}  // namespace tessaron
