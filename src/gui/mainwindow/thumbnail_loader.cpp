/*
 * Turns frame records into thumbnail images off the GUI thread: MakeThumbnailOf checks a frame's
 * facts, decodes its record and copies the result into an ARGB QImage, and ThumbnailLoader runs it
 * on worker threads. Requests wait in a mutex-guarded queue; a worker takes the front job, marks
 * its row in flight, decodes without the lock and emits Decoded only if the generation is still
 * the one it began under. A sent row stays in sent_ until Taken, so it is not asked again
 * meanwhile. Start and Stop replace the shared file and colours only after the in-flight rows have
 * drained.
 */
#include "gui/mainwindow/thumbnail_loader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/archive/frame.h"
#include "core/view/frame_facts.h"
#include "core/view/thumbnail.h"

namespace tessaron {

namespace {

// argb must hold Width x Height words, copied one scan line at a time; a null QImage, when
// allocation failed, is turned into bad_alloc so the caller reports NoMemory.
QImage ImageOf(const std::vector<uint32_t>& argb, view::ThumbnailSize size) {
    QImage image(int(size.Width), int(size.Height), QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    const size_t rowBytes = size_t(size.Width) * sizeof(uint32_t);
    for (uint32_t y = 0; y < size.Height; ++y)
        std::memcpy(image.scanLine(int(y)), argb.data() + size_t(y) * size.Width, rowBytes);
    return image;
}

}  // namespace

ThumbnailResult MakeThumbnailOf(const TFile& file, uint64_t fileLength, const FrameLocation& where,
                                const std::array<uint32_t, 256>& colours, uint32_t box) {
    ThumbnailResult result;
    const view::FrameFacts facts = view::ReadFrameFacts(file, fileLength, where);
    if (facts.Why) {
        result.Why = facts.Why;
        return result;
    }
    const view::ThumbnailSize size = view::ThumbnailFit(facts.Width, facts.Height, box);
    if (size.Width == 0 || size.Height == 0) return result;  // a frame of no pixels: an empty tile
    try {
        Spr sprite;
        std::vector<uint8_t> pixels;
        if (sprite.LoadAt(file, where.Position, where.Size)) {
            // The frame is decoded at one byte per pixel with a row stride equal to its width.
            pixels.resize(size_t(sprite.Width()) * sprite.Height());
            if (sprite.DecodeIntoRows(pixels.data(), ptrdiff_t(sprite.Width()))) {
                sprite = Spr{};  // the record is no longer needed while the thumbnail is made
                const auto argb = view::MakeThumbnail(pixels.data(), ptrdiff_t(facts.Width), facts.Width,
                                                      facts.Height, colours, box);
                // The frame's bytes are released before the QImage is reserved, so both are not
                // held at once.
                pixels = {};
                result.Picture = ImageOf(argb, size);
                return result;
            }
        }
        // Reached only when loading or decoding failed: the sprite's own fault is returned with a
        // null picture.
        result.Why = sprite.LastError();
    } catch (const std::bad_alloc&) {
        result.Picture = QImage();
        result.Why = Fault{};
        result.Why.Kind = FaultKind::NoMemory;
        result.Why.Width = facts.Width;
        result.Why.Height = facts.Height;
    }
    return result;
}

ThumbnailLoader::ThumbnailLoader(unsigned threads, QObject* parent) : QObject(parent) {
    // At least one worker is made, even when threads is 0.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this] { Work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ThumbnailLoader::Start(uint64_t generation, const TFile& file, const std::array<uint32_t, 256>& colours,
                            uint32_t box) {
    // The handle is duplicated and its length read before locking, so this file work does not hold
    // the mutex; a negative length is stored as 0.
    TFile duplicate(file);
    const int64_t length = duplicate.Length();
    std::unique_lock lock(mutex_);
    queue_.clear();
    sent_.clear();
    generation_ = generation;  // what is being decoded now is not sent
    // WaitIdle releases the mutex while waiting, letting workers finish and empty inFlight_; only
    // then are the shared inputs replaced.
    WaitIdle(lock);
    file_ = std::move(duplicate);
    fileLength_ = uint64_t(std::max<int64_t>(length, 0));
    colours_ = colours;
    box_ = box;
}

void ThumbnailLoader::Stop() {
    std::unique_lock lock(mutex_);
    queue_.clear();
    sent_.clear();
    // Raising the generation keeps the results of decodes still under way from being sent.
    ++generation_;
    WaitIdle(lock);
    file_ = TFile();
}

void ThumbnailLoader::WaitIdle(std::unique_lock<std::mutex>& lock) {
    idle_.wait(lock, [this] { return inFlight_.empty(); });
}

// Called with mutex_ held: a row counts as asked while it is in flight, sent but not yet taken, or
// waiting.
bool ThumbnailLoader::Queued(int row) const {
    auto isRow = [row](const Job& job) { return job.Row == row; };
    return std::find(inFlight_.begin(), inFlight_.end(), row) != inFlight_.end() ||
           std::find(sent_.begin(), sent_.end(), row) != sent_.end() || std::any_of(queue_.begin(), queue_.end(), isRow);
}

void ThumbnailLoader::Request(uint64_t generation, int row, const FrameLocation& where) {
    {
        std::lock_guard lock(mutex_);
        // Requests of an old generation, with no open file (as after Stop), or for a row already
        // asked are ignored.
        if (generation != generation_ || !file_.IsOpen() || Queued(row)) return;
        queue_.push_back({row, where});
        // Past the limit the oldest waiting request goes: with a limit of 1024, the 1025th request
        // drops the first.
        if (queue_.size() > queueLimit_) queue_.pop_front();
    }
    wake_.notify_one();
}

void ThumbnailLoader::Taken(uint64_t generation, int row) {
    std::lock_guard lock(mutex_);
    // A Taken of an older generation is ignored; Start and Stop already emptied sent_.
    if (generation == generation_) std::erase(sent_, row);
}

void ThumbnailLoader::KeepOnly(int first, int last) {
    std::lock_guard lock(mutex_);
    // The limit is the shown count or kMaxQueued, whichever is larger: rows 10..2009 give 2000,
    // and an empty range (last below first) gives 1024.
    queueLimit_ = std::max(kMaxQueued, size_t(std::max(last - first + 1, 0)));
    std::erase_if(queue_, [first, last](const Job& job) { return job.Row < first || job.Row > last; });
}

size_t ThumbnailLoader::Pending() const {
    std::lock_guard lock(mutex_);
    // Rows sent but not yet taken are not counted.
    return queue_.size() + inFlight_.size();
}

// Takes the oldest waiting request: the queue holds only rows shown (the
// view prunes it as it scrolls), in the order they were drawn.
void ThumbnailLoader::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        const Job job = queue_.front();
        queue_.pop_front();
        // The generation is noted under the lock; if Start or Stop change it during the decode,
        // the result is dropped below.
        const uint64_t generation = generation_;
        inFlight_.push_back(job.Row);
        lock.unlock();
        // file_, fileLength_, colours_ and box_ stay as they are while a
        // row is in flight: Start and Stop wait for it.
        ThumbnailResult result = MakeThumbnailOf(file_, fileLength_, job.Where, colours_, box_);
        // DescribeFault also runs outside the lock.
        const QString why = result.Why ? QString::fromStdString(DescribeFault(result.Why)) : QString();
        lock.lock();
        // The check and the emit happen under the lock, so once Start or Stop has changed the
        // generation no result of the old one is sent.
        if (generation == generation_) {
            sent_.push_back(job.Row);
            emit Decoded(generation, job.Row, result.Picture, why);
        }
        std::erase(inFlight_, job.Row);
        // Start, Stop and WaitIdle's callers block on idle_ until the last row in flight is done.
        if (inFlight_.empty()) idle_.notify_all();
    }
}

}  // namespace tessaron
