/*
 * Serves tiles to the thumbnail view from a QCache keyed by row, asking the ThumbnailLoader for
 * any located row not cached. The window's RowSource gives a row's caption and frame location when
 * the row is read; the loader's Decoded signal arrives queued on the model's thread, where the
 * result is cached and dataChanged makes the view draw the row again. Each setting that changes
 * pictures goes through NewGeneration, which raises the generation, empties the cache and restarts
 * or stops the loader.
 */
#include "gui/mainwindow/thumbnail_model.h"

#include <algorithm>

#include "core/view/thumbnail.h"

namespace tessaron {

namespace {

// A failed tile's words are kept too, so that its row is not asked again
// at every drawing; the entry's own size counts besides the pixels.
qint64 CostOf(const QImage& picture, const QString& why) {
    return qint64(picture.sizeInBytes()) + qint64(why.size()) * qint64(sizeof(QChar)) + 64;
}

}  // namespace

ThumbnailModel::ThumbnailModel(QObject* parent)
    : QAbstractListModel(parent),
      colours_(view::ViewColours(SpritePalette, view::Background{})),
      box_(96),
      cache_(kDefaultCacheBytes) {
    // Queued because Decoded is emitted on worker threads; the slot then runs on the model's
    // thread, where cache_ and generation_ are used.
    connect(&loader_, &ThumbnailLoader::Decoded, this, &ThumbnailModel::Decoded, Qt::QueuedConnection);
}

ThumbnailModel::~ThumbnailModel() { loader_.Stop(); }

void ThumbnailModel::SetRows(const TFile& file, int count, RowSource source) {
    // The new generation starts inside the reset, so rows the views ask for after endResetModel
    // are requested under it.
    beginResetModel();
    file_ = file;
    rowCount_ = std::max(count, 0);
    source_ = std::move(source);
    NewGeneration();
    endResetModel();
}

void ThumbnailModel::Clear() {
    beginResetModel();
    loader_.Stop();
    // Results still on their way carry the old generation and are counted as stale when they
    // arrive.
    ++generation_;
    cache_.clear();
    file_ = TFile();
    rowCount_ = 0;
    source_ = nullptr;
    endResetModel();
}

void ThumbnailModel::SetColours(const TLogPalette& palette, const view::Background& background) {
    colours_ = view::ViewColours(palette, background);
    NewGeneration();
    // Every tile is marked changed so views ask again; with the cache emptied, each shown row
    // becomes Waiting and is requested under the new generation.
    if (rowCount_ > 0) emit dataChanged(index(0), index(rowCount_ - 1), {Qt::DecorationRole, StateRole});
}

void ThumbnailModel::SetBox(uint32_t box) {
    box = std::clamp(box, view::kMinThumbnailBox, view::kMaxThumbnailBox);
    // A box that is unchanged after clamping keeps the cache and the decodes under way.
    if (box == box_) return;
    box_ = box;
    NewGeneration();
    if (rowCount_ > 0) emit dataChanged(index(0), index(rowCount_ - 1), {Qt::DecorationRole, StateRole});
}

// A negative budget is taken as 0.
void ThumbnailModel::SetCacheBudget(qint64 bytes) { cache_.setMaxCost(std::max<qint64>(bytes, 0)); }

void ThumbnailModel::NewGeneration() {
    ++generation_;
    cache_.clear();
    // With an open file the loader restarts on the new generation; with none it is stopped, so no
    // worker reads.
    if (file_.IsOpen()) loader_.Start(generation_, file_, colours_, box_);
    else loader_.Stop();
}

Tile ThumbnailModel::TileAt(int row) const {
    Tile tile;
    if (row < 0 || row >= rowCount_ || !source_) return tile;
    const ThumbnailRow facts = source_(row);
    tile.Caption = facts.Caption;
    // A row without a location is an Empty tile and is never requested.
    if (!facts.Where) return tile;
    // A cached entry with words is Failed, so a failing row is not retried while cached; a row the
    // cache has evicted is asked again at its next drawing.
    if (const Made* made = cache_.object(row)) {
        tile.Picture = made->Picture;
        tile.Why = made->Why;
        tile.State = made->Why.isEmpty() ? TileState::Ready : TileState::Failed;
        return tile;
    }
    tile.State = TileState::Waiting;
    // Asked at each drawing until cached; the loader ignores rows already waiting, in flight or
    // sent but not yet taken.
    loader_.Request(generation_, row, *facts.Where);
    return tile;
}

void ThumbnailModel::ShowingRows(int first, int last) { loader_.KeepOnly(first, last); }

void ThumbnailModel::Decoded(quint64 generation, int row, const QImage& picture, const QString& why) {
    if (generation != generation_ || row >= rowCount_) {  // a picture of what is no longer listed
        ++stale_;
        return;
    }
    // Taken lets the loader decode this row again later, for example after the cache evicts it.
    loader_.Taken(generation, row);
    // The cache owns the Made; an entry costing more than the whole budget is not kept, so that
    // row is asked again when drawn.
    cache_.insert(row, new Made{picture, why}, CostOf(picture, why));
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DecorationRole, Qt::ToolTipRole, StateRole});
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount_) return {};
    // Other roles return before TileAt, so reading them never queues a decode.
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole && role != StateRole)
        return {};
    const Tile tile = TileAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return tile.Caption;
    case Qt::DecorationRole: return tile.Picture.isNull() ? QVariant() : QVariant(tile.Picture);
    case Qt::ToolTipRole: return tile.State == TileState::Failed ? tile.Caption + QStringLiteral(": ") + tile.Why
                                                                 : tile.Caption;
    // StateRole gives the TileState as an int.
    default: return int(tile.State);
    }
}

}  // namespace tessaron
