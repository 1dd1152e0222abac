/*
 * Plans, lists and starts frame exports from an opened archive. PlanFrames turns the blocks into
 * FrameJob values (block, frame, entry number) for the visible frames, optionally of one block
 * only; ListFrames prints such a plan. ExportFrames hands a plan to the export engine through
 * PlannedFrames, while ExportArchiveFrames uses StreamedFrames, which builds no plan and reads
 * each block's frame table only when its walk reaches that block. Both sources are single-pass
 * cursors: each Next call moves forward and none can start over.
 */
#include "export_run.h"

#include <algorithm>
#include <thread>

#include "fault.h"
#include "frame.h"
#include "image.h"
#include "naming.h"
#include "records.h"

namespace tessaron::cli {

// Drops any folder at the last '/', so "out/01a_005.bmp" is shown as "(01a_005.bmp)"; a name
// without a slash is kept whole.
std::string FrameLabel(const FrameJob& job, const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    return "frame " + FrameRowName(job.Entry, job.Frame) + " (" +
           (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) + ")";
}

std::string OpenForExport(const std::string& path, TArchive& archive) {
    NullViews views;
    // FLoaded keeps the open result on the archive for later checks; on failure the archive's last
    // error becomes the one-line message.
    archive.FLoaded = archive.OpenArchive(path, views);
    return archive.FLoaded ? std::string() : DescribeFault(archive.LastError());
}

// Linear search that returns the first block with this entry number, so a later block with the
// same entry is never found; nullopt when nothing matches.
std::optional<uint32_t> FindBlockByEntry(const TArchive& archive, uint32_t entry) {
    for (uint32_t b = 0; b < archive.FBlockCount; ++b)
        if (archive.FBlockIndex[b] == entry) return b;
    return std::nullopt;
}

std::vector<FrameJob> PlanFrames(const TArchive& archive, bool showTiny,
                                 std::optional<uint32_t> onlyBlock) {
    std::vector<FrameJob> jobs;
    for (uint32_t b = 0; b < archive.FBlockCount; ++b) {
        // An onlyBlock not below FBlockCount matches no block and gives an empty plan.
        if (onlyBlock && *onlyBlock != b) continue;
        const uint32_t count = archive.FrameCount(b);
        for (uint32_t f = 0; f < count; ++f)
            if (IsVisibleFrame(archive.Frame(b, f).Size, showTiny))
                jobs.push_back({b, f, archive.FBlockIndex[b]});
    }
    return jobs;
}

void ListFrames(const TArchive& archive, const std::vector<FrameJob>& jobs, std::ostream& out) {
    for (const FrameJob& job : jobs)
        out << FrameRowName(job.Entry, job.Frame) << '\t'
            << FrameRowSize(archive.Frame(job.Block, job.Frame).Size) << '\n';
}

unsigned ResolveJobCount(unsigned requested) {
    // hardware_concurrency may itself return 0, which the clamp raises to 1; for example, 0 on an
    // 8-thread machine gives 8, then at most kMaxJobs.
    if (requested == 0) requested = std::thread::hardware_concurrency();
    return std::clamp(requested, 1u, kMaxJobs);
}

namespace {

// The jobs of a plan, located in the archive's held frame tables.
class PlannedFrames : public FrameSource {
public:
    PlannedFrames(const TArchive& archive, const std::vector<FrameJob>& jobs) : archive_(archive), jobs_(jobs) {}
    size_t Count() const override { return jobs_.size(); }
    // Hands out the plan's jobs in order, one per call, locating each in the frame tables the
    // archive holds.
    bool Next(FrameJob& job, FrameLocation& where) override {
        if (next_ >= jobs_.size()) return false;
        job = jobs_[next_++];
        where = archive_.Locate(job.Block, job.Frame);
        return true;
    }

private:
    // Both references must outlive the source, since it copies neither the archive nor the plan.
    const TArchive& archive_;
    const std::vector<FrameJob>& jobs_;
    size_t next_ = 0;
};

// The visible frames of every block (or one), block after block, each
// block's frame table read when the walk reaches it.  A table that cannot be
// read any more (the file was cut short since it was indexed) gives no
// frames.
class StreamedFrames : public FrameSource {
public:
    StreamedFrames(const TArchive& archive, bool showTiny, std::optional<uint32_t> onlyBlock)
        : archive_(archive), showTiny_(showTiny), onlyBlock_(onlyBlock) {
        // With onlyBlock the walk covers just [b, b + 1); otherwise it covers every block.
        block_ = onlyBlock ? *onlyBlock : 0;
        end_ = onlyBlock ? *onlyBlock + 1 : archive.FBlockCount;
        // A first pass reads every table only to count the visible frames for Count, which gives
        // progress its total; a table that cannot be read adds nothing.
        for (uint32_t b = block_; b < end_; ++b) {
            if (!archive.ReadFrameTable(b, table_)) continue;
            for (const TFrameEntry& frame : table_) count_ += IsVisibleFrame(frame.Size, showTiny) ? 1 : 0;
        }
        table_.clear();
        // Reloads the first block's table so Next can begin; a failed read is cleared so that
        // block yields no frames.
        if (block_ < end_ && !archive.ReadFrameTable(block_, table_)) table_.clear();
    }
    size_t Count() const override { return count_; }
    bool Next(FrameJob& job, FrameLocation& where) override {
        while (block_ < end_) {
            while (frame_ < table_.size()) {
                // The post-increment makes the next call resume after the frame returned here.
                const uint32_t f = frame_++;
                const TFrameEntry& entry = table_[f];
                if (!IsVisibleFrame(entry.Size, showTiny_)) continue;
                job = FrameJob{block_, f, archive_.FBlockIndex[block_]};
                where = FrameLocation{uint64_t(archive_.FBlocks[block_].Offset) + entry.Offset, entry.Size};
                return true;
            }
            frame_ = 0;
            table_.clear();
            // Once a table is used up, the next block's table is loaded; an unreadable one stays
            // empty, so the outer loop passes straight on.
            if (++block_ < end_ && !archive_.ReadFrameTable(block_, table_)) table_.clear();
        }
        return false;
    }

private:
    const TArchive& archive_;
    bool showTiny_;
    std::optional<uint32_t> onlyBlock_;
    uint32_t block_ = 0, end_ = 0, frame_ = 0;
    std::vector<TFrameEntry> table_;
    size_t count_ = 0;
};

}  // namespace

ExportSummary ExportFrames(TArchive& archive, const std::vector<FrameJob>& jobs,
                           const std::string& folder, bool raw, Reporter& reporter,
                           unsigned jobCount) {
    // The plan is only referenced, so it stays with the caller for the whole run.
    PlannedFrames frames(archive, jobs);
    return ExportFrames(archive, frames, folder, raw, reporter, jobCount);
}

ExportSummary ExportArchiveFrames(const TArchive& archive, bool showTiny, std::optional<uint32_t> onlyBlock,
                                  const std::string& folder, bool raw, Reporter& reporter,
                                  unsigned jobCount) {
    StreamedFrames frames(archive, showTiny, onlyBlock);
    return ExportFrames(archive, frames, folder, raw, reporter, jobCount);
}

}  // namespace tessaron::cli
