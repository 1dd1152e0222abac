/*
 * Turns the tessaron-export command line into one run. Main describes every option through the
 * shared CommandLine parser, whose takers write into Options and GivenOptions; it then refuses
 * combinations that disagree, settles one export format and a reporter, and hands over to Run. Run
 * either writes the palette file and stops, or opens the archive, checks --block and branches to
 * the mod-pack run (RunChanged), the listing (List) or a plain export through an ExportPlan and
 * RunExport. Each path returns kExitDone or kExitFailed; a --block entry without a block lets the
 * rest run but turns a final kExitDone into kExitFailed.
 */
#include "programs/tessaron-export/command_line.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include "core/encoders/archive_json.h"
#include "core/export/encoders.h"
#include "core/export/engine.h"
#include "core/files/errors.h"
#include "core/files/debris.h"
#include "core/files/output_folder.h"
#include "core/modpack/pack.h"
#include "core/modpack/pack_export.h"
#include "core/picture/palette_file.h"
#include "core/shell/command_line_parser.h"
#include "core/shell/program_shell.h"
#include "core/wording/counts.h"
#include "core/wording/export_texts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"
#include "programs/tessaron-export/reporters.h"
#include "core/limits.h"

namespace tessaron::cli {
namespace {

// Stops at the first block whose entry number the selection takes; an archive without blocks gives
// false.
bool TakesAnyBlock(const TArchive& archive, const Selection& selection) {
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        if (selection.TakesBlock(archive.BlockEntry(b))) return true;
    return false;
}

// Why --block takes no block of the archive.
std::string NoBlockMessage(const TArchive& archive, const NumberList& blocks) {
    // namesAnEntry is passed on as whether some number of the list is below EntryCount, that is,
    // an entry of the archive, even though no taken block has it; the loop stops at the first such
    // number.
    const uint32_t count = archive.EntryCount();
    bool namesAnEntry = false;
    for (uint32_t entry = 0; entry < count && !namesAnEntry; ++entry) namesAnEntry = blocks.Contains(entry);
    return NoBlockReason(blocks.Text(), count, blocks.Single(), namesAnEntry);
}

// Warns about each entry number of --block (a number alone, not a range)
// that has no block while others do, as tar warns about each member it
// cannot find; true when it warned, which fails the run once the rest is
// done.
bool WarnAboutMissingEntries(const TArchive& archive, const NumberList& blocks, Reporter& reporter) {
    bool warned = false;
    for (const NumberList::Range& range : blocks.Ranges()) {
        // Ranges are never checked: with 10-1F, entries of the range that have no block pass
        // without a warning; only a lone number such as 3 is looked up.
        if (range.First != range.Last) continue;
        bool found = false;
        // A linear scan of the blocks for each lone number. Run calls this only after
        // TakesAnyBlock found a taken block, so some other entry does have one.
        for (uint32_t b = 0; b < archive.BlockCount() && !found; ++b) found = archive.BlockEntry(b) == range.First;
        if (found) continue;
        reporter.Problem(MissingEntryWarning(range.First, archive.EntryCount()));
        warned = true;
    }
    return warned;
}

// The frames, tiny or not, that the selection takes.
size_t ChosenFrames(const TArchive& archive, const Selection& selection) {
    // Counts frames by number only, whatever their size. Without --frame a taken block gives all
    // its frames; with --frame 0-3, a block of 6 frames gives 4 and a block of 2 frames gives 2.
    size_t chosen = 0;
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        if (!selection.TakesBlock(archive.BlockEntry(b))) continue;
        const uint32_t count = archive.BlockInfo(b).FrameCount();
        if (!selection.Frames) chosen += count;
        else
            for (uint32_t f = 0; f < count; ++f) chosen += selection.TakesFrame(f) ? 1 : 0;
    }
    return chosen;
}

// Why the blocks taken give no frame to export or list.
std::string NoFrameMessage(const TArchive& archive, const Selection& selection) {
    // Collects what the reason needs: how many blocks were taken, their frames in total, how many
    // of those the frame list takes, and the list's text when there is one.
    NoFrameFacts facts;
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        if (!selection.TakesBlock(archive.BlockEntry(b))) continue;
        ++facts.Blocks;
        // This is overwritten for each taken block, so it ends as the entry of the last one, which
        // names the block when only one is taken.
        facts.Entry = archive.BlockEntry(b);
        facts.Frames += archive.BlockInfo(b).FrameCount();
    }
    facts.FramesChosen = ChosenFrames(archive, selection);
    if (selection.Frames) facts.FrameList = selection.Frames->Text();
    return NoFrameReason(facts);
}

