#include "command_line.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

#include "command_line_parser.h"
#include "modding_exports.h"
#include "naming.h"
#include "records.h"
#include "reporters.h"

namespace tessaron::cli {
namespace {

std::string NoBlockMessage(const TArchive& archive, uint32_t entry) {
    const uint32_t count = ReadLE32(archive.FHeader + kFlxCountOffset);
    const std::string which = "entry " + BlockItemText(entry);
    if (entry >= count)
        return "the archive has no " + which + ": it has " + std::to_string(count) + " entries";
    return "the archive has no block at " + which + ": that entry is empty";
}

// Creates the folder with its parents when missing; empty on success.
std::string PrepareFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder)) return {};
    return "cannot create folder " + folder + ": " +
           (ec ? ec.message() : std::string("a file of that name is in the way"));
}

std::string Plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// "1.2 MB": sizes in decimal units, as file managers show them.
std::string SizeText(uint64_t bytes) {
    if (bytes < 1000) return Plural(bytes, "byte");
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// "0.21 s", "12.3 s", "125 s".
std::string SecondsText(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : seconds < 100 ? "%.1f s" : "%.0f s", seconds);
    return text;
}

// "126 files written to out/ (1.2 MB) in 0.21 s".
std::string SummaryLine(const ExportSummary& summary, const std::string& folder,
                        std::chrono::steady_clock::duration elapsed) {
    return Plural(summary.Written, "file") + " written to " + folder + " (" + SizeText(summary.Bytes) + ") in " +
           SecondsText(elapsed);
}

}  // namespace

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
        value = value << 4 | uint32_t(d);
    }
    return value;
}

