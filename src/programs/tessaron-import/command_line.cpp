/*
 * Parses tessaron-import's command line into ImportOptions and a few local choices, loads an
 * optional palette file, runs the import and reports on it. A StreamListener passed to RunImport
 * echoes notices to stderr, keeps notices and frame outcomes only for a dry run, and throws
 * Interrupted from Progress on a stop request, which Main catches to leave OUT untouched. After
 * the run Main prints the dry-run listing or JSON to standard output, then writes either the error
 * line or the summary on stderr and returns the exit status.
 */
#include "programs/tessaron-import/command_line.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/import/import_run.h"
#include "core/wording/naming.h"
#include "core/picture/palette_file.h"
#include "core/shell/command_line_parser.h"
#include "core/shell/program_shell.h"

namespace tessaron::importer {
namespace {

// Relays the import's events: notices go to stderr unless quiet, frame outcomes are only stored,
// and Progress is where a stop request turns into an exception.
class StreamListener : public import::ImportListener {
public:
    // `keep`: the notices and each frame's fate are kept for a dry run's
    // listing; an import keeps nothing, whatever the number of files.
    StreamListener(std::ostream& err, bool quiet, bool keep) : err_(err), quiet_(quiet), keep_(keep) {}
    void Notice(const std::string& line) override {
        // Notices are kept even when quiet, so a dry run's JSON still carries the notices that
        // stderr suppressed.
        if (keep_) notices_.push_back(line);
        if (!quiet_) err_ << program::ProgramLine(kProgramName, line) << std::flush;
    }
    // Ctrl-C stops the run while it reads, before anything is written.
    void Progress(size_t, size_t) override {
        // The exception unwinds out of RunImport to the catch in Main, which reports OUT as
        // unchanged and exits with kExitFailed.
        if (program::StopRequested()) throw Interrupted();
    }
    void Frame(const import::FrameOutcome& outcome) override {
        if (keep_) frames_.push_back(outcome);
    }
    // An empty tag type thrown only by Progress; it carries no data.
    struct Interrupted {};

    const std::vector<std::string>& Notices() const { return notices_; }
    // In the order of the frames, whenever the run learnt their fate.
    std::vector<import::FrameOutcome> Frames() const {
        // Sorts a copy so the getter can stay const. The sort is stable, so outcomes for the same
        // entry and frame keep their arrival order, while (1,7) recorded after (2,5) still comes
        // out first.
        std::vector<import::FrameOutcome> frames = frames_;
        std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
            return std::pair(a.Entry, a.Frame) < std::pair(b.Entry, b.Frame);
        });
        return frames;
    }

private:
    std::ostream& err_;
    bool quiet_, keep_;
    std::vector<std::string> notices_;
    std::vector<import::FrameOutcome> frames_;
};

// Settings that Main acts on itself; AllowUnchanged and NoWait are copied into ImportOptions only
// after parsing, with NoWait inverted into WaitForOthers.
struct Choices {
    std::string PaletteFile;
    bool Quiet = false, AllowUnchanged = false, NoWait = false, Json = false;
};

// --dry-run: one line a frame, "FILE<tab>NAME<tab>CHANGE".
void PrintFrames(const StreamListener& listener, std::ostream& out) {
    // Frames() returns them sorted by entry and frame, so the listing's order does not depend on
    // the order in which the run learnt each fate.
    for (const import::FrameOutcome& frame : listener.Frames())
        out << frame.File << '\t' << FrameRowName(frame.Entry, frame.Frame) << '\t' << import::OutcomeName(frame.What)
            << '\n';
}

// --dry-run --json: the same facts as one document.
void PrintDryRunJson(const import::ImportOptions& options, const StreamListener& listener,
                     const import::ImportReport& report, const std::optional<import::ImportError>& error,
                     std::ostream& out) {
    // Starts as an explicit empty array, so a run with no frames prints [] rather than null.
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const import::FrameOutcome& frame : listener.Frames())
        frames.push_back({{"file", frame.File},
                          {"entry", frame.Entry},
                          {"frame", frame.Frame},
                          {"name", FrameRowName(frame.Entry, frame.Frame)},
                          {"change", import::OutcomeName(frame.What)}});
    // ordered_json keeps keys in insertion order, so the fields come out in the order given here;
    // wouldWrite is true exactly when RunImport returned no error.
    nlohmann::ordered_json json = {{"archive", options.Archive},
                                   {"folder", options.Folder},
                                   {"out", options.Out},
                                   {"wouldWrite", !error},
                                   {"frames", std::move(frames)}};
    const import::RebuildCounts& c = report.Counts;
    // The counts are printed even when the run ended in an error.
    json["counts"] = {{"replaced", c.Replaced},
                      {"added", c.Added},
                      {"blocksMade", c.BlocksMade},
                      {"unchanged", c.Unchanged},
                      {"movedPixels", report.MovedPixels}};
    json["notices"] = listener.Notices();
    // The error field is null for a run that would succeed; otherwise it holds the same line that
    // Main prints on stderr.
    json["error"] = error ? nlohmann::ordered_json(import::ErrorLine(*error, options.Archive)) : nullptr;
    // An indent of 2 with non-ASCII text left unescaped; invalid UTF-8 in file or folder names is
    // replaced instead of making dump throw.
    out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Every flag and option is bound to a field of `options` or `choices` by reference, so parsing
