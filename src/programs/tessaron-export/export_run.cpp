#include "programs/tessaron-export/export_run.h"

#include <atomic>

#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron::cli {
namespace {

std::atomic<int> interruptedBy{0};

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void InterruptRun(int signal) { interruptedBy.store(signal, std::memory_order_relaxed); }
int RunInterruptedBy() { return interruptedBy.load(std::memory_order_relaxed); }

std::string FrameLabel(const FrameJob& job, const std::string& fileName) {
    return "frame " + FrameRowName(job.Entry, job.Frame) + " (" + BaseName(fileName) + ")";
}

bool Reporter::FrameStarting(const FrameJob&, size_t, size_t) { return RunInterruptedBy() == 0; }

void Reporter::FrameSkipped(const FrameJob& job, const std::string& file, const Fault& why) {
    Problem(FrameLabel(job, file) + " skipped: " + DescribeFault(why));
}

void Reporter::FrameWithoutPixels(const FrameJob& job, const std::string& file, uint32_t width, uint32_t height,
                                  bool written) {
    const std::string size = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    if (written)
        Problem(FrameLabel(job, file) + ": " + size + ": written as an empty file");
    else
        Problem(FrameLabel(job, file) + " not written: it is " + size + ", and a PNG cannot be empty");
}

void Reporter::BlockWithoutFiles(uint32_t entry, const std::string& file, const std::string& why) {
    const bool animation = file.size() > 4 && file.compare(file.size() - 4, 4, ".gif") == 0;
    Problem(std::string(animation ? "no animation" : "no sheet") + " for entry " + HexNumber(entry) + " (" +
            BaseName(file) + "): " + why);
}

void Reporter::WriteFailed(const Fault& why) { Problem(DescribeFault(why)); }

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
