/*
 * Parses the importer's command line into ImportOptions, runs the import with a listener that
 * prints its notices to err, and turns the outcome into an exit status. Success prints the summary
 * line on out and returns kExitOk, failure prints one error line on err and returns kExitFailed,
 * and a command line CLI11 rejects returns kExitUsage.
 */
#include "import_command.h"

#include <CLI/CLI.hpp>

#include <map>

#include "import_run.h"

namespace tessaron::importer {
namespace {

class StreamListener : public import::ImportListener {
public:
    explicit StreamListener(std::ostream& err) : err_(err) {}
    // Each notice carries the program name and is flushed at once, so it shows up in order with
    // other output even when err is buffered.
    void Notice(const std::string& line) override { err_ << kProgramName << ": " << line << '\n' << std::flush; }
    // Progress counts are dropped; this listener reports notices only.
    void Progress(size_t, size_t) override {}

private:
    std::ostream& err_;
};

}  // namespace

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Puts edited frames back into an FLX sprite archive: every frame file in DIR\n"
        "named as the exports name them (01a_005.bmp, 01a_005.png, 01a_005.res) and\n"
        "every sprite sheet (01a.png with 01a.json) replaces its frame in a copy of\n"
        "ARCHIVE, which is written to OUT.  A file for the frame after a block's last\n"
        "one adds a frame, one for an entry without a block makes the block.  Frames\n"
        "equal to the stored ones, and everything else, keep their bytes.",
        kProgramName};
    app.footer(
        "Colours not in the sprite palette take the nearest palette colour; each such\n"
        "frame is named.  OUT is written whole or not at all (it may be ARCHIVE).\n"
        "Exit status: 0 when OUT was written, 1 when a file could not be used or OUT\n"
        "not be written (one message says which and why; OUT is left as it was),\n"
        "2 for a wrong command line.");
    app.set_version_flag("--version", std::string(kProgramName) + " " + TESSARON_VERSION);

    import::ImportOptions options;
    app.add_flag("--strict", options.Strict,
                 "Fail, writing nothing, when a pixel's colour is not in the sprite palette");
    // CheckedTransformer accepts a name in any letter case and stores its CodingChoice, so
    // --coding RUNS gives Runs and an unlisted name fails parsing.
    const std::map<std::string, import::CodingChoice> codings = {
        {"keep", import::CodingChoice::Keep}, {"plain", import::CodingChoice::Plain}, {"runs", import::CodingChoice::Runs}};
    app.add_option("--coding", options.Coding,
                   "Span coding of changed frames: keep (that of the record replaced; new frames get runs, "
                   "the default), plain or runs")
        ->type_name("CODING")
        ->transform(CLI::CheckedTransformer(codings, CLI::ignore_case));
    // Each positional is required, so leaving one out fails parse and returns kExitUsage.
    app.add_option("ARCHIVE", options.Archive, "The FLX archive whose frames are replaced; read only")->required();
    app.add_option("DIR", options.Folder, "The folder of frame files and sheets")->required();
    app.add_option("OUT", options.Out, "The new archive; replaced only by a complete one")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as ParseError; app.exit prints them and returns 0,
        // which stays kExitOk, while a real error gives a nonzero status that maps to kExitUsage.
        const int status = app.exit(e, out, err);
        return status == 0 ? kExitOk : kExitUsage;
    }

    StreamListener listener(err);
    import::ImportReport report;
    if (const auto error = import::RunImport(options, listener, report)) {
        err << kProgramName << ": " << import::ErrorLine(*error, options.Archive) << '\n';
        return kExitFailed;
    }
    out << kProgramName << ": " << import::SummaryLine(options.Out, report) << '\n';
    return kExitOk;
}

}  // namespace tessaron::importer
