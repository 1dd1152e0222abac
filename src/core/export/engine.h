// The export engine: walks a plan, reads and decodes each frame, has the
// format's encoder make its file and puts the files in place in frame
// order, telling a reporter what happens, which can also ask to stop.
//
// A file that cannot be created or written ends the run there (files
// already put in place stay; nothing of the failed file is left).  Frames
// that cannot be read whole or decoded are reported and skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/export/encoders.h"
#include "core/export/file_sink.h"
#include "core/export/plan.h"
#include "core/wording/fault.h"
#include "core/limits.h"

namespace tessaron::exports {

struct ExportSummary {
    size_t Written = 0;
    uint64_t Bytes = 0;        // the length of the files written
    size_t Skipped = 0;        // frames that could not be read whole or decoded
    size_t BlocksSkipped = 0;  // blocks whose frame table could not be read again
    bool WriteFailed = false;  // a file could not be created or written; the run stopped there
    bool Stopped = false;      // the reporter asked to stop
    bool Complete() const { return Skipped == 0 && BlocksSkipped == 0 && !WriteFailed && !Stopped; }
};

// What a run tells its front end, always on the thread that called
// RunExport and in frame order.
class Reporter {
public:
    virtual ~Reporter() = default;
    // Before the index-th of `count` blocks is listed; false stops the run.
    // Called only in runs of one job.
    virtual bool BlockStarting(size_t /*index*/, size_t /*count*/) { return true; }
    // The block's frames are listed: `frames` of them.  One job only.
    virtual void BlockListed(size_t /*frames*/) {}
    // Before the frame, the index-th of `count` in its block, is read (with
    // one job) or put in place (with more); false stops the run before it.
    virtual bool FrameStarting(const FrameJob& /*job*/, size_t /*index*/, size_t /*count*/) { return true; }
    // After each frame, written or not: `done` of `total` (0 unless
    // WantsTotal).
    virtual void Progress(size_t /*done*/, size_t /*total*/) {}
    virtual bool WantsTotal() const { return false; }

    // The frame could not be read whole or decoded; `file` is the file it
    // would have gone to.  It is skipped.
    virtual void FrameSkipped(const FrameJob& job, const std::string& file, const Fault& why) = 0;
    // The frame table of the block of `entry` could not be read again (the
    // archive was cut short or the system failed since it was indexed):
    // none of its frames is exported, and the run is not complete.
    virtual void BlockSkipped(uint32_t /*entry*/, const Fault& /*why*/) {}
    // The frame has no pixels (width or height 0): `written` tells whether
    // its (empty) file was written all the same.
    virtual void FrameWithoutPixels(const FrameJob& job, const std::string& file, uint32_t width,
                                    uint32_t height, bool written) = 0;
    // A block format made no file for the block of `entry`.
    virtual void BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) = 0;
    // A file could not be created or written; the run ends after this.
    // May throw, to end the run with the error instead.
    virtual void WriteFailed(const Fault& why) = 0;
};

// `requested` threads, or for 0 what pays for `encoder`: a reader per
// processor core beside the thread that puts files in place where the
// encoding is the work, one thread where creating the files is.
unsigned ResolveJobCount(unsigned requested, const Encoder& encoder);

// Runs the plan, its files going to `files`.  With `jobs` above 1
// (per-frame formats only), jobs - 1 threads read, decode and make files
// ahead, while the calling thread puts them out in frame order; the files,
// the reports and the frame at which a failure stops the run are the same
// whatever the number of jobs.
ExportSummary RunExport(const ExportPlan& plan, Reporter& reporter, unsigned jobs = 1,
                        FileSink& files = DiskFiles());

}  // namespace tessaron::exports
