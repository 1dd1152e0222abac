// Decodes frames into thumbnails on worker threads, never on the GUI
// thread.  The workers read through the loader's own duplicate of the
// archive's handle with positioned reads, so nothing they do moves a
// position the window relies on, and closing the window's handle does not
// close theirs.  Results reach the GUI thread through a queued signal.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>

#include "core/archive/archive.h"

namespace tessaron {

// A thumbnail as the workers make it: the picture, or why there is none.
struct ThumbnailResult {
    QImage Picture;  // Format_ARGB32, null when Why is set
    Fault Why;
};

// Makes the thumbnail of the record at `where` with the core's rule: the
// header is read first, so that a frame too large to decode costs neither
// its record nor its pixels; decoding reserves width x height bytes.
ThumbnailResult MakeThumbnailOf(const TFile& file, uint64_t fileLength, const FrameLocation& where,
                                const std::array<uint32_t, 256>& colours, uint32_t box);

class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // Requests waiting beyond this many (or beyond the rows last shown, if
    // more) drop the oldest: rows long scrolled past are not decoded.
    static constexpr size_t kMaxQueued = 1024;

    explicit ThumbnailLoader(unsigned threads = 2, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // Starts generation `generation`: pending requests are dropped, the
    // decodes under way are waited for (their results are never sent), and
    // the workers read `file` (duplicated here) from now on.
    void Start(uint64_t generation, const TFile& file, const std::array<uint32_t, 256>& colours, uint32_t box);
    // Drops pending requests, waits for the decodes under way and closes
    // the duplicate handle: afterwards no worker touches the archive.
    void Stop();

    // Asks for row `row` of the current generation (others are ignored, and
    // so is a row already waiting or being decoded).
    void Request(uint64_t generation, int row, const FrameLocation& where);
    // Drops waiting requests for rows outside first..last (those shown),
    // and lets as many wait as are shown.
    void KeepOnly(int first, int last);

    // The GUI thread has taken row `row`'s picture: until then the row is
    // not decoded again, however often it is drawn.
    void Taken(uint64_t generation, int row);

    // Requests waiting or being decoded, for tests and the benchmark.
    size_t Pending() const;

signals:
    // Sent from a worker thread: connect with a queued (or automatic)
    // connection.  Results of an earlier generation are not sent.
    void Decoded(quint64 generation, int row, const QImage& picture, const QString& why);

private:
    struct Job {
        int Row = 0;
        FrameLocation Where;
    };
    void Work();
    void WaitIdle(std::unique_lock<std::mutex>& lock);
    bool Queued(int row) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a job is queued, or the workers quit
    std::condition_variable idle_;  // no job is being decoded
    std::deque<Job> queue_;
    std::vector<int> inFlight_;  // rows being decoded
    std::vector<int> sent_;      // rows decoded, their pictures not yet taken
    size_t queueLimit_ = kMaxQueued;
    bool quit_ = false;
    // What the workers decode with; changed only while none is decoding.
    uint64_t generation_ = 0;
    TFile file_;
    uint64_t fileLength_ = 0;
    std::array<uint32_t, 256> colours_{};
    uint32_t box_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace tessaron
