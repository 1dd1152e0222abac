/*
 * Each reporter hook words its arguments in one line through the matching export text and hands it
 * to Problem; faults are worded by DescribeFault first, while a block's reason for having no files
 * arrives as text.
 */
#include "core/export/problem_lines.h"

#include "core/wording/export_texts.h"
#include "core/wording/fault.h"

namespace tessaron::exports {

void ProblemLineReporter::FrameSkipped(const FrameJob& job, const std::string& file, const Fault& why) {
    Problem(FrameSkippedLine(job.Entry, job.Frame, file, DescribeFault(why)));
}

void ProblemLineReporter::FrameWithoutPixels(const FrameJob& job, const std::string& file, uint32_t width,
                                             uint32_t height, bool written) {
    Problem(FrameWithoutPixelsLine(job.Entry, job.Frame, file, width, height, written));
}

void ProblemLineReporter::BlockSkipped(uint32_t entry, const Fault& why) {
    Problem(BlockSkippedLine(entry, DescribeFault(why)));
}

void ProblemLineReporter::BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) {
    Problem(BlockWithoutFilesLine(entry, file, why));
}

// A failed write names no frame or block, so the fault's description is the whole line.
void ProblemLineReporter::WriteFailed(const Fault& why) { Problem(DescribeFault(why)); }

}  // namespace tessaron::exports
