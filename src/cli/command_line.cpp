/*
 * Reads the exporter's command line with CLI11 and carries it out. Main declares the options and
 * which of them exclude each other, adds the checks CLI11 cannot express, and hands the filled
 * Options to Run along with a reporter. Run first settles the palette: it reads one if given, and
 * when asked to write one it does so and stops. It then opens the archive, turns --block into a
 * block, and either prints a listing or prepares the output folder and runs the export. Every
 * problem goes through the Reporter, and each path ends in one of the kExit statuses.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>

#include "archive_json.h"
#include "errors.h"
#include "engine.h"
#include "naming.h"
#include "palette_file.h"
#include "records.h"
#include "reporters.h"

namespace tessaron::cli {
namespace {

// Tells apart an entry number past the end of the archive from an entry inside it that holds no
// block. For example, entry 0x30 in an archive of 32 entries gets the first message, ending "it
// has 32 entries".
std::string NoBlockMessage(const TArchive& archive, uint32_t entry) {
    const uint32_t count = archive.EntryCount();
    const std::string which = "entry " + BlockItemText(entry);
    if (entry >= count)
        return "the archive has no " + which + ": it has " + std::to_string(count) + " entries";
    return "the archive has no block at " + which + ": that entry is empty";
}

// Creates the folder with its parents when missing; empty on success.
std::string PrepareFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    // The error code is only used to explain a failure. Success is judged by is_directory
    // afterwards, so a folder that already exists passes. When no error was reported yet there is
    // still no folder, something else already has that name.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder)) return {};
    return "cannot create folder " + folder + ": " +
           (ec ? ec.message() : std::string("a file of that name is in the way"));
}

// Prints the archive's index (see ArchiveIndexJson) as indented JSON.
void PrintIndexJson(const TArchive& archive, bool showTiny, std::optional<uint32_t> onlyBlock, std::ostream& out) {
    out << ArchiveIndexJson(archive, showTiny, onlyBlock).dump(2) << '\n';
}

// Only exactly one takes the singular: 1 gives "1 file", while 0 and 3 give "0 files" and "3
// files".
std::string Plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The choices about images that CLI11 cannot check by itself.
void CheckImageOptions(const Options& options, const std::string& format, bool formatGiven, bool delayGiven) {
    // formatGiven matters because the format text defaults to "bmp". So --raw alone, or with an
    // explicit --format bmp, passes, and only --raw with png or gif is refused.
    if (options.Raw && formatGiven && format != "bmp")
        throw CLI::ValidationError("--raw writes records as stored, not images: it cannot go with --format " + format);
    // --sheet alone passes with the default format, and so does --sheet --format png; an explicit
    // bmp or gif is refused.
    if (options.Sheet && formatGiven && !options.Png)
        throw CLI::ValidationError("--sheet writes PNG sheets: it cannot go with --format " + format);
    if (options.Transparent && !options.Png && !options.Gif && !options.Sheet)
        throw CLI::ValidationError("--transparent needs --format png, --format gif or --sheet: a BMP has no transparency");
    if (delayGiven && !options.Gif)
        throw CLI::ValidationError("--delay is the time between the frames of a GIF: it needs --format gif");
}

}  // namespace

// Reads up to 8 hexadecimal digits, optionally after 0x or 0X, so the value always fits in 32 bits
// without overflow. "1A" gives 26. "0x" on its own is not stripped, because it is only two
// characters, and is then rejected at its 'x'. An empty text or any other character gives nullopt.
std::optional<uint32_t> ParseEntryNumber(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Each digit shifts in 4 bits, so eight digits fill the word exactly: "FFFFFFFF" gives
        // UINT32_MAX.
        value = value << 4 | uint32_t(d);
    }
    return value;
}

namespace {

// Leaves Blocks untouched when no block was chosen.
exports::ExportRequest RequestFor(const Options& options, std::optional<uint32_t> block, const TLogPalette& palette) {
    exports::ExportRequest request;
    if (block) request.Blocks = std::vector<uint32_t>{*block};
    request.ShowTiny = options.ShowTiny;
    // The order of the tests decides when several flags are set. --sheet --format png, which
    // CheckImageOptions allows, gives Sheet.
    request.Format.Format = options.Sheet ? exports::ExportFormat::Sheet
                            : options.Png ? exports::ExportFormat::Png
                            : options.Gif ? exports::ExportFormat::Gif
                            : options.Raw ? exports::ExportFormat::Raw
                                          : exports::ExportFormat::Bmp;
    request.Format.Transparent = options.Transparent;
    request.Format.Palette = palette;
    request.Format.DelayMs = options.DelayMs;
    return request;
}

}  // namespace

int Run(const Options& options, std::ostream& out, Reporter& reporter) {
    // The palette is settled before the archive is opened, so a bad --palette file fails without
    // touching the archive. --write-palette returns straight after writing and never opens one.
    TLogPalette palette = SpritePalette;
    if (!options.PaletteFile.empty()) {
        const PaletteRead read = ReadPaletteFile(options.PaletteFile);
        if (!read.Palette) {
            reporter.Problem(read.Problem());
            return kExitFailed;
        }
        palette = *read.Palette;
    }
    if (!options.WritePalette.empty()) {
        try {
            WritePaletteFile(options.WritePalette, palette);
        } catch (const EFileError& e) {
            reporter.Problem(e.what());
            return kExitFailed;
        }
        return kExitOk;
    }

    TArchive archive;
    // Only the listings need every frame table at hand; an export reads
    // each block's table when it gets there, so its memory does not grow
    // with the archive.
    const auto tables = options.List ? TArchive::FrameTables::Keep : TArchive::FrameTables::Drop;
    // OpenForExport returns an empty string on success and a message otherwise.
    if (std::string problem = OpenForExport(options.Archive, archive, tables); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    std::optional<uint32_t> block;
    // Entry is only set from text that already passed the --block validator, so the lookup can
    // only fail for an entry without a block.
    if (options.Entry) {
        block = exports::FindBlockByEntry(archive, *options.Entry);
        if (!block) {
            reporter.Problem(NoBlockMessage(archive, *options.Entry));
            return kExitFailed;
        }
    }
    exports::ExportRequest request = RequestFor(options, block, palette);

    if (options.List) {
        if (options.Json)
            PrintIndexJson(archive, options.ShowTiny, block, out);
        else
            ListFrames(exports::ExportPlan(archive, request), out);
        // A failed write of the listing to out becomes kExitFailed instead of passing as success.
        if (!out.flush()) {
            reporter.Problem("cannot write the listing");
            return kExitFailed;
        }
        return kExitOk;
    }

    request.Folder = options.OutDir;
    if (std::string problem = PrepareFolder(request.Folder); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    // The folder is never empty here. Main requires OUTDIR for exports, and PrepareFolder fails on
    // an empty name. The trailing slash lets file names be appended directly.
    if (request.Folder.back() != '/') request.Folder += '/';

    const ExportSummary summary =
        exports::RunExport(exports::ExportPlan(archive, request), reporter, ResolveJobCount(options.Jobs));
    // Anything short of complete becomes one summary line, for example "3 files written, 1 frame
    // skipped; interrupted", plus exit status 1.
    if (summary.Complete()) return kExitOk;
    std::string line = Plural(summary.Written, "file") + " written";
    if (summary.Skipped) line += ", " + Plural(summary.Skipped, "frame") + " skipped";
    if (summary.WriteFailed) line += "; stopped at a file that could not be written";
    if (summary.Stopped) line += "; interrupted";
    reporter.Problem(line);
    return kExitFailed;
}

// Returns kExitUsage for a command line CLI11 or the later checks reject, kExitOk when CLI11 ends
// the run itself with status 0, and otherwise Run's result.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progressBar) {
    CLI::App app{
        "Exports the frames of an FLX sprite archive as 8-bit BMP (or PNG) files or\n"
        "its blocks as animated GIFs, or lists them; or writes the sprite palette\n"
        "for paint programs (--write-palette, without ARCHIVE).\n"
        "Without --block every visible frame of every block is exported; frames of\n"
        "51 bytes or fewer are tiny and left out unless --show-tiny is given.\n"
        "Files are named after the entry and frame numbers, e.g. 01a_005.bmp.",
        kProgramName};
    app.footer(
        "Frames that cannot be read or decoded are named on stderr and skipped; the\n"
        "rest is written.  A file that cannot be created or written is named on\n"
        "stderr with the system's reason and stops the run there: the files written\n"
        "before it stay, nothing of it is left, and no later file is written.\n"
        "Interrupted (Ctrl-C, SIGTERM, SIGHUP), the run stops before its next file\n"
        "and leaves only whole files.\n"
        "Exit status: 0 when everything asked for was written, 1 when the archive\n"
        "cannot be used or some frames or files failed, 2 for a wrong command line.");

    Options options;
    std::string entryText;
    app.add_flag("--show-tiny", options.ShowTiny, "Also take frames of 51 bytes or fewer");
    auto* raw = app.add_flag("--raw", options.Raw,
                             "Write each frame's record exactly as stored (.res) instead of a BMP");
    app.add_option("--block", entryText, "Only the block of this archive entry number (hexadecimal, e.g. 1A)")
        ->type_name("HEX")
        ->check(CLI::Validator(
            [](std::string& text) {
                return ParseEntryNumber(text) ? std::string() : "not a hexadecimal entry number: " + text;
            },
            ""));
    app.add_option("--jobs,-j", options.Jobs,
                   "Threads to use (default: one per processor core): the others read, decode and write "
                   "frames ahead while one puts the files in place in order; the files are the same "
                   "whatever the number")
        ->type_name("N")
        ->check(CLI::Range(1u, kMaxJobs));
    // Because of this default, the format is only known to have been typed when format->count() is
    // above zero.
    std::string formatText = "bmp";
    auto* format = app.add_option("--format", formatText,
                                  "Image format: bmp (the default) or png, one file per frame; or gif, one "
                                  "animated GIF per block (e.g. 01a.gif) of its frames on one canvas, looping")
                       ->type_name("FORMAT")
                       ->check(CLI::IsMember({"bmp", "png", "gif"}));
    auto* delay = app.add_option("--delay", options.DelayMs,
                                 "With --format gif: milliseconds between two frames (default 100; kept in "
                                 "hundredths of a second)")
                      ->type_name("MS")
                      ->check(CLI::Range(10u, 655350u));
    auto* transparent = app.add_flag("--transparent", options.Transparent,
                                     "Make index 0x44, the untouched background, transparent in PNG and GIF files");
    auto* sheet = app.add_flag("--sheet", options.Sheet,
                               "Write one PNG sprite sheet per block (e.g. 01a.png) with its frame "
                               "rectangles in 01a.json, instead of one file per frame");
    auto* list = app.add_flag("--list", options.List,
                              "Print each frame's name and raw size, tab-separated, instead of exporting");
    app.add_flag("--json", options.Json,
                 "With --list: print the whole index as JSON (blocks and all frames, with offsets, "
                 "sizes and whether each frame is visible)")
        ->needs(list);
    auto* paletteOpt = app.add_option("--palette", options.PaletteFile,
                   "Draw every file written in the colours of this palette (GIMP .gpl, JASC .pal, or a raw "
                   "table of 768 bytes; a raw table of values up to 63 is 6-bit and multiplied by 4) "
                   "instead of the built-in ones")
        ->type_name("FILE");
    auto* writePalette =
        app.add_option("--write-palette", options.WritePalette,
                       "Write the sprite palette (or that of --palette) to FILE instead of exporting: a GIMP "
                       "palette for .gpl, a JASC palette for .pal, a raw table of 768 bytes for any other name")
            ->type_name("FILE");
    auto* archiveArg = app.add_option("ARCHIVE", options.Archive, "The FLX archive to read");
    auto* outDir = app.add_option("OUTDIR", options.OutDir,
                                  "The folder to write into; created when missing, same-name files are replaced");
    // A listing writes no files, so it takes no OUTDIR and none of the export-only options.
    list->excludes(raw);
    list->excludes(outDir);
    for (auto* exportOnly : {format, transparent, sheet, delay}) list->excludes(exportOnly);
    sheet->excludes(raw);
    // Records and listings carry no colours.
    for (auto* colourless : {list, raw}) paletteOpt->excludes(colourless);
    // Writing a palette takes no archive and no export or listing options; only --palette may go
    // with it.
    for (auto* exportOnly : {archiveArg, list, raw, format, transparent, sheet, delay}) writePalette->excludes(exportOnly);

    try {
        app.parse(argc, argv);
        // ARCHIVE and OUTDIR are checked here rather than marked required, because --write-palette
        // needs neither and --list needs no OUTDIR. The thrown RequiredError goes through the same
        // catch as CLI11's own errors.
        if (options.WritePalette.empty()) {
            if (options.Archive.empty()) throw CLI::RequiredError("ARCHIVE");
            if (!options.List && options.OutDir.empty()) throw CLI::RequiredError("OUTDIR");
        }
        // Png and Gif are only derived after parsing, so CheckImageOptions sees them set from the
        // final text.
        options.Png = formatText == "png";
        options.Gif = formatText == "gif";
        CheckImageOptions(options, formatText, format->count() > 0, delay->count() > 0);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error. A zero status, as for --help, maps to kExitOk;
        // anything else maps to kExitUsage.
        const int status = app.exit(e, out, err);
        return status == 0 ? kExitOk : kExitUsage;
    }
    // The validator already accepted this text, so the parse cannot fail here.
    if (!entryText.empty()) options.Entry = ParseEntryNumber(entryText);

    std::unique_ptr<Reporter> reporter;
    // Listings always get the plain reporter; the progress bar is only used while exporting.
    if (progressBar && !options.List)
        reporter = std::make_unique<TerminalReporter>(err);
    else
        reporter = std::make_unique<PlainReporter>(err);
    return Run(options, out, *reporter);
}

}  // namespace tessaron::cli
