// Each frame is read with a positioned read, decoded straight into an
// image (for the formats that need pixels) and written as a file in two
// steps (see FileSink): the file is made (on disk, a file without a name;
// see PendingFile) and then put out under its name.  With more than one
// job, worker threads read, decode and make frames' files ahead, each with
// an image of its own, while the calling thread puts the files out in
// frame order and reports in that order.  Creating files splits well
// across two cores: the nameless files take no part in the folder's
// changes, only putting them in place does.  Frames made ahead of a stop
// are discarded and leave nothing behind.
#include "core/export/engine.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/files/errors.h"
#include "core/limits.h"
#include "core/picture/image.h"
#include "core/wording/naming.h"

namespace tessaron::exports {

unsigned ResolveJobCount(unsigned requested, const Encoder& encoder) {
    // Measured on two cores: BMP files of 12,000 frames took 1.5 times as
    // long with a reader beside the writer (the two contend for the file
    // system), PNG half as long with a reader per core.
    if (requested == 0) requested = encoder.EncodingIsTheWork ? std::thread::hardware_concurrency() + 1 : 1;
    return std::clamp(requested, 1u, kMaxJobs);
}

namespace {

// One frame on its way from the archive to its file.
struct FrameWork {
    // BlockSkipped stands for a whole block whose table could not be read.
    enum class Kind { Ready, Skipped, BlockSkipped, WriteFailed, Failed } What = Kind::Ready;
    FrameJob Job;
    size_t Index = 0, Count = 0;      // its place in its block
    std::string Name;                 // the file to write
    std::unique_ptr<MadeFile> File;   // Ready: the file, not yet put out (none for a PNG without pixels)
    bool WithoutPixels = false;       // Ready: the frame is 0 pixels wide or high
    uint32_t Width = 0, Height = 0;
    Fault Why;                        // Skipped, BlockSkipped and WriteFailed
    std::exception_ptr Error;         // Failed: anything else thrown, raised again in order
};

// Reads a frame into a Spr, and decodes it into `image` when `decode`.
// Reads are positioned, so several readers may work at once.
bool ReadAndDecode(const TArchive& archive, const FrameJob& job, bool decode, Spr& sprite, FrameImage& image) {
    if (!sprite.LoadAt(archive.File(), job.Where.Position, job.Where.Size)) return false;
    return !decode || sprite.DecodeInto(image);
}

// An image whose colour table is the run's palette.
std::unique_ptr<FrameImage> ImageFor(const ExportPlan& plan) {
    auto image = NewFrameImage();
    image->SetColours(plan.Request().Format.Palette);
    return image;
}

// Reads a frame and writes its file ahead, ready to be put in place.
void PrepareFrame(const ExportPlan& plan, const Encoder& encoder, FileSink& files, FrameWork& work,
                  FrameImage& image) {
    work.Name = FrameFileName(plan.Request().Folder, work.Job, encoder);
    Spr sprite;
    try {
        if (!ReadAndDecode(plan.Archive(), work.Job, encoder.Decodes, sprite, image)) {
            work.What = FrameWork::Kind::Skipped;
            work.Why = WithFrame(sprite.LastError(), work.Job);
            return;
        }
        if (encoder.Decodes) {
            work.Width = image.Width();
            work.Height = image.Height();
            work.WithoutPixels = work.Width == 0 || work.Height == 0;
            if (work.WithoutPixels && !encoder.WritesEmptyFrames) return;
        }
        work.File = encoder.WriteFrame(files, work.Name, ReadFrame{work.Job, sprite, image}, plan.Request().Format);
    } catch (const EFileError& e) {
        work.What = FrameWork::Kind::WriteFailed;
        work.Why = e.Why();
    } catch (const std::bad_alloc&) {
        // Said of this frame, in order, as any frame that cannot be decoded.
        work.What = FrameWork::Kind::Skipped;
        work.Why = WithFrame(Fault{}, work.Job);
        work.Why.Kind = FaultKind::NoMemory;
        work.Why.Width = sprite.HasRecord() ? sprite.Width() : 0;
        work.Why.Height = sprite.HasRecord() ? sprite.Height() : 0;
    } catch (...) {
        work.What = FrameWork::Kind::Failed;
        work.Error = std::current_exception();
    }
}

// Puts the frames' files in place in frame order, counts and reports them,
// and says when the run has to stop.
class FrameFiles {
public:
    FrameFiles(Reporter& reporter, size_t total) : reporter_(reporter), total_(total) {}