// writes straight into them, and both must still be alive when Parse runs.
program::CommandLine DescribeCommandLine(import::ImportOptions& options, Choices& choices) {
    program::CommandLine line(
        kProgramName, {"[OPTION]... ARCHIVE DIR OUT", "--dry-run [--json] [OPTION]... ARCHIVE DIR [OUT]"},
        "Puts edited frames back into an FLX sprite archive: every frame file in DIR named as the exports name "
        "them (01a_005.bmp, 01a_005.png, 01a_005.res) and every sprite sheet (01a.png with 01a.json) replaces "
        "its frame in a copy of ARCHIVE, which is written to OUT. A file for the frame after a block's last one "
        "adds a frame, one for an entry without a block makes the block. Frames equal to the stored ones, and "
        "everything else, keep their bytes.");
    line.Operand("ARCHIVE", "The FLX archive whose frames are replaced; read only");
    line.Operand("DIR", "The folder of frame files and sheets");
    line.Operand("OUT", "The new archive; replaced only by a complete one (it may be ARCHIVE; - for standard output)");
    line.Flag("--strict", 0, "Fail, writing nothing, when a pixel's colour is not in the sprite palette",
              options.Strict);
    line.Option("--coding", 0, "CODING",
                "Span coding of changed frames: keep (the default: the coding of the record each replaces, and "
                "runs for new frames), plain or runs",
                [&options](const std::string& value) {
                    // Names are matched exactly and case-sensitively. Returning an empty string
                    // accepts the value; any other string is the complaint about it.
                    const std::pair<const char*, import::CodingChoice> codings[] = {
                        {"keep", import::CodingChoice::Keep},
                        {"plain", import::CodingChoice::Plain},
                        {"runs", import::CodingChoice::Runs}};
                    for (const auto& [name, coding] : codings)
                        if (value == name) {
                            options.Coding = coding;
                            return std::string();
                        }
                    return std::string("not a coding: use keep, plain or runs");
                });
    line.Option("--palette", 0, "FILE",
                "The palette the frame files were exported in (tessaron-export --palette): GIMP .gpl, JASC .pal, "
                "or a raw table of 768 bytes; their colours are matched against it instead of the built-in ones",
                program::FileTaker(choices.PaletteFile));
    line.Flag("--allow-unchanged", 0,
              "Write OUT even when no file replaces or adds a frame (a copy of ARCHIVE); without it that is an "
              "error and nothing is written",
              choices.AllowUnchanged);
    line.Flag("--force", 0,
              "Put a mod pack (a DIR with pack.json) in even where the archive's frames differ from those the "
              "pack was made from",
              options.Force);
    line.Flag("--no-wait", 0,
              "Fail at once when another program is writing OUT (such as a second import into the same "
              "archive) instead of waiting for it to finish",
              choices.NoWait);
    line.Flag("--dry-run", 0,
              "Write nothing: read and check everything as the import does, then print on standard output what "
              "it would do, a line a frame (its file, its name, and replaced, added or unchanged), and the "
              "summary on stderr; the exit status is the import's.  OUT may be left out (ARCHIVE itself)",
              options.DryRun);
    line.Flag("--json", 0,
              "With --dry-run: print a JSON document instead (archive, folder, out, wouldWrite, frames, counts, "
              "notices and error)",
              choices.Json);
    line.Flag("--quiet", 'q', "Print errors only: no notices and no summary line", choices.Quiet);
    line.Section("Examples",
                 "  tessaron-export --format png --block 1 shapes.flx frames\n"
                 "  tessaron-import shapes.flx frames modded.flx\n"
                 "      The frames of block 0x1, edited in frames/, put back into a copy.\n"
                 "  tessaron-import --strict --coding runs shapes.flx sheets shapes.flx\n"
                 "      Sprite sheets put back into the archive itself, run-coded; a colour\n"
                 "      not in the sprite palette is an error and nothing is written.\n"
                 "  tessaron-import shapes.flx mod-pack shapes-modded.flx\n"
                 "      A mod pack (tessaron-export --changed-from) put into a copy, once its\n"
                 "      pack.json shows that the pack fits shapes.flx.\n"
                 "  tessaron-import --dry-run shapes.flx frames\n"
                 "      What putting frames/ into shapes.flx would do, writing nothing.");
    line.Section("Failures",
                 "  Colours not in the sprite palette take the nearest palette colour; each\n"
                 "  such frame is named on stderr.  OUT is written whole or not at all: the\n"
                 "  first file that cannot be used ends the run with one message saying which\n"
                 "  and why, and OUT is left as it was.  A DIR with pack.json is a mod pack: it\n"
                 "  is put in only when the frames it changes are, here, those it was made\n"
                 "  from (or with --force), and only with the frame files it lists.  Frames\n"
                 "  the mod removed are named, but stay: an import cannot remove frames.\n"
                 "  While another program writes OUT (a second import into the same archive),\n"
                 "  the import waits for it, says so, and then builds on what it wrote.");
    line.Section("Exit status",
                 "  0  OUT was written (with --dry-run: would be)\n"
                 "  1  a file could not be used, no file replaces or adds a frame (unless\n"
                 "     --allow-unchanged), or OUT could not be written; OUT is as it was\n"
                 "  2  the command line is wrong");
    return line;
}

}  // namespace

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    import::ImportOptions options;
    Choices choices;
    const program::CommandLine line = DescribeCommandLine(options, choices);
    const program::CommandLine::Result parsed = line.Parse(argc, argv, out, err);
    // A set Exit means parsing has already ended the run, for example with help or a bad option,
    // and its status is returned as it is.
    if (parsed.Exit) return *parsed.Exit;
    if (choices.Json && !options.DryRun) return line.UsageError(err, "--json needs --dry-run");
    const char* const names[] = {"ARCHIVE", "DIR", "OUT"};
    // The operand count picks the missing name: two operands without --dry-run give names[2], so
    // the message is "no OUT given".
    const size_t needed = options.DryRun ? 2 : 3;
    if (parsed.Operands.size() < needed)
        return line.UsageError(err, std::string("no ") + names[parsed.Operands.size()] + " given");
    // More than three operands are rejected in both modes, even though a dry run needs only two.
    if (parsed.Operands.size() > 3) return line.UsageError(err, "unexpected argument '" + parsed.Operands[3] + "'");
    options.Archive = parsed.Operands[0];
    options.Folder = parsed.Operands[1];
    // A dry run without OUT targets ARCHIVE itself, which is also the name used in the
    // interruption and summary lines.
    options.Out = parsed.Operands.size() > 2 ? parsed.Operands[2] : options.Archive;
    options.WriteUnchanged = choices.AllowUnchanged;
    options.WaitForOthers = !choices.NoWait;
    // This local copy must outlive RunImport, because options.Palette points at it; without
    // --palette, Main leaves options.Palette as it was constructed.
    TLogPalette palette = SpritePalette;
    if (!choices.PaletteFile.empty()) {
        const PaletteRead read = ReadPaletteFile(choices.PaletteFile);
        if (!read.Palette) {
            // An unusable palette file fails with exit 1, not a usage error, before any archive is
            // read.
            err << program::ProgramLine(kProgramName, read.Problem());
            return program::kExitFailed;
        }
        palette = *read.Palette;
        options.Palette = &palette;
    }

    // keep is the dry-run flag, so a real import stores no notices or outcomes, however many files
    // it reads.
    StreamListener listener(err, choices.Quiet, options.DryRun);
    import::ImportReport report;
    std::optional<import::ImportError> error;
    try {
        const program::StoppableRun stoppable;
        error = import::RunImport(options, listener, report);
        // A stop that came too late to keep OUT as it was: OUT is written,
        // and the run ends as done with its summary, so that a script
        // retrying it does not import twice.
        if (!error) program::ForgetStopRequest();
    } catch (const StreamListener::Interrupted&) {
        // options.Out is the resolved target, so a dry run that left OUT out names ARCHIVE here.
        err << program::ProgramLine(kProgramName, "interrupted; " + options.Out + " is left as it was");
        return program::kExitFailed;
    }
    // With --json the document is printed whether or not the run failed, while the plain listing
    // is printed only on success.
    if (options.DryRun && choices.Json) PrintDryRunJson(options, listener, report, error, out);
    else if (options.DryRun && !error) PrintFrames(listener, out);
    // The error line follows any standard-output listing, and no summary line is printed after it.
    if (error) {
        err << program::ProgramLine(kProgramName, import::ErrorLine(*error, options.Archive));
        return program::kExitFailed;
    }
    // --quiet suppresses only this summary; the error line above is printed in every case.
    if (!choices.Quiet)
        err << program::ProgramLine(kProgramName, import::SummaryLine(options.Out, report, options.DryRun));
    return program::kExitDone;
}

}  // namespace tessaron::importer
