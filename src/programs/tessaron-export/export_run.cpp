/*
 * Opens an archive and turns a failure into a one-line fault message, turns each frame's
 * examination into a FrameReading, and writes the tab-separated frame listing. ListFrames walks
 * the plan block by block. It reuses one examiner, one job vector and one line buffer for every
 * frame, and counts both the frames listed and those whose reading carried an error.
 */
#include "programs/tessaron-export/export_run.h"

#include "core/shell/program_shell.h"
#include "core/wording/export_texts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron::cli {

// Refuses to start any frame once a stop has been requested; the job, index and count are not
// looked at.
bool Reporter::FrameStarting(const FrameJob&, size_t, size_t) { return !program::StopRequested(); }

std::string OpenForExport(const std::string& path, TArchive& archive, TArchive::FrameTables tables) {
    return archive.OpenArchive(path, tables) ? std::string() : DescribeFault(archive.LastError());
}

FrameReading ReadFrame(exports::FrameExaminer& examiner, const FrameJob& job) {
    const exports::FrameContents contents = examiner.Examine(job);
    FrameReading reading;
    // On a fault only Error is set, and width, height and compression keep their defaults, so
    // callers must test Error before trusting the sizes.
    if (contents.Why) {
        reading.Error = DescribeFault(contents.Why);
        return reading;
    }
    reading.Width = contents.Width;
    reading.Height = contents.Height;
    reading.Compression = contents.Compression;
    return reading;
}

ListedFrames ListFrames(const exports::ExportPlan& plan, std::ostream& out) {
    ListedFrames listed;
    exports::FrameExaminer examiner(plan.Archive());
    std::string line;
    std::vector<FrameJob> jobs;
    for (size_t i = 0; i < plan.BlockCount(); ++i) {
        // The same `jobs` vector is handed back for each block index i, so it holds only that
        // block's frames during the inner loop.
        plan.Frames(i, jobs);
        for (const FrameJob& job : jobs) {
            line = ExportFileName("", job.Entry, job.Frame, "");
            line += '\t';
            line += FrameRowSize(job.Where.Size);
            // A readable frame gets no third column, so each line has two or three tab-separated
            // fields, and every frame counts as listed either way.
            if (const FrameReading reading = ReadFrame(examiner, job); !reading.Error.empty()) {
                line += '\t';
                line += reading.Error;
                ++listed.Unreadable;
            }
            line += '\n';
            out << line;
            ++listed.Listed;
        }
    }
    return listed;
}

}  // namespace tessaron::cli