    // False when the run stops here.
    bool Put(FrameWork& work) {
        switch (work.What) {
        case FrameWork::Kind::Ready:
            try {
                if (work.File) {
                    work.File->Commit();
                    ++summary_.Written;
                    summary_.Bytes += work.File->Size();
                }
                if (work.WithoutPixels)
                    reporter_.FrameWithoutPixels(work.Job, work.Name, work.Width, work.Height, bool(work.File));
            } catch (const EFileError& e) {
                Fail(e.Why());
            }
            break;
        case FrameWork::Kind::Skipped:
            ++summary_.Skipped;
            reporter_.FrameSkipped(work.Job, work.Name, work.Why);
            break;
        case FrameWork::Kind::BlockSkipped: SkipBlock(work.Job.Entry, work.Why); return true;
        case FrameWork::Kind::WriteFailed: Fail(work.Why); break;
        case FrameWork::Kind::Failed: std::rethrow_exception(work.Error);
        }
        work.File.reset();
        if (summary_.WriteFailed) return false;
        reporter_.Progress(++done_, total_);
        return true;
    }
    // Asks the reporter whether the frame may start; false stops the run.
    bool Starting(const FrameJob& job, size_t index, size_t count) {
        if (reporter_.FrameStarting(job, index, count)) return true;
        summary_.Stopped = true;
        return false;
    }
    void Fail(const Fault& why) {
        summary_.WriteFailed = true;
        reporter_.WriteFailed(why);
    }
    void Skip(size_t frames) { summary_.Skipped += frames; }
    void SkipBlock(uint32_t entry, const Fault& why) {
        ++summary_.BlocksSkipped;
        reporter_.BlockSkipped(entry, why);
    }
    void Advance(size_t frames) {
        done_ += frames;
        reporter_.Progress(done_, total_);
    }
    ExportSummary& Summary() { return summary_; }

private:
    Reporter& reporter_;
    size_t total_;
    size_t done_ = 0;
    ExportSummary summary_;
};

size_t TotalOf(const ExportPlan& plan, const Reporter& reporter) {
    return reporter.WantsTotal() ? plan.FrameCount() : 0;
}

std::string NoVisibleFramesReason(const ExportPlan& plan, size_t index) {
    const ExportRequest& request = plan.Request();
    std::string why = request.Choice.Frames ? "it has no visible frames among those chosen" : "it has no visible frames";
    if (request.ShowTiny || request.Frames) return why;
    std::vector<TFrameEntry> table;
    if (!plan.Archive().ReadFrameTable(plan.Block(index), table)) return why;
    size_t tiny = 0;
    for (uint32_t f = 0; f < table.size(); ++f) tiny += request.Choice.TakesFrame(f) ? 1 : 0;
    for (uint32_t f : VisibleFrames(table, false)) tiny -= request.Choice.TakesFrame(f) ? 1 : 0;
    if (tiny) {
        why += " (" + std::to_string(tiny) + " tiny";
        if (!request.ShowTinyHint.empty()) why += ", see " + request.ShowTinyHint;
        why += ")";
    }
    return why;
}

// One job: block after block, frame after frame, on the calling thread.
class SerialRun {
public:
    SerialRun(const ExportPlan& plan, const Encoder& encoder, Reporter& reporter, FileSink& sink)
        : plan_(plan), encoder_(encoder), reporter_(reporter), sink_(sink), files_(reporter, TotalOf(plan, reporter)) {}

    ExportSummary Run() {
        const size_t blocks = plan_.BlockCount();
        for (size_t i = 0; i < blocks; ++i) {
            if (!reporter_.BlockStarting(i, blocks)) {
                files_.Summary().Stopped = true;
                break;
            }
            std::vector<FrameJob> frames;
            const Fault unreadable = plan_.Frames(i, frames);
            reporter_.BlockListed(frames.size());
            if (unreadable) {
                files_.SkipBlock(plan_.Archive().BlockEntry(plan_.Block(i)), unreadable);
                continue;
            }
            const bool goOn = encoder_.WriteBlock ? Block(i, frames) : Frames(frames);
            if (!goOn) break;
        }
        return files_.Summary();
    }

private:
    // Per-frame formats: one image serves the whole run; each frame only
    // resizes and refills it.
    bool Frames(const std::vector<FrameJob>& frames) {
        for (size_t j = 0; j < frames.size(); ++j) {
            if (!files_.Starting(frames[j], j, frames.size())) return false;
            FrameWork work;
            work.Job = frames[j];
            PrepareFrame(plan_, encoder_, sink_, work, *image_);
            if (!files_.Put(work)) return false;
        }
        return true;
    }

