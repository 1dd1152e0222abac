// Thumbnails of frames in a grid, each with its caption under it: the
// frame list's other face.  The grid is laid out by arithmetic alone (every
// tile has the same size), so a listing of 1,000,000 rows takes no layout
// time and no memory per row.  Pictures are made off the GUI thread by the
// model's loader and drawn as they come; until then a tile is an empty box.
//
// The window's part: SetRows on every new listing (a block chosen, the
// archive's root for one tile per block), Thumbnails().Clear() before the
// archive is closed, SetColours when the palette or background changes.
#pragma once

#include <cstdint>
#include <utility>

#include <QAbstractItemView>

#include "gui/mainwindow/thumbnail_model.h"

namespace tessaron {

class ThumbnailView : public QAbstractItemView {
    Q_OBJECT

public:
    // Room around a tile's box and between the box and its caption.
    static constexpr int kTilePadding = 4;

    explicit ThumbnailView(QWidget* parent = nullptr);

    ThumbnailModel& Thumbnails() { return model_; }
    const ThumbnailModel& Thumbnails() const { return model_; }

    // Shortcuts to the model: a new listing, and the colours.
    void SetRows(const TFile& file, int count, ThumbnailModel::RowSource source);
    void SetColours(const TLogPalette& palette, const view::Background& background);

    // The side of the box each picture is fitted into (kMinThumbnailBox..
    // kMaxThumbnailBox); the pictures are made again at the new size.
    void SetBox(uint32_t box);
    uint32_t Box() const { return model_.Box(); }

    // Makes `row` the current and selected row and scrolls to it, without
    // RowChosen or Opened: the window keeping its place.  -1 chooses none.
    void SetCurrentRow(int row);
    int CurrentRow() const;

    // The grid as laid out now: tiles per line, a tile's cell and its
    // picture box in viewport coordinates, and the rows shown.
    int Columns() const;
    QRect CellRect(int row) const;
    QRect BoxRect(int row) const;
    std::pair<int, int> ShownRows() const;  // first and last; (0, -1) when none

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

signals:
    // Enter or Return on the current row, or a double click on a row.
    void Opened(int row);
    // The current row changed by the keyboard or the mouse.
    void RowChosen(int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int CellWidth() const;
    int CellHeight() const;
    int Lines() const;
    std::pair<int, int> RowsIn(int top, int bottom) const;  // viewport rows
    void DrawTile(class QPainter& painter, int row, const Tile& tile) const;

    ThumbnailModel model_;
    bool quiet_ = false;  // SetCurrentRow at work
    std::pair<int, int> shown_{0, -1};
};

}  // namespace tessaron
