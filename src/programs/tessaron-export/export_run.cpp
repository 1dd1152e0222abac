#include "programs/tessaron-export/export_run.h"

#include "core/shell/program_shell.h"
#include "core/wording/export_texts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron::cli {

bool Reporter::FrameStarting(const FrameJob&, size_t, size_t) { return !program::StopRequested(); }

std::string OpenForExport(const std::string& path, TArchive& archive, TArchive::FrameTables tables) {
    return archive.OpenArchive(path, tables) ? std::string() : DescribeFault(archive.LastError());
}

FrameReading ReadFrame(const TArchive& archive, const FrameJob& job) {
    const exports::FrameContents contents = exports::ExamineFrame(archive, job);
    FrameReading reading;
    if (contents.Why) {
        reading.Error = DescribeFault(contents.Why);
        return reading;
    }
    reading.Width = contents.Width;
    reading.Height = contents.Height;
    reading.Compression = contents.Compression;
    return reading;
}

size_t ListFrames(const exports::ExportPlan& plan, std::ostream& out) {
    size_t unreadable = 0;
    for (size_t i = 0; i < plan.BlockCount(); ++i)
        for (const FrameJob& job : plan.Frames(i)) {
            out << ExportFileName("", job.Entry, job.Frame, "") << '\t' << FrameRowSize(job.Where.Size);
            if (const FrameReading reading = ReadFrame(plan.Archive(), job); !reading.Error.empty()) {
                out << '\t' << reading.Error;
                ++unreadable;
            }
            out << '\n';
        }
    return unreadable;
}

}  // namespace tessaron::cli