    // Block formats: the block's frames are read and decoded, then its
    // encoder makes its files.
    bool Block(size_t index, const std::vector<FrameJob>& frames) {
        const uint32_t entry = plan_.Archive().BlockEntry(plan_.Block(index));
        const std::string file = SheetFileName(plan_.Request().Folder, entry, encoder_.Extension);
        if (frames.empty()) {
            reporter_.BlockWithoutFiles(entry, file, NoVisibleFramesReason(plan_, index));
            return true;
        }
        std::vector<Spr> sprites(frames.size());
        std::vector<std::unique_ptr<FrameImage>> images;
        std::vector<ReadFrame> read;
        uint64_t pixels = 0;
        for (size_t j = 0; j < frames.size(); ++j) {
            if (!files_.Starting(frames[j], j, frames.size())) return false;
            auto image = ImageFor(plan_);
            if (!ReadAndDecode(plan_.Archive(), frames[j], encoder_.Decodes, sprites[j], *image)) {
                files_.Skip(1);
                reporter_.FrameSkipped(frames[j], file, WithFrame(sprites[j].LastError(), frames[j]));
                files_.Advance(1);
                continue;
            }
            pixels += uint64_t(image->Width()) * image->Height();
            if (encoder_.MaxBlockPixels && pixels > encoder_.MaxBlockPixels) {
                files_.Skip(read.size() + frames.size() - j);
                files_.Advance(frames.size() - j);
                reporter_.BlockWithoutFiles(entry, file,
                                            std::string("its frames would make ") + encoder_.BlockFileNoun +
                                                " of more than " +
                                                std::to_string(encoder_.MaxBlockPixels) + " pixels");
                return true;
            }
            images.push_back(std::move(image));
            read.push_back(ReadFrame{frames[j], sprites[j], *images.back()});
            files_.Advance(1);
        }
        const BlockFiles made = encoder_.WriteBlock(plan_.Request().Folder, entry, read, plan_.Request().Format);
        if (made.Files.empty()) {
            if (made.FramesSkipped) files_.Skip(read.size());
            reporter_.BlockWithoutFiles(entry, file, made.NoFilesBecause);
            return true;
        }
        try {
            for (size_t i = 1; i < made.Files.size(); ++i) sink_.Withdraw(made.Files[i].Path);
        } catch (const EFileError& e) {
            files_.Fail(e.Why());
            return false;
        }
        for (const BlockFile& f : made.Files) {
            try {
                const std::span<const uint8_t> pieces[] = {f.Bytes};
                sink_.Make(f.Path, pieces)->Commit();
                ++files_.Summary().Written;
                files_.Summary().Bytes += f.Bytes.size();
            } catch (const EFileError& e) {
                files_.Fail(e.Why());
                return false;
            }
        }
        return true;
    }

