// The command line of tessaron-export and the run it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/export/plan.h"
#include "core/export/selection.h"
#include "core/shell/program_shell.h"
#include "programs/tessaron-export/export_run.h"

namespace tessaron::cli {

using program::kExitDone;
using program::kExitFailed;

struct Options {
    std::string Archive;
    std::string OutDir;             // empty with --list
    bool ShowTiny = false;
    bool List = false;
    Selection Choice;               // --block and --frame
    unsigned Jobs = 0;              // --jobs: frames exported at once; 0 means one per core
    // --format, --sheet or --raw: BMP frames unless one of them is given.
    exports::ExportFormat Format = exports::ExportFormat::Bmp;
    unsigned DelayMs = 100;         // --delay: between the frames of a GIF
    bool Transparent = false;       // --transparent: index 0x44 transparent in PNGs
    bool Json = false;              // --json: the listing as JSON
    bool Quiet = false;             // -q: errors only, no progress or summary
    bool NoProgress = false;        // --no-progress: no progress bar, even on a terminal
    std::string PaletteFile;        // --palette: the colours of every file written
    std::string WritePalette;       // --write-palette: write the palette there instead of exporting
    std::string ChangedFrom;        // --changed-from: only the frames that differ from this base archive
};

// Lists or exports as `options` say.  Listing goes to `out`; problems and
// the summary line go to `reporter`.
int Run(const Options& options, std::ostream& out, Reporter& reporter);

// The whole program: parses the arguments (help goes to `out`, usage errors
// to `err`) and runs.  With `progressBar` a bar is drawn on `err`.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progressBar);

}  // namespace tessaron::cli
