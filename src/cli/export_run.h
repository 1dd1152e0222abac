// The work of tessaron-export, apart from its command line: opening an
// archive with a message for each way it can be unusable, choosing the
// frames to take, listing them and exporting them the way the viewer's
// "Export All" and "Export Block" do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive.h"
#include "archive_json.h"
#include "frame.h"
#include "selection.h"

namespace tessaron::cli {

// What a run tells its user while it works.
class Reporter {
public:
    virtual ~Reporter() = default;
    // After each frame, written or skipped: `done` of `total` frames.
    virtual void Progress(size_t done, size_t total) = 0;
    // One line about something that went wrong, without the program's name.
    virtual void Problem(const std::string& message) = 0;
    // The line that sums up a run that went well; not shown when quiet.
    virtual void Summary(const std::string&) {}
};

// Opens and indexes the archive.  Returns an empty string on success, or a
// one-line message saying why the archive cannot be used: it cannot be
// opened or read, it is not an FLX archive, or its entry table or one of its
// blocks is cut short.
std::string OpenForExport(const std::string& path, TArchive& archive);

// One frame to list or export.
struct FrameJob {
    uint32_t Block = 0;  // position among the blocks
    uint32_t Frame = 0;  // position in the block's frame table
    uint32_t Entry = 0;  // the block's entry number in the archive
};

// The visible frames (see IsVisibleFrame) that `selection` takes, in block
// order and frame order.
std::vector<FrameJob> PlanFrames(const TArchive& archive, bool showTiny, const Selection& selection = {});

// Reads and decodes a frame to tell what it holds, or why it cannot be had.
FrameReading ReadFrame(const TArchive& archive, uint32_t block, uint32_t frame);

// One line per frame: its name as its file spells it and its stored size,
// tab-separated, and for a frame that cannot be read or decoded a third
// column saying why.  Returns the number of such frames.
size_t ListFrames(const TArchive& archive, const std::vector<FrameJob>& jobs, std::ostream& out);

// How problems name a frame: "frame 01A-005 (01a_005.bmp)".
std::string FrameLabel(const FrameJob& job, const std::string& fileName);
// Why the frame's record could not be loaded.
std::string DescribeLoadFailure(const TArchive& archive, const FrameJob& job);
std::string DescribeLoadFailure(const TArchive& archive, const FrameLocation& where);
// Why a loaded record could not be decoded.
std::string DescribeDecodeFailure(const Spr& sprite);

struct ExportSummary {
    size_t Written = 0;
    uint64_t Bytes = 0;         // the size of the files written
    size_t Skipped = 0;         // frames that could not be read whole or decoded
    bool WriteFailed = false;   // a file could not be created or written; the run stopped there
    bool Complete() const { return Skipped == 0 && !WriteFailed; }
};

// How messages write a number in hexadecimal: "0x1A".
std::string HexNumber(uint64_t value);

// The size of a file just written, for the run's summary (0 if it is gone).
uint64_t WrittenSize(const std::string& path);

// The frames an export takes, handed out one at a time in frame order.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // How many frames Next hands out, for the progress.
    virtual size_t Count() const = 0;
    // The next frame and where its record lies; false after the last.
    virtual bool Next(FrameJob& job, FrameLocation& where) = 0;
};

// The most threads a run uses.
constexpr unsigned kMaxJobs = 64;
// `requested` threads, or one per processor core for 0.
unsigned ResolveJobCount(unsigned requested);

// Writes each frame into `folder` (which ends in '/') under its export name:
// a BMP of the decoded frame, or with `raw` the record exactly as stored.
// Frames that cannot be read whole or decoded are reported and skipped; a
// file that cannot be written is reported and ends the run, as it does in
// the viewer.  With `jobCount` above 1, jobCount - 1 threads read, decode
// and write frames ahead into files without a name while the calling
// thread puts the files in place; the files are the same, and problems and
// progress still reach the reporter in frame order from the calling thread.
ExportSummary ExportFrames(TArchive& archive, const std::vector<FrameJob>& jobs,
                           const std::string& folder, bool raw, Reporter& reporter,
                           unsigned jobCount = 1);
// The same for the frames a source hands out.
ExportSummary ExportFrames(const TArchive& archive, FrameSource& frames, const std::string& folder,
                           bool raw, Reporter& reporter, unsigned jobCount = 1);
// The frames PlanFrames would choose, handed out block after block, each
// block's frame table read only when the walk reaches it, so that an
// export's memory does not grow with the archive (open it with
// FKeepFrameTables cleared).
std::unique_ptr<FrameSource> StreamFrames(const TArchive& archive, bool showTiny, const Selection& selection);

}  // namespace tessaron::cli