    const ExportPlan& plan_;
    const Encoder& encoder_;
    Reporter& reporter_;
    FileSink& sink_;
    FrameFiles files_;
    std::unique_ptr<FrameImage> image_ = ImageFor(plan_);
};

// The frames of a plan handed out one at a time, block after block, each
// block listed when the walk reaches it.
class FrameCursor {
public:
    explicit FrameCursor(const ExportPlan& plan) : plan_(plan) {}
    // A block whose table cannot be read is handed out as one work of
    // kind BlockSkipped, so that it is reported in its place.
    bool Next(FrameWork& work) {
        while (next_ >= frames_.size()) {
            if (block_ >= plan_.BlockCount()) return false;
            const size_t index = block_++;
            next_ = 0;
            if (const Fault why = plan_.Frames(index, frames_)) {
                work.What = FrameWork::Kind::BlockSkipped;
                work.Job.Block = plan_.Block(index);
                work.Job.Entry = plan_.Archive().BlockEntry(work.Job.Block);
                work.Why = why;
                return true;
            }
        }
        work.Job = frames_[next_];
        work.Index = next_++;
        work.Count = frames_.size();
        return true;
    }

private:
    const ExportPlan& plan_;
    size_t block_ = 0;
    std::vector<FrameJob> frames_;
    size_t next_ = 0;
};

// The bytes a frame holds while it is read, decoded and encoded: the record
// twice (as stored and as span data), its line table and, for the formats
// that need pixels, the image.  The size comes from the record's header,
// read on its own, so that the frame is weighed before anything is reserved
// for it.  A header that cannot be read weighs only the record: the frame
// then fails to load.
uint64_t FrameNeed(const TArchive& archive, const FrameJob& job, bool decodes) {
    const uint64_t record = 2 * uint64_t(job.Where.Size);
    uint8_t header[kFrameHeaderSize];
    if (job.Where.Size < sizeof header ||
        archive.File().ReadAt(header, sizeof header, job.Where.Position) != int64_t(sizeof header))
        return record;
    const RecordHeader words = ReadRecordHeader(header);
    const uint64_t width = words.Width(), height = words.Height();
    const uint64_t lineTable = 4 * (std::min(height, kMaxFramePixels) + 1);
    if (!decodes || width * height > kMaxFramePixels) return record + lineTable;
    return record + lineTable + ((width + 3) & ~uint64_t(3)) * height;
}

// The bytes readers may hold at once for the frames they work on, so that
// memory follows the largest frames rather than the number of jobs.  A
// frame that needs more than the whole budget goes alone, so the run never
// stalls.  Bytes are given back as soon as a frame's file is written (its
// image is then released), never while waiting for the writer, so whoever
// holds bytes always gets on without anyone else.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t bytes) : bytes_(bytes) {}
    void Take(uint64_t bytes) {
        std::unique_lock lock(mutex_);
        given_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= bytes_; });
        held_ += bytes;
    }
    void Give(uint64_t bytes) {
        {
            std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        given_.notify_all();
    }

private:
    const uint64_t bytes_;
    uint64_t held_ = 0;
    std::mutex mutex_;
    std::condition_variable given_;
};

// Readers take frames in order from the cursor and leave them in a ring of
// slots, each slot with its own image: decoded, and written to a file
// without a name.  The calling thread puts the slots' files in place in
// frame order and frees the slots again.  Readers run at most the ring's
// length ahead, which bounds the files open at once whatever the size of
// the archive, and share a byte budget for the frames they decode, which
// bounds the memory whatever the number of readers.
class ParallelRun {
public:
    ParallelRun(const ExportPlan& plan, const Encoder& encoder, Reporter& reporter, FileSink& sink, unsigned readers)
        : plan_(plan), encoder_(encoder), sink_(sink), cursor_(plan), files_(reporter, TotalOf(plan, reporter)),
          ring_(std::min(kSlotsPerReader * readers, kMaxFramesAhead)), readerCount_(readers) {
        for (Slot& slot : ring_) slot.Image = ImageFor(plan_);
    }

    ~ParallelRun() { StopReaders(); }

