// The thumbnails' rows in virtual mode: the window gives a row count and a
// function that tells a row's caption and where its frame is stored, asked
// only when the view draws that row.  Nothing is kept per row but the
// pictures in a cache of a fixed byte budget, so a listing of 1,000,000
// blocks costs what is on the screen and in the cache.
//
// Every change of what the pictures show (new rows, another archive,
// palette, background or box) starts a new generation: the cache is
// emptied and pictures of an earlier generation that arrive later are
// dropped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QString>

#include "core/archive/archive.h"
#include "core/picture/palette.h"
#include "core/view/background.h"
#include "gui/mainwindow/thumbnail_loader.h"

namespace tessaron {

// One row as the window tells it.
struct ThumbnailRow {
    QString Caption;                     // "01A-005" for a frame, "1A" for a block
    std::optional<FrameLocation> Where;  // none: an empty tile (a block with no visible frame)
};

// What a tile shows now.
enum class TileState {
    Empty,    // no frame to draw
    Waiting,  // the picture is being made: an empty box for now
    Ready,    // Picture holds it
    Failed,   // the frame cannot be read or decoded: a marked tile, Why says why
};

struct Tile {
    QString Caption;
    TileState State = TileState::Empty;
    QImage Picture;
    QString Why;  // DescribeFault's words, for Failed
};

class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT

public:
    using RowSource = std::function<ThumbnailRow(int row)>;

    // The tile's TileState as an int, beside the caption (DisplayRole), the
    // picture (DecorationRole, a QImage once made) and the tooltip.
    static constexpr int StateRole = Qt::UserRole + 1;

    static constexpr qint64 kDefaultCacheBytes = qint64(32) << 20;

    explicit ThumbnailModel(QObject* parent = nullptr);
    ~ThumbnailModel() override;

    // A new listing of `count` rows of the archive open in `file` (which
    // the loader duplicates): a new generation.
    void SetRows(const TFile& file, int count, RowSource source);
    // No rows, and the loader lets go of the archive: call before the
    // archive's handle is closed.  Returns once no worker reads it.
    void Clear();
    // The colours pictures are drawn with: a new generation.
    void SetColours(const TLogPalette& palette, const view::Background& background);
    // The thumbnails' box side, clamped to kMinThumbnailBox..kMaxThumbnailBox:
    // a new generation.
    void SetBox(uint32_t box);
    uint32_t Box() const { return box_; }

    // The cache's budget and what it holds, in bytes.
    void SetCacheBudget(qint64 bytes);
    qint64 CacheBudget() const { return cache_.maxCost(); }
    qint64 CacheCost() const { return cache_.totalCost(); }

    uint64_t Generation() const { return generation_; }
    int RowCount() const { return rowCount_; }
    // Requests waiting or being decoded.
    size_t PendingDecodes() const { return loader_.Pending(); }
    // Pictures of an earlier generation that arrived and were dropped, for
    // tests.
    int StaleResults() const { return stale_; }

    // Row `row` as the view draws it; a row whose picture is neither cached
    // nor failed is asked of the loader.
    Tile TileAt(int row) const;
    // The rows first..last are the ones shown: requests for others are
    // dropped.
    void ShowingRows(int first, int last);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Made {
        QImage Picture;
        QString Why;
    };
    void NewGeneration();
    void Decoded(quint64 generation, int row, const QImage& picture, const QString& why);

    RowSource source_;
    int rowCount_ = 0;
    TFile file_;  // a duplicate of the window's handle, for the loader's generations
    uint64_t generation_ = 1;
    std::array<uint32_t, 256> colours_{};
    uint32_t box_;
    QCache<int, Made> cache_;
    int stale_ = 0;
    // Declared last: destroyed first, so that no worker outlives the rest.
    mutable ThumbnailLoader loader_;
};

}  // namespace tessaron
