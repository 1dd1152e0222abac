// What tessaron-export does around the export engine: opening an archive
// with a message for each way it can be unusable, listing frames, and
// telling the user about the run on stderr.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/encoders/archive_json.h"
#include "core/export/engine.h"
#include "core/export/frame_examiner.h"
#include "core/export/plan.h"
#include "core/export/problem_lines.h"
#include "core/export/selection.h"

namespace tessaron::cli {

using exports::ExportSummary;
using exports::FrameJob;
using exports::NumberList;
using exports::ResolveJobCount;
using exports::Selection;

// What a run tells its user while it works: one line per problem (without
// the program's name), the summary and, for a bar, the progress.
class Reporter : public exports::ProblemLineReporter {
public:
    // The line that sums up a run that went well; not shown when quiet.
    virtual void Summary(const std::string&) {}
    // A line worth knowing that is not a failure, shown as the summary is.
    void Notice(const std::string& line) { Summary(line); }
    // The frames are done with: what follows is the run's last word.
    virtual void RunOver() {}

    bool FrameStarting(const FrameJob& job, size_t index, size_t count) override;
};

// Opens and indexes the archive.  Returns an empty string on success, or a
// one-line message saying why the archive cannot be used.
std::string OpenForExport(const std::string& path, TArchive& archive,
                          TArchive::FrameTables tables = TArchive::FrameTables::Keep);

// What a frame holds, or why it cannot be read or decoded.
FrameReading ReadFrame(exports::FrameExaminer& examiner, const FrameJob& job);

// What a listing found: the frames listed, and of those the ones that
// cannot be read or decoded.
struct ListedFrames {
    size_t Listed = 0;
    size_t Unreadable = 0;
};

// One line per planned frame: its name as its file spells it and its stored
// size, tab-separated, and for a frame that cannot be read or decoded a
// third column saying why.
ListedFrames ListFrames(const exports::ExportPlan& plan, std::ostream& out);

}  // namespace tessaron::cli
