// Playing a block in the frame picture: its listed frames one after the
// other and around again, each placed on the block's canvas (as wide as the
// widest frame, as high as the highest, the frame centred across and
// standing on the bottom edge) so that the figure does not jump.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>

#include "core/archive/archive.h"
#include "core/picture/palette.h"

class QTimer;

namespace tessaron {

// What drives the player: a timer in the program, a hand-turned clock in
// tests.  Calls the function given to Start once per tick until Stop.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual void Start(int intervalMs, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// Ticks from a QTimer on the window's thread.
class TimerTickSource : public TickSource {
public:
    TimerTickSource();
    ~TimerTickSource() override;
    void Start(int intervalMs, std::function<void()> tick) override;
    void Stop() override;
    bool IsActive() const override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> tick_;
};

class TFramePlayer {
public:
    // `draw` shows a picture; `problem` says (once per play) which frames
    // are skipped; `stopped` tells that playing ended by itself.
    TFramePlayer(std::function<void(QImage)> draw, std::function<void(const QString&)> problem,
                 std::function<void()> stopped);

    void SetTickSource(std::unique_ptr<TickSource> ticks);
    TickSource& Ticks() { return *ticks_; }

    static constexpr int kSpeeds[] = {5, 10, 15};  // frames per second offered
    int FramesPerSecond() const { return fps_; }
    // Takes effect at once while playing.
    void SetFramesPerSecond(int fps);

    // Plays the frames of `block` listed in `frames`, starting with the
    // `first`-th, drawn at once.  Frames that cannot be read or decoded are
    // left out; when none is left, nothing plays and false is returned.
    bool Play(const TArchive& archive, uint32_t block, const std::vector<uint32_t>& frames, size_t first,
              const TLogPalette& palette);
    void Stop();
    // The colours of the frames drawn from the next one on.
    void SetPalette(const TLogPalette& palette) { palette_ = palette; }
    bool IsPlaying() const { return playing_; }
    // The frame number shown last.
    uint32_t CurrentFrame() const { return frames_.empty() ? 0 : frames_[position_]; }
    uint32_t CanvasWidth() const { return canvasWidth_; }
    uint32_t CanvasHeight() const { return canvasHeight_; }

private:
    void Step();
    bool DrawCurrent();

    std::function<void(QImage)> draw_;
    std::function<void(const QString&)> problem_;
    std::function<void()> stopped_;
    std::unique_ptr<TickSource> ticks_;
    int fps_ = 10;

    const TArchive* archive_ = nullptr;
    uint32_t block_ = 0;
    std::vector<uint32_t> frames_;  // the readable ones, in list order
    size_t position_ = 0;
    uint32_t canvasWidth_ = 0, canvasHeight_ = 0;
    TLogPalette palette_ = SpritePalette;
    bool playing_ = false;
};

}  // namespace tessaron
