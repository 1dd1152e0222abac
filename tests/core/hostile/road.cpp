/*
 * Walks an archive the way the viewer and the batch exports do and counts what becomes of each
 * frame, inside a forked child so that a crash, a hang or an oversized reservation ends only the
 * child. WalkInChild starts the child, which sets its limits, runs Walk and writes back one line:
 * either "ok" with the five counts and its peak resident size, or "exception" with a message. The
 * parent turns a signal, a nonzero exit or an unparsable line into a Failure, and sets Finished
 * only for a well-formed "ok" line.
 */
#include "road.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/picture/image.h"
#include "support/child_process.h"
#include "support/limited_child.h"

namespace tessaron::testing {

namespace {

// An image with no pixels gives an empty BMP; otherwise the size is the pixel offset plus one
// stride per row, so a stride of 8 and a height of 5 give kBmpPixelOffset + 40.
size_t ExpectedBmpSize(const FrameImage& image) {
    if (image.Width() == 0 || image.Height() == 0) return 0;
    return kBmpPixelOffset + size_t(image.Stride()) * image.Height();
}

// Each frame adds to exactly one of Skipped, Refused or Decoded, so Frames is their sum. A BMP of
// the wrong size, or DecodeInto refusing a frame that Decode took, throws, and the child reports
// that as an exception.
RoadOutcome Walk(const std::string& path) {
    RoadOutcome out;
    TArchive archive;
    out.Indexed = archive.OpenArchive(path);
    if (!out.Indexed) return out;

    // The batch exports' one image, refilled from each frame's pixels, and one
    // that frames are decoded into straight from their spans.
    const auto reused = NewFrameImage();
    const auto direct = NewFrameImage();
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        for (uint32_t f = 0; f < archive.FrameCount(b); ++f) {
            ++out.Frames;
            Spr sprite;
            if (!archive.LoadFrame(b, f, sprite)) {
                ++out.Skipped;
                continue;
            }
            if (!sprite.Decode()) {
                ++out.Refused;
                continue;
            }
            {
                // The built image lives only in this scope, so it is freed before the reused and
                // direct images are filled.
                const auto image = BuildFrameImage(sprite);
                if (image->EncodeBmp().size() != ExpectedBmpSize(*image))
                    throw std::runtime_error("BMP of the wrong size");
            }
            FillFrameImage(*reused, sprite);
            if (!sprite.DecodeInto(*direct)) throw std::runtime_error("DecodeInto refused a frame Decode took");
            ++out.Decoded;
        }
    }
    archive.CloseArchive();
    return out;
}

uint64_t PeakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kibibytes, hence the factor of 1024.
    return uint64_t(usage.ru_maxrss) * 1024;
}

// _exit skips destructors and exit handlers, so the child's only output is this line; a failed or
// empty write becomes exit status 1.
[[noreturn]] void Child(int out, const std::string& path, const RoadLimits& limits) {
    char line[512];
    int length = 0;
    if (!UnderAddressSanitizer()) {
        const rlimit as{limits.AddressSpace, limits.AddressSpace};
        ::setrlimit(RLIMIT_AS, &as);
    }
    ::alarm(limits.Seconds);
    try {
        const RoadOutcome o = Walk(path);
        length = std::snprintf(line, sizeof line, "ok %d %llu %llu %llu %llu %llu\n", int(o.Indexed),
                               (unsigned long long)o.Frames, (unsigned long long)o.Skipped,
                               (unsigned long long)o.Refused, (unsigned long long)o.Decoded,
                               (unsigned long long)PeakResidentBytes());
    } catch (const std::exception& e) {
        length = std::snprintf(line, sizeof line, "exception %s\n", e.what());
    } catch (...) {
        length = std::snprintf(line, sizeof line, "exception of unknown type\n");
    }
    const bool written = length > 0 && ::write(out, line, size_t(length)) == length;
    ::_exit(written ? 0 : 1);
}

}  // namespace

bool UnderAddressSanitizer() { return !AddressSpaceCanBeLimited(); }

RoadRun WalkInChild(const std::string& path, const RoadLimits& limits) {
    RoadRun run;
    run.AddressSpaceLimited = !UnderAddressSanitizer();
    const ForkedChild child = RunInChild([&](int out) { Child(out, path, limits); });
    if (!child.Started) {
        run.Failure = "cannot start a child process";
        return run;
    }
    const std::string& report = child.Output;
    const int status = child.WaitStatus;

    // SIGALRM comes from the child's own alarm and means the time limit ran out; any other signal
    // is named as it is.
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        run.Failure = sig == SIGALRM ? "took longer than " + std::to_string(limits.Seconds) + " s"
                                     : std::string("killed by signal ") + ::strsignal(sig);
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.Failure = "exited with status " + std::to_string(WEXITSTATUS(status));
        return run;
    }
    int indexed = 0;
    unsigned long long frames = 0, skipped = 0, refused = 0, decoded = 0, peak = 0;
    // An "exception" line does not match this pattern, so its text becomes the Failure unchanged.
    if (std::sscanf(report.c_str(), "ok %d %llu %llu %llu %llu %llu", &indexed, &frames, &skipped,
                    &refused, &decoded, &peak) != 6) {
        run.Failure = report.empty() ? "no report" : report;
        return run;
    }
    run.Finished = true;
    run.Outcome = {indexed != 0, frames, skipped, refused, decoded};
    run.PeakMemory = peak;
    return run;
}

}  // namespace tessaron::testing
