/*
 * Plays a block's frames in a loop on a fixed canvas. Play reads each listed frame once, drops
 * those that fail, and sizes the canvas to the widest and highest of the rest. It then draws the
 * starting frame and starts the tick source, and each tick advances the position and redraws.
 * DrawCurrent reads and decodes the frame again each time, copies its indices onto an indexed
 * canvas and hands that to the draw callback. TimerTickSource only forwards QTimer timeouts to the
 * function last given to Start.
 */
#include "gui/mainwindow/frame_player.h"

#include <algorithm>
#include <cstring>

#include <QTimer>

#include "core/archive/frame.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"
#include "core/picture/placement.h"
#include "core/wording/counts.h"
#include "core/wording/naming.h"
#include "core/wording/play_texts.h"
#include "gui/platform/colour_table.h"

namespace tessaron {

namespace {

// A frame counts as playable when loading at its located position succeeds and sets no error;
// decoding is not tried here.
bool LoadPlayable(const TArchive& archive, uint32_t block, uint32_t frame, Spr& sprite) {
    const FrameLocation where = archive.Locate(block, frame);
    return sprite.LoadAt(archive.File(), where.Position, where.Size) && !sprite.LastError();
}

}  // namespace

TimerTickSource::TimerTickSource() : timer_(std::make_unique<QTimer>()) {
    // The lambda reads tick_ at each timeout, so a later Start replaces what runs, and a timeout
    // before any Start does nothing.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (tick_) tick_();
    });
}

TimerTickSource::~TimerTickSource() = default;

void TimerTickSource::Start(int intervalMs, std::function<void()> tick) {
    tick_ = std::move(tick);
    timer_->start(intervalMs);
}

void TimerTickSource::Stop() { timer_->stop(); }

bool TimerTickSource::IsActive() const { return timer_->isActive(); }

TFramePlayer::TFramePlayer(std::function<void(QImage)> draw, std::function<void(const QString&)> problem,
                           std::function<void()> stopped)
    : draw_(std::move(draw)), problem_(std::move(problem)), stopped_(std::move(stopped)),
      ticks_(std::make_unique<TimerTickSource>()) {}

void TFramePlayer::SetTickSource(std::unique_ptr<TickSource> ticks) {
    // Stopping first means the source about to be released is no longer ticking.
    Stop();
    ticks_ = std::move(ticks);
}

void TFramePlayer::SetFramesPerSecond(int fps) {
    fps_ = fps;
    // Restarts the ticks with the new interval, e.g. 15 fps gives 1000 / 15 = 66 ms.
    if (playing_) ticks_->Start(1000 / fps_, [this] { Step(); });
}

bool TFramePlayer::Play(const TArchive& archive, uint32_t block, const std::vector<uint32_t>& frames, size_t first,
                        const TLogPalette& palette) {
    Stop();
    archive_ = &archive;
    block_ = block;
    palette_ = palette;
    frames_.clear();
    position_ = 0;
    canvasWidth_ = canvasHeight_ = 0;
    // The canvas comes from the frames' headers; frames that cannot be read
    // or decoded are left out from the start, and named once.
    std::vector<std::string> skipped;
    // All skipped frames are counted, but only the first kNamesShown are named.
    size_t skippedCount = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        Spr sprite;
        if (!LoadPlayable(archive, block, frames[i], sprite)) {
            if (skipped.size() < kNamesShown) skipped.push_back(FrameRowName(archive.BlockEntry(block), frames[i]));
            ++skippedCount;
            continue;
        }
        // Position ends on the last readable frame at or before `first`. For example, with frames
        // 0..4, first = 2 and frame 1 unreadable, i = 0 gives 0 and i = 2 gives 1, so play starts
        // at frames[2].
        if (i <= first) position_ = frames_.size();
        frames_.push_back(frames[i]);
        canvasWidth_ = std::max(canvasWidth_, sprite.Width());
        canvasHeight_ = std::max(canvasHeight_, sprite.Height());
    }
    if (skippedCount) problem_(QString::fromStdString(PlaySkippedLine(skipped, skippedCount, frames_.empty())));
    if (frames_.empty()) return false;
    playing_ = true;
    DrawCurrent();
    ticks_->Start(1000 / fps_, [this] { Step(); });
    return true;
}

void TFramePlayer::Stop() {
    if (!playing_) return;
    playing_ = false;
    ticks_->Stop();
}

void TFramePlayer::Step() {
    if (!playing_) return;
    // Wraps back to the first readable frame after the last.
    position_ = (position_ + 1) % frames_.size();
    DrawCurrent();
}

// Reads and decodes the current frame and draws it on the canvas.  A frame
// that fails now (the file changed under the viewer) ends the playing.
bool TFramePlayer::DrawCurrent() {
    Spr sprite;
    FrameImage image;
    // Reading again catches a file that changed since Play.
    if (!LoadPlayable(*archive_, block_, frames_[position_], sprite) || !sprite.DecodeInto(image)) {
        Stop();
        problem_(QString::fromStdString(PlayStoppedLine(FrameRowName(archive_->BlockEntry(block_), frames_[position_]))));
        if (stopped_) stopped_();
        return false;
    }
    // A canvas with no width or height draws an empty picture.
    if (canvasWidth_ == 0 || canvasHeight_ == 0) {
        draw_(QImage());
        return true;
    }
    QImage canvas(int(canvasWidth_), int(canvasHeight_), QImage::Format_Indexed8);
    canvas.setColorTable(ColourTable(palette_));
    canvas.fill(uint(BackgroundIndex));
    const CanvasSpot at = PlaceOnCanvas(image.Width(), image.Height(), canvasWidth_, canvasHeight_);
    const uint32_t rows = image.Width() == 0 ? 0 : image.Height();  // a frame without pixels has no rows to copy
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(canvas.scanLine(int(at.Y + row)) + at.X, image.ScanLine(row), image.Width());
    draw_(std::move(canvas));
    return true;
}

}  // namespace tessaron