    // False when not even one reader could be started.
    bool Start() {
        try {
            for (unsigned r = 0; r < readerCount_; ++r) threads_.emplace_back([this] { ReadFrames(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) return false;  // the caller runs with one job
        }
        return true;
    }

    ExportSummary Run() {
        while (Slot* slot = NextReadySlot()) {
            const FrameWork& work = slot->Work;
            const bool skipsBlock = work.What == FrameWork::Kind::BlockSkipped;
            const bool goOn = (skipsBlock || files_.Starting(work.Job, work.Index, work.Count)) && files_.Put(slot->Work);
            Free(*slot);
            if (!goOn) break;
        }
        StopReaders();
        // Frames written ahead of a stop are not put in place.
        for (Slot& slot : ring_) slot.Work.File.reset();
        return files_.Summary();
    }

private:
    // Readers fill the ring and sleep until half of it is free again, so
    // that a reader is woken once per half ring rather than once per frame.
    // Each slot holds a decoded frame, so there are not too many of them
    // (kMaxFramesAhead).
    static constexpr size_t kSlotsPerReader = 16;

    struct Slot {
        FrameWork Work;
        std::unique_ptr<FrameImage> Image;
        bool Ready = false;
    };

    void ReadFrames() {
        try {
            ReadUntilDone();
        } catch (...) {
            // Nothing a frame throws gets here (PrepareFrame keeps it with the
            // frame); this is the plan failing.  The calling thread raises it.
            std::lock_guard lock(mutex_);
            if (!readerError_) readerError_ = std::current_exception();
            exhausted_ = true;
        }
        haveFrame_.notify_all();
        haveRoom_.notify_all();
    }

    void ReadUntilDone() {
        for (;;) {
            Slot* slot;
            {
                std::unique_lock lock(mutex_);
                if (FreeSlots() == 0)
                    haveRoom_.wait(lock, [&] { return stop_ || exhausted_ || FreeSlots() >= ring_.size() / 2; });
                if (stop_ || exhausted_) return;
                slot = &ring_[handedOut_ % ring_.size()];
                slot->Work = FrameWork{};
                if (!cursor_.Next(slot->Work)) {
                    exhausted_ = true;
                    haveFrame_.notify_all();
                    return;
                }
                ++handedOut_;
            }
            if (slot->Work.What == FrameWork::Kind::Ready) Prepare(*slot);
            bool wake;
            {
                std::lock_guard lock(mutex_);
                slot->Ready = true;
                wake = BatchReady();
            }
            if (wake) haveFrame_.notify_all();
        }
    }

    void Prepare(Slot& slot) {
        const uint64_t need = FrameNeed(plan_.Archive(), slot.Work.Job, encoder_.Decodes);
        budget_.Take(need);
        PrepareFrame(plan_, encoder_, sink_, slot.Work, *slot.Image);
        // The file holds the frame now; a large image is not kept for
        // the slot's next frame, or every slot would come to hold the
        // largest frame of the archive.
        if (uint64_t(slot.Image->Stride()) * slot.Image->Height() > kMaxKeptImageBytes) slot.Image = ImageFor(plan_);
        budget_.Give(need);
    }

    // The next frame's slot once it is read; null after the last frame.
    // When the writer has caught up with the readers it waits for a batch
    // of frames rather than one: waking a thread for every frame cost more
    // than putting the file in place.
    Slot* NextReadySlot() {
        std::unique_lock lock(mutex_);
        Slot& slot = ring_[freed_ % ring_.size()];
        if (!slot.Ready) haveFrame_.wait(lock, [&] { return BatchReady() || readerError_; });
        if (readerError_) std::rethrow_exception(readerError_);
        return slot.Ready ? &slot : nullptr;
    }

    // True when the frames the writer takes next are ready in a batch, or
    // the cursor is exhausted and every frame handed out is ready.
    bool BatchReady() const {
        const size_t batch = std::max<size_t>(1, ring_.size() / 4);
        size_t ready = 0;
        while (ready < batch && freed_ + ready < handedOut_ && ring_[(freed_ + ready) % ring_.size()].Ready) ++ready;
        return ready == batch || (exhausted_ && freed_ + ready == handedOut_);
    }

    void Free(Slot& slot) {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            slot.Ready = false;
            ++freed_;
            wake = FreeSlots() >= ring_.size() / 2;
        }
        if (wake) haveRoom_.notify_all();
    }

    size_t FreeSlots() const { return freed_ + ring_.size() - handedOut_; }

    void StopReaders() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        haveRoom_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

    const ExportPlan& plan_;
    const Encoder& encoder_;
    FileSink& sink_;
    FrameCursor cursor_;  // guarded by mutex_
    FrameFiles files_;

    std::mutex mutex_;
    std::condition_variable haveRoom_, haveFrame_;
    std::vector<Slot> ring_;  // frame i goes to slot i % size
    size_t handedOut_ = 0;    // frames given to readers
    size_t freed_ = 0;        // frames put in place (or skipped) and their slots freed
    bool exhausted_ = false;
    bool stop_ = false;
    std::exception_ptr readerError_;
    MemoryBudget budget_{kMaxDecodedBytesAhead};
    unsigned readerCount_;
    std::vector<std::thread> threads_;
};

}  // namespace

ExportSummary RunExport(const ExportPlan& plan, Reporter& reporter, unsigned jobs, FileSink& files) {
    const Encoder& encoder = EncoderFor(plan.Request().Format.Format);
    // With N jobs, N - 1 readers decode while the calling thread writes.
    if (jobs > 1 && !encoder.WriteBlock) {
        ParallelRun run(plan, encoder, reporter, files, std::min(jobs, kMaxJobs) - 1);
        if (run.Start()) return run.Run();
    }
    return SerialRun(plan, encoder, reporter, files).Run();
}

}  // namespace tessaron::exports