int Run(const Options& options, std::ostream& out, Reporter& reporter) {
    const auto started = std::chrono::steady_clock::now();
    TArchive archive;
    // A BMP or raw export walks the archive once and reads each block's frame
    // table when it gets there, so its memory does not grow with the archive.
    const bool walksOnce = !options.List && !options.Png && !options.Sheet;
    archive.FKeepFrameTables = !walksOnce;
    if (std::string problem = OpenForExport(options.Archive, archive); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    std::optional<uint32_t> block;
    if (options.Entry) {
        block = FindBlockByEntry(archive, *options.Entry);
        if (!block) {
            reporter.Problem(NoBlockMessage(archive, *options.Entry));
            return kExitFailed;
        }
    }
    const std::vector<FrameJob> jobs = walksOnce ? std::vector<FrameJob>{} : PlanFrames(archive, options.ShowTiny, block);

    if (options.List) {
        if (options.Json)
            PrintIndexJson(archive, options.ShowTiny, block, out);
        else
            ListFrames(archive, jobs, out);
        if (!out.flush()) {
            reporter.Problem("cannot write the listing");
            return kExitFailed;
        }
        return kExitOk;
    }

    std::string folder = options.OutDir;
    if (std::string problem = PrepareFolder(folder); !problem.empty()) {
        reporter.Problem(problem);
        return kExitFailed;
    }
    if (folder.back() != '/') folder += '/';

    const ExportSummary summary =
        options.Sheet ? ExportSheets(archive, options.ShowTiny, block, folder, options.Transparent, reporter)
        : options.Png ? ExportPngFrames(archive, jobs, folder, options.Transparent, reporter)
                      : ExportArchiveFrames(archive, options.ShowTiny, block, folder, options.Raw, reporter,
                                            ResolveJobCount(options.Jobs));
    if (summary.Complete()) {
        reporter.Summary(SummaryLine(summary, folder, std::chrono::steady_clock::now() - started));
        return kExitOk;
    }
    std::string line = Plural(summary.Written, "file") + " written";
    if (summary.Skipped) line += ", " + Plural(summary.Skipped, "frame") + " skipped";
    if (summary.WriteFailed) line += "; stopped at a file that could not be written";
    reporter.Problem(line);
    return kExitFailed;
}

namespace {

// The help of tessaron-export, wrapped to 80 columns by the parser.
program::CommandLine DescribeCommandLine(Options& options, std::string& entryText, std::optional<std::string>& format) {
    program::CommandLine line(
        kProgramName, {"[OPTION]... ARCHIVE OUTDIR", "--list [--json] [OPTION]... ARCHIVE"},
        "Exports the frames of an FLX sprite archive as 8-bit BMP files (or as PNG files, sprite sheets or raw "
        "records), or lists them. Without --block every visible frame of every block is exported; frames of 51 "
        "bytes or fewer are tiny and left out unless --show-tiny is given. Files are named after the entry and "
        "frame numbers in hexadecimal, e.g. 01a_005.bmp.");
    line.Operand("ARCHIVE", "The FLX archive to read");
    line.Operand("OUTDIR", "The folder to write into; created when missing, files of the same name are replaced");
    line.Option("--block", 0, "HEX", "Only the block of this archive entry number (hexadecimal, e.g. 1A or 0x1A)",
                [&entryText](const std::string& value) {
                    entryText = value;
                    return ParseEntryNumber(value) ? std::string() : "not a hexadecimal entry number";
                });
    line.Flag("--show-tiny", 0, "Also take frames of 51 bytes or fewer", options.ShowTiny);
    line.Option("--format", 0, "FORMAT", "Image format of the frames: bmp (the default) or png",
                [&format](const std::string& value) {
                    format = value;
                    return value == "bmp" || value == "png" ? std::string() : "not a format: use bmp or png";
                });
    line.Flag("--transparent", 0, "Make index 0x44, the untouched background, transparent in PNG files",
              options.Transparent);
    line.Flag("--sheet", 0,
              "Write one PNG sprite sheet per block (e.g. 01a.png) with its frame rectangles in 01a.json, "
              "instead of one file per frame",
              options.Sheet);
    line.Flag("--raw", 0, "Write each frame's record exactly as stored (.res) instead of an image", options.Raw);
    line.Flag("--list", 0, "Print each frame's name and stored size, tab-separated, instead of exporting",
              options.List);
    line.Flag("--json", 0,
              "With --list: print the index as JSON (blocks and all their frames, with offsets, sizes and "
              "whether each frame is visible)",
              options.Json);
    line.Option("--jobs", 'j', "N",
                "Threads to use (default: one per processor core); the files are the same whatever the number",
                [&options](const std::string& value) {
                    const auto jobs = program::ParseWholeNumber(value, 1, kMaxJobs);
                    if (!jobs) return "not a whole number from 1 to " + std::to_string(kMaxJobs);
                    options.Jobs = *jobs;
                    return std::string();
                });
    line.Flag("--quiet", 'q', "Print errors only: no progress bar and no summary line", options.Quiet);
    line.Flag("--no-progress", 0, "Draw no progress bar, even when stderr is a terminal", options.NoProgress);
    line.Section("Examples",
                 "  tessaron-export shapes.flx out\n"
                 "      Every visible frame as a BMP file in out/.\n"
                 "  tessaron-export --block 1A --format png --transparent shapes.flx out\n"
                 "      The frames of entry 0x1A as PNG files with a transparent background.\n"
                 "  tessaron-export --sheet shapes.flx sheets\n"
                 "      One sprite sheet and its JSON description per block.\n"
                 "  tessaron-export --list --json shapes.flx | jq '.blocks[].name'\n"
                 "      The names of the blocks, as their files spell them.");
    line.Section("Exit status",
                 "  0  everything asked for was written (or listed)\n"
                 "  1  the archive cannot be used, or some frames or files failed (each is\n"
                 "     named on stderr)\n"
                 "  2  the command line is wrong");
    return line;
}

// The choices that go together or not; empty when they agree.
std::string CheckCombinations(const Options& options, const std::vector<std::string>& operands, bool formatGiven) {
    if (options.Json && !options.List) return "--json goes with --list";
    if (options.List) {
        const std::pair<bool, const char*> exportOnly[] = {
            {options.Raw, "--raw"}, {options.Sheet, "--sheet"}, {formatGiven, "--format"}, {options.Transparent, "--transparent"}};
        for (const auto& [given, name] : exportOnly)
            if (given) return std::string("--list prints the index and writes no files: it cannot go with ") + name;
    }
    if (options.Raw && options.Png) return "--raw writes records as stored, not images: it cannot go with --format png";
    if (options.Sheet && options.Raw) return "--sheet writes PNG sheets: it cannot go with --raw";
    if (options.Sheet && formatGiven && !options.Png) return "--sheet writes PNG sheets: it cannot go with --format bmp";
    if (options.Transparent && !options.Png && !options.Sheet)
        return "--transparent needs --format png or --sheet: a BMP has no transparency";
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
    std::string entryText;
    std::optional<std::string> format;
    const program::CommandLine line = DescribeCommandLine(options, entryText, format);
    const program::CommandLine::Result parsed = line.Parse(argc, argv, out, err);
    if (parsed.Exit) return *parsed.Exit;
    options.Png = format == "png";
    if (std::string problem = CheckCombinations(options, parsed.Operands, format.has_value()); !problem.empty())
        return line.UsageError(err, problem);
    options.Archive = parsed.Operands[0];
    if (!options.List) options.OutDir = parsed.Operands[1];
    if (!entryText.empty()) options.Entry = ParseEntryNumber(entryText);

    std::unique_ptr<Reporter> reporter;
    if (progressBar && !options.List && !options.Quiet && !options.NoProgress)
        reporter = std::make_unique<TerminalReporter>(err);
    else
        reporter = std::make_unique<PlainReporter>(err, options.Quiet);
    return Run(options, out, *reporter);
}

}  // namespace tessaron::cli