double SecondsSince(std::chrono::steady_clock::time_point started) {
    // Uses steady_clock, so a change of the system clock during a run cannot make the seconds
    // shown negative or too long.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Prints the index of the blocks and frames the selection takes (see
// WriteArchiveIndexJson), each frame's record read to describe it, as
// indented JSON.  Returns the number of visible frames that cannot be read
// or decoded.
size_t PrintIndexJson(const TArchive& archive, bool showTiny, const Selection& selection, std::ostream& out) {
    size_t unreadable = 0;
    // One examiner serves every frame read of the listing.
    exports::FrameExaminer examiner(archive);
    IndexChoice choice;
    choice.TakesBlock = [&](uint32_t entry) { return selection.TakesBlock(entry); };
    choice.TakesFrame = [&](uint32_t frame) { return selection.TakesFrame(frame); };
    // Called for each frame the index describes. The reading is returned whether it failed or not,
    // so the JSON can say why a frame cannot be read.
    choice.Read = [&](uint32_t block, uint32_t frame) {
        const FrameLocation where = archive.Locate(block, frame);
        FrameReading reading = ReadFrame(examiner, FrameJob{block, frame, archive.BlockEntry(block), where});
        // As in the export, only the frames it would take count as failures.
        if (!reading.Error.empty() && IsVisibleFrame(where.Size, showTiny)) ++unreadable;
        return reading;
    };
    WriteArchiveIndexJson(out, archive, showTiny, choice);
    return unreadable;
}

exports::ExportRequest RequestFor(const Options& options, const TLogPalette& palette) {
    // Copies the parsed options into an export request. The folder is left unset; each caller sets
    // it only after PrepareOutputFolder has settled it.
    exports::ExportRequest request;
    request.Choice = options.Choice;
    request.ShowTiny = options.ShowTiny;
    request.ShowTinyHint = "--show-tiny";
    request.Format.Format = options.Format;
    request.Format.Transparent = options.Transparent;
    request.Format.Palette = palette;
    request.Format.DelayMs = options.DelayMs;
    return request;
}

// Lists the frames as text or JSON; a frame that cannot be read or
// decoded makes the listing fail, as it would make the export fail.
int List(const TArchive& archive, const Options& options, std::ostream& out, Reporter& reporter) {
    // Both branches count failures, but they find "no frame" differently: the JSON branch counts
    // the chosen frames, tiny ones included, while the text branch counts what ListFrames listed
    // from a plan built with the ShowTiny setting.
    size_t unreadable = 0;
    if (options.Json) {
        unreadable = PrintIndexJson(archive, options.ShowTiny, options.Choice, out);
        // This is reported as a summary, not a problem: an empty selection still ends in kExitDone
        // when nothing failed.
        if (ChosenFrames(archive, options.Choice) == 0) reporter.Summary(NoFrameMessage(archive, options.Choice));
    } else {
        // The listing writes no colours, so the built-in palette is enough; CheckCombinations has
        // already refused --palette with --list.
        const exports::ExportPlan plan(archive, RequestFor(options, SpritePalette));
        const ListedFrames listed = ListFrames(plan, out);
        unreadable = listed.Unreadable;
        if (listed.Listed == 0) reporter.Summary(NoFrameMessage(archive, options.Choice));
    }
    // A write error on stdout is reported and fails the run, rather than passing as a finished
    // listing.
    if (!out.flush()) {
        reporter.Problem("cannot write the listing");
        return kExitFailed;
    }
    if (unreadable == 0) return kExitDone;
    reporter.Problem(Plural(unreadable, "frame") + " cannot be read or decoded");
    return kExitFailed;
}

// One line per change: the frame's name as its file spells it, its stored
// size (in the base, for a removed frame) and the change; or, as JSON,
// what pack.json would say.
int ListChanges(const TArchive& base, const std::vector<modpack::FrameChange>& changes, const Options& options,
                std::ostream& out, Reporter& reporter) {
    if (options.Json) {
        modpack::Pack pack;
        // pack.json describes the base archive too; when that fails, the message carries errno's
        // reason from the attempt.
        if (!modpack::DescribeBase(base, pack)) {
            reporter.Problem(options.ChangedFrom + ": " + modpack::Unreadable(errno));
            return kExitFailed;
        }
        pack.Frames = changes;
        out << modpack::PackJsonText(pack);
    } else {
        // An empty folder and an empty extension make ExportFileName give the bare name that a
        // file of this frame would have.
        for (const modpack::FrameChange& change : changes)
            out << ExportFileName("", change.Entry, change.Frame, "") << '\t' << FrameRowSize(change.Size) << '\t'
                << modpack::ChangeName(change.Kind) << '\n';
    }
    if (!out.flush()) {
        reporter.Problem("cannot write the listing");
        return kExitFailed;
    }
    // Finding no change is still a success; it is only mentioned on stderr.
    if (changes.empty()) reporter.Summary("no frame differs from " + options.ChangedFrom);
    return kExitDone;
}

// --changed-from: lists the frames of `modded` that differ from the base
// archive, or exports them as a mod pack with pack.json.
int RunChanged(const TArchive& modded, const Options& options, const TLogPalette& palette, std::ostream& out,
               Reporter& reporter, std::chrono::steady_clock::time_point started) {
    // The base goes through the same OpenForExport as the modded archive; a base that cannot be
    // used fails the run before any comparison.
    TArchive base;
    if (std::string problem = OpenForExport(options.ChangedFrom, base); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    std::vector<modpack::FrameChange> changes;
    // Messages name the archives by the paths given.
    const modpack::ArchiveNames names{options.ChangedFrom, options.Archive};
    // On failure, problem holds the message and the run fails before anything is listed or
    // written.
    if (std::string problem; !modpack::CompareArchives(base, modded, changes, problem, names)) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    // --block and --frame narrow the changes only after the whole comparison, and before both the
    // listing and the export.
    modpack::KeepChosen(changes, options.Choice);
    // The listing comes before the empty check, so --list with no change prints nothing, and
    // ListChanges says so.
    if (options.List) return ListChanges(base, changes, options, out, reporter);
    if (changes.empty()) {
        reporter.Summary("no frame differs from " + options.ChangedFrom + ": no pack written");
        return kExitDone;
    }
    std::string folder = options.OutDir;
    // folder is settled in place and is used as settled from here on.
    if (std::string problem = PrepareOutputFolder(folder); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    // Each leftover that RemoveDebris took out of the folder is named as a notice before the pack
    // is written.
    for (const std::string& path : RemoveDebris(folder)) reporter.Notice(DebrisRemovedLine(path));
    // A trailing slash lets file names be appended directly; a folder already ending in '/' gets
    // no second one.
    if (folder.back() != '/') folder += '/';
    exports::ExportRequest request = RequestFor(options, palette);
    request.Folder = folder;
    exports::ExportSummary summary;
    std::string problem;
    {
        // Ctrl-C from here on stops the run before its next file, and
        // leaves pack.json saying the pack is unfinished.
        const program::StoppableRun stoppable;
        // The job count depends on the chosen encoder: PNG may use several threads, the other
        // formats one (see --jobs).
        const unsigned jobs = ResolveJobCount(options.Jobs, exports::EncoderFor(request.Format.Format));
        problem = modpack::ExportPack(base, modded, changes, request, reporter, jobs, summary, names);
        reporter.RunOver();
        // The shortfall counts are printed only when the pack was not complete; a problem with a
        // complete summary is reported on its own below.
        if (!problem.empty() && !summary.Complete())
            reporter.Problem(ExportShortfallLine(summary.Written, summary.Skipped, summary.WriteFailed,
                                                 summary.Stopped, summary.BlocksSkipped));
        // A signal that came once the pack was whole stopped nothing.
        if (problem.empty()) program::ForgetStopRequest();
    }
    if (!problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    // The summary names the change counts, then the files and bytes written, the folder and the
    // seconds taken.
    reporter.Summary("mod pack of " + modpack::ChangeCountsText(changes) + ": " +
                     ExportSummaryLine(summary.Written, summary.Bytes, folder, SecondsSince(started)));
    return kExitDone;
}

}  // namespace

int Run(const Options& options, std::ostream& out, Reporter& reporter) {
    // Timing starts here, so the seconds in the summary include reading the palette and opening
    // the archive.
    const auto started = std::chrono::steady_clock::now();
    // A copy: --palette replaces it whole, and the built-in table stays untouched.
    TLogPalette palette = SpritePalette;
    if (!options.PaletteFile.empty()) {
        const PaletteRead read = ReadPaletteFile(options.PaletteFile);
        // A palette file that cannot be read stops every mode, including writing the palette.
        if (!read.Palette) {
            reporter.Problem(read.Problem());
            return kExitFailed;
        }
        palette = *read.Palette;
    }
    if (!options.WritePalette.empty()) {
        // Leftovers beside the target are removed and named before writing; a failing write throws
        // EFileError, whose text becomes the problem.
        for (const std::string& path : RemoveDebrisBeside(options.WritePalette)) reporter.Notice(DebrisRemovedLine(path));
        try {
            WritePaletteFile(options.WritePalette, palette);
        } catch (const EFileError& e) {
            reporter.Problem(e.what());
            return kExitFailed;
        }
        // --write-palette ends here without opening an archive; CheckCombinations has already
        // refused an ARCHIVE with it.
        return kExitDone;
    }

    TArchive archive;
    // Only the listings need every frame table at hand; an export reads
    // each block's table when it gets there, so its memory does not grow
    // with the archive.
    const bool keep = options.List || !options.ChangedFrom.empty();
    const auto tables = keep ? TArchive::FrameTables::Keep : TArchive::FrameTables::Drop;
    if (std::string problem = OpenForExport(options.Archive, archive, tables); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    // A --block list that takes no block at all fails before anything is listed or written.
    if (options.Choice.Blocks && !TakesAnyBlock(archive, options.Choice)) {
        reporter.Problem(NoBlockMessage(archive, *options.Choice.Blocks));
        return kExitFailed;
    }
    // Lone entry numbers without a block are warned about but do not stop the run: e.g. with
    // --block 1,3 when entry 3 has no block, entry 1 is exported and the run ends with
    // kExitFailed.
    const bool blocksMissing =
        options.Choice.Blocks && WarnAboutMissingEntries(archive, *options.Choice.Blocks, reporter);
    const int done = blocksMissing ? kExitFailed : kExitDone;
    if (!options.ChangedFrom.empty()) {
        const int changed = RunChanged(archive, options, palette, out, reporter, started);
        // A failure of the mode itself wins; only its success is turned into done, which may be
        // kExitFailed because of the warnings above.
        return changed == kExitDone ? done : changed;
    }
    if (options.List) {
        const int listed = List(archive, options, out, reporter);
        return listed == kExitDone ? done : listed;
    }

    exports::ExportPlan plan(archive, RequestFor(options, palette));
    // Blocks whose table cannot be read any more take no frame, but leave
    // nothing to say "no frame matched" of: the run reports them.
    size_t unreadableBlocks = 0;
    if (plan.FrameCount(&unreadableBlocks) == 0 && unreadableBlocks == 0) {
        reporter.Summary(NoFrameMessage(archive, options.Choice));
        // Returns done, so an empty selection ends with kExitDone unless --block warnings made it
        // kExitFailed.
        return done;
    }

    std::string folder = options.OutDir;
    // The folder is prepared only once there is something to write, so a run without frames
    // creates no folder.
    if (std::string problem = PrepareOutputFolder(folder); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    for (const std::string& path : RemoveDebris(folder)) reporter.Notice(DebrisRemovedLine(path));
    if (folder.back() != '/') folder += '/';
    // The plan gets the folder only now, with its trailing slash.
    plan.SetFolder(folder);

    // Ctrl-C from here on stops the run before its next file.
    const program::StoppableRun stoppable;
    // The same job rule as in the mod pack, taken from the plan's own format.
    const unsigned jobs = ResolveJobCount(options.Jobs, exports::EncoderFor(plan.Request().Format.Format));
    const ExportSummary summary = exports::RunExport(plan, reporter, jobs);
    reporter.RunOver();
    if (summary.Complete()) {
        reporter.Summary(ExportSummaryLine(summary.Written, summary.Bytes, folder, SecondsSince(started)));
        return done;
    }
    // Anything short of complete ends in kExitFailed, with the counts of files written, frames
    // skipped, writes failed, the stop, and blocks skipped.
    reporter.Problem(ExportShortfallLine(summary.Written, summary.Skipped, summary.WriteFailed, summary.Stopped,
                                         summary.BlocksSkipped));
    return kExitFailed;
}

namespace {

// Takes a list of --block or --frame into `list`, adding to what an earlier
// one gave.
program::CommandLine::Taker ListTaker(std::optional<NumberList>& list) {
    // The returned lambda gives the parser an error text, or an empty string when the value is
    // taken. It holds a reference to list, so the Options field must outlive the parser's use of
    // it. Repeated options add up: --block 1 --block 3-5 takes 1 and 3 to 5.
    return [&list](const std::string& value) {
        std::string why;
        const auto parsed = NumberList::Parse(value, why);
        if (!parsed) return why;
        if (list)
            list->Add(*parsed);
        else
            list = parsed;
        return std::string();
    };
}

// The options of tessaron-export, which the parser keeps in `options` and
// `format`, and its help, wrapped to 80 columns by the parser.

// The options given that have no field of their own in Options: what the
// command line names, before it is turned into one format.
struct GivenOptions {
    // Kept as written, so messages can quote it and ChosenFormat can look it up.
    std::optional<std::string> Format;  // --format
    // Records only whether the option was given, so CheckCombinations can refuse it outside GIF
    // output; the value itself goes to Options.DelayMs.
    bool Delay = false;                 // --delay
    bool Sheet = false;                 // --sheet
    bool Raw = false;                   // --raw
};

// The one format the options choose; CheckCombinations has refused any
// two that disagree.
exports::ExportFormat ChosenFormat(const GivenOptions& given) {
    // Sheet wins over raw, raw over --format, and BMP is the default; e.g. --changed-from alone,
    // once Main has set Raw, gives Raw.
    if (given.Sheet) return exports::ExportFormat::Sheet;
    if (given.Raw) return exports::ExportFormat::Raw;
    // Reached only after the --format taker accepted the name, so EncoderNamed finds it.
    if (given.Format) return exports::EncoderNamed(*given.Format)->Format;
    return exports::ExportFormat::Bmp;
}

// Which blocks and frames are taken.
void AddSelectionOptions(program::CommandLine& line, Options& options) {
    line.Option("--block", 0, "LIST",
                "Only the blocks of these archive entry numbers: hexadecimal numbers and ranges separated by "
                "commas, e.g. 1A or 1,3,10-1F (0x may stand before a number)",
                ListTaker(options.Choice.Blocks));
    line.Option("--frame", 0, "LIST", "Only the frames of these numbers within each block, written the same way, e.g. 0-3",
                ListTaker(options.Choice.Frames));
    line.Flag("--show-tiny", 0, "Also take frames of 51 bytes or fewer", options.ShowTiny);
}

// What is written: the format, its settings, sheets or records.
void AddFormatOptions(program::CommandLine& line, Options& options, GivenOptions& given) {
    line.Option("--format", 0, "FORMAT", "Image format: " + exports::FormatOptionChoices(),
                [&given](const std::string& value) {
                    // Stored before the check: a rejected name makes the parse fail, and Main
                    // returns before the value is used.
                    given.Format = value;
                    const exports::Encoder* encoder = exports::EncoderNamed(value);
                    // A name is refused both when no encoder has it and when its encoder is not
                    // one that --format may choose.
                    return encoder && encoder->FormatOptionWrites ? std::string()
                                                                  : "not a format: use " + exports::FormatOptionNames();
                });
    line.Option("--delay", 0, "MS",
                "With --format gif: milliseconds between two frames (default 100; kept in hundredths of a second)",
                [&options, &given](const std::string& value) {
                    given.Delay = true;
                    // Accepts kMinDelayMs to kMaxDelayMs; any other value gets DelayOutOfRange's
                    // text.
                    const auto delay = program::ParseWholeNumber(value, kMinDelayMs, kMaxDelayMs);
                    if (!delay) return DelayOutOfRange();
                    options.DelayMs = *delay;
                    return std::string();
                });
    line.Flag("--transparent", 0,
              "Make index 0x44, the untouched background, transparent in PNG files, sprite sheets and GIF files",
              options.Transparent);
    line.Flag("--sheet", 0,
              "Write one PNG sprite sheet per block (e.g. 01a.png) with its frame rectangles in 01a.json, "
              "instead of one file per frame",
              given.Sheet);
    line.Flag("--raw", 0, "Write each frame's record exactly as stored (.res) instead of an image", given.Raw);
}

// Listing instead of exporting, and the palette used or written.
void AddListingAndPaletteOptions(program::CommandLine& line, Options& options) {
    line.Flag("--list", 0,
              "Print each frame's name (as its file spells it) and stored size, tab-separated, instead of "
              "exporting; a frame that cannot be read or decoded gets a third column saying why",
              options.List);
    line.Flag("--json", 0,
              "With --list: print the index as JSON (the blocks and all their frames, with names, offsets, "
              "sizes, whether each frame is visible, and its width, height and coding or why it cannot be read)",
              options.Json);
    line.Option("--palette", 0, "FILE",
                "Draw every file written in the colours of this palette (GIMP .gpl, JASC .pal, or a raw table of "
                "768 bytes; a raw table of values up to 63 is 6-bit and multiplied by 4) instead of the built-in ones",
                program::FileTaker(options.PaletteFile));
    line.Option("--write-palette", 0, "FILE",
                "Write the sprite palette (or that of --palette) to FILE instead of exporting: a GIMP palette for "
                ".gpl, a JASC palette for .pal, a raw table of 768 bytes for any other name",
                program::FileTaker(options.WritePalette));
}

// What the run compares with, how many threads it uses and what it prints.
void AddRunOptions(program::CommandLine& line, Options& options) {
    line.Option("--changed-from", 0, "BASE",
                "Make a mod pack: export only the frames of ARCHIVE whose records differ from those of the archive "
                "BASE, or that BASE lacks (tiny ones too), and write pack.json naming BASE's size and SHA-256 and "
                "every added, changed and removed frame; with --list, list them instead",
                program::FileTaker(options.ChangedFrom));
    line.Option("--jobs", 'j', "N",
                "Threads to use (default: for PNG, one per processor core to compress beside one putting files in "
                "place; for the others one, as creating files is their work and threads only contend for it); the "
                "files are the same whatever the number",
                [&options](const std::string& value) {
                    // Accepts 1 to kMaxJobs only, so 0 is refused just as text is.
                    const auto jobs = program::ParseWholeNumber(value, 1, kMaxJobs);
                    if (!jobs) return "not a whole number from 1 to " + std::to_string(kMaxJobs);
                    options.Jobs = *jobs;
                    return std::string();
                });
    line.Flag("--quiet", 'q', "Print errors only: no progress bar and no summary line", options.Quiet);
    line.Flag("--no-progress", 0, "Draw no progress bar, even when stderr is a terminal", options.NoProgress);
}

void AddHelpSections(program::CommandLine& line) {
    line.Section("Examples",
                 "  tessaron-export shapes.flx out\n"
                 "      Every visible frame as a BMP file in out/.\n"
                 "  tessaron-export --block 1,3,10-1F --frame 0-3 --format png shapes.flx out\n"
                 "      Frames 0x0 to 0x3 of entries 0x1, 0x3 and 0x10 to 0x1F as PNG files.\n"
                 "  tessaron-export --sheet shapes.flx sheets\n"
                 "      One sprite sheet and its JSON description per block.\n"
                 "  tessaron-export --format gif --delay 200 --block 1A shapes.flx anims\n"
                 "      The frames of entry 0x1A as the looping animation anims/01a.gif.\n"
                 "  tessaron-export --write-palette game.gpl\n"
                 "      The sprite palette for GIMP (game.pal for JASC, anything else raw).\n"
                 "  tessaron-export --raw --changed-from shapes.flx shapes-modded.flx mod-pack\n"
                 "      The frames a mod changed, as records, with pack.json: a mod pack for\n"
                 "      tessaron-import to put into anyone's shapes.flx.\n"
                 "  tessaron-export --list --json shapes.flx | jq '.blocks[].name'\n"
                 "      The names of the blocks, as their files spell them.");
    line.Section("Failures",
                 "  Frames that cannot be read or decoded are named on stderr and skipped; the\n"
                 "  rest is written.  A file that cannot be created or written is named on\n"
                 "  stderr with the system's reason and stops the run there: the files written\n"
                 "  before it stay, nothing of it is left, and no later file is written.\n"
                 "  Interrupted (Ctrl-C, SIGTERM, SIGHUP), the run stops before its next file\n"
                 "  and leaves only whole files.");
    line.Section("Exit status",
                 "  0  everything asked for was written or listed (or no frame matched)\n"
                 "  1  the archive cannot be used, --block names an entry without a block\n"
                 "     (the other blocks are still listed or exported), or some frames or\n"
                 "     files failed (each is named on stderr)\n"
                 "  2  the command line is wrong");
}

// The option takers hold references to options and given, so both must outlive the returned line;
// Main declares them before it.
program::CommandLine DescribeCommandLine(Options& options, GivenOptions& given) {
    program::CommandLine line(
        kProgramName,
        {"[OPTION]... ARCHIVE OUTDIR", "--list [--json] [OPTION]... ARCHIVE", "--changed-from BASE [OPTION]... ARCHIVE OUTDIR",
         "--write-palette FILE [--palette FILE]"},
        "Exports the frames of an FLX sprite archive as 8-bit BMP files (or as PNG files, sprite sheets or raw "
        "records) or its blocks as animated GIFs, or lists them; or writes the sprite palette for paint programs "
        "(--write-palette, without ARCHIVE). Without --block and --frame every visible frame of every block is exported; frames of 51 "
        "bytes or fewer are tiny and left out unless --show-tiny is given. Files are named after the entry and "
        "frame numbers in hexadecimal, e.g. 01a_005.bmp.");
    line.Operand("ARCHIVE", "The FLX archive to read");
    line.Operand("OUTDIR", "The folder to write into; created when missing, files of the same name are replaced");
    AddSelectionOptions(line, options);
    AddFormatOptions(line, options, given);
    AddListingAndPaletteOptions(line, options);
    AddRunOptions(line, options);
    AddHelpSections(line);
    return line;
}

// The choices that go together or not; empty when they agree.
std::string CheckCombinations(const Options& options, const std::vector<std::string>& operands,
                              const GivenOptions& given) {
    // Without --format, the comparisons below treat the format as bmp, but formatGiven still tells
    // whether the option was written.
    const bool formatGiven = given.Format.has_value();
    const std::string format = given.Format.value_or("bmp");
    // --write-palette is a mode of its own: every export or listing option, and any operand, is
    // refused, e.g. --write-palette game.gpl --block 1 gives "it cannot go with --block".
    // --palette is allowed, as the palette to write.
    if (!options.WritePalette.empty()) {
        const std::pair<bool, const char*> exportOnly[] = {
            {options.List, "--list"},          {options.Json, "--json"},         {given.Raw, "--raw"},
            {given.Sheet, "--sheet"},        {formatGiven, "--format"},        {given.Delay, "--delay"},
            {options.Transparent, "--transparent"}, {options.ShowTiny, "--show-tiny"},
            {options.Choice.Blocks.has_value(), "--block"}, {options.Choice.Frames.has_value(), "--frame"},
            {!options.ChangedFrom.empty(), "--changed-from"}};
        // The first option found in the table's order is the one named.
        for (const auto& [taken, name] : exportOnly)
            if (taken) return std::string("--write-palette writes only the palette: it cannot go with ") + name;
        if (!operands.empty())
            return "--write-palette writes only the palette and takes no ARCHIVE, but got '" + operands[0] + "'";
        return {};
    }
    if (options.Json && !options.List) return "--json goes with --list";
    // A listing takes the selection options, but none of those that only shape written files.
    if (options.List) {
        const std::pair<bool, const char*> exportOnly[] = {
            {given.Raw, "--raw"},       {given.Sheet, "--sheet"},
            {formatGiven, "--format"},    {given.Delay, "--delay"},
            {options.Transparent, "--transparent"}, {!options.PaletteFile.empty(), "--palette"}};
        for (const auto& [taken, name] : exportOnly)
            if (taken) return std::string("--list prints the index and writes no files: it cannot go with ") + name;
    }
    // --raw with --format bmp passes, because bmp is also the default.
    if (given.Raw && formatGiven && format != "bmp")
        return "--raw writes records as stored, not images: it cannot go with --format " + format;
    if (given.Raw && !options.PaletteFile.empty())
        return "--raw writes records as stored, without colours: it cannot go with --palette";
    if (given.Sheet && given.Raw) return "--sheet writes PNG sheets: it cannot go with --raw";
    if (given.Sheet && formatGiven && format != "png")
        return "--sheet writes PNG sheets: it cannot go with --format " + format;
    // Only after the conflicts above are refused does ChosenFormat give the one format whose
    // encoder answers the transparency and delay questions.
    const exports::Encoder& chosen = exports::EncoderFor(ChosenFormat(given));
    if (options.Transparent && !chosen.TakesTransparent)
        return "--transparent needs --format png, --format gif or --sheet: a BMP has no transparency";
    if (given.Delay && !chosen.TakesDelay) return "--delay is the time between the frames of a GIF: it needs --format gif";
    // A listing needs only ARCHIVE, an export needs ARCHIVE and OUTDIR: e.g. "tessaron-export
    // shapes.flx" gets "no OUTDIR given", and "a.flx out extra" names 'extra'.
    const size_t wanted = options.List ? 1 : 2;
    if (operands.empty()) return "no ARCHIVE given";
    if (operands.size() < wanted) return "no OUTDIR given: name the folder to write into, or use --list";
    if (operands.size() > wanted)
        return options.List ? "--list prints to stdout and takes no OUTDIR, but got '" + operands[1] + "'"
                            : "unexpected argument '" + operands[2] + "'";
    return {};
}

}  // namespace

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progressBar) {
    Options options;
    GivenOptions given;
    const program::CommandLine line = DescribeCommandLine(options, given);
    const program::CommandLine::Result parsed = line.Parse(argc, argv, out, err);
    if (parsed.Exit) return *parsed.Exit;
    // Each check returns the first problem it finds; UsageError prints it and returns the usage
    // exit code.
    if (std::string problem = CheckCombinations(options, parsed.Operands, given); !problem.empty())
        return line.UsageError(err, problem);
    // A mod pack is exact in records; --format or --sheet makes one for editing.
    if (!options.ChangedFrom.empty() && !options.List && !given.Format && !given.Sheet) {
        // The --raw implied here is set after CheckCombinations, so its conflict with --palette is
        // checked at this point.
        if (!options.PaletteFile.empty())
            return line.UsageError(err, "--changed-from writes records as stored unless --format or --sheet is "
                                        "given: --palette needs one of them");
        given.Raw = true;
    }
    // Set after the implied --raw, so a mod pack without --format or --sheet writes records.
    options.Format = ChosenFormat(given);
    if (options.WritePalette.empty()) {
        // CheckCombinations has already required ARCHIVE, and OUTDIR unless listing, so both
        // indexes exist.
        options.Archive = parsed.Operands[0];
        if (!options.List) options.OutDir = parsed.Operands[1];
    }

    std::unique_ptr<Reporter> reporter;
    // The progress-bar reporter is used only when the caller allows one and the run exports
    // without --quiet or --no-progress. Every other case gets the plain reporter, which prints
    // only errors under --quiet.
    if (progressBar && !options.List && !options.Quiet && !options.NoProgress)
        reporter = std::make_unique<TerminalReporter>(err);
    else
        reporter = std::make_unique<PlainReporter>(err, options.Quiet);
    return Run(options, out, *reporter);
}

}  // namespace tessaron::cli
