// What tessaron-export does around the export engine: opening an archive
// with a message for each way it can be unusable, listing frames, and
// telling the user about the run on stderr.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "archive.h"
#include "engine.h"
#include "plan.h"

namespace tessaron::cli {

using exports::ExportSummary;
using exports::FrameJob;
using exports::kMaxJobs;
using exports::ResolveJobCount;

// What a run tells its user while it works: one line per problem (without
// the program's name) and, for a bar, the progress.
class Reporter : public exports::Reporter {
public:
    // One line about something that went wrong or is worth knowing.
    virtual void Problem(const std::string& message) = 0;

    bool WantsTotal() const override { return true; }
    bool FrameStarting(const FrameJob& job, size_t index, size_t count) override;
    void FrameSkipped(const FrameJob& job, const std::string& file, const Fault& why) override;
    void FrameWithoutPixels(const FrameJob& job, const std::string& file, uint32_t width, uint32_t height,
                            bool written) override;
    void BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) override;
    void WriteFailed(const Fault& why) override;
};

// Opens and indexes the archive.  Returns an empty string on success, or a
// one-line message saying why the archive cannot be used.
std::string OpenForExport(const std::string& path, TArchive& archive,
                          TArchive::FrameTables tables = TArchive::FrameTables::Keep);

// One line per planned frame: the frame list's name and raw size,
// tab-separated.
void ListFrames(const exports::ExportPlan& plan, std::ostream& out);

// How problems name a frame: "frame 01A-005 (01a_005.bmp)".
std::string FrameLabel(const FrameJob& job, const std::string& fileName);

// Set from a signal handler when the user interrupts the run (SIGINT,
// SIGTERM, SIGHUP): the run stops before its next frame.
void InterruptRun(int signal);
// The signal that interrupted the run, or 0.
int RunInterruptedBy();

}  // namespace tessaron::cli
