/*
 * Splits the viewer's arguments before Qt starts. Qt's own options are recognised and left out,
 * and the rest goes to the shared CommandLine parser, which knows one --quiet flag and one ARCHIVE
 * operand. argv itself is not changed, so Qt still sees its options when the application object is
 * created.
 */
#include "programs/tessaron-explorer/viewer_command_line.h"

#include <algorithm>
#include <iterator>

#include "core/shell/command_line_parser.h"

namespace tessaron::viewer {
namespace {

// The options QGuiApplication and QApplication take out of the arguments,
// written with one dash (Qt takes two as well), and those of them that
// take the next argument as their value.
const char* const kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-session", "-display", "-geometry", "-title", "-name", "-style", "-stylesheet"};
const char* const kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-testability"};

bool IsOneOf(const std::string& arg, const auto& names) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return arg == name; });
}

// How many arguments from `arg` on are Qt's: 0, 1, or 2 for an option and
// its value.
int QtArguments(std::string arg) {
    // Qt accepts two dashes too, so --style=fusion is looked at as -style=fusion.
    if (arg.starts_with("--")) arg.erase(0, 1);
    if (IsOneOf(arg, kQtFlags)) return 1;
    // A value may follow '=': -style=fusion counts as 1 argument and -style fusion as 2, because
    // there the value is the next argument; -qmljsdebugger takes its value only after '=', so it
    // always counts as 1.
    const std::string name = arg.substr(0, arg.find('='));
    if (!IsOneOf(name, kQtOptionsWithValue) && name != "-qmljsdebugger") return 0;
    return name.size() < arg.size() || name == "-qmljsdebugger" ? 1 : 2;
}

program::CommandLine ViewerCommandLine(bool& quiet) {
    program::CommandLine line(
        "tessaron-explorer", {"[OPTION]... [ARCHIVE]"},
        "Views the blocks and frames of an FLX sprite archive in the game's palette; exports frames as 8-bit BMP "
        "or PNG files and blocks as animated GIFs, and puts edited frames back into an archive (File > Import "
        "Frames). Qt's own options, such as -platform or -style, are taken too.");
    line.Operand("ARCHIVE", "The FLX archive to open");
    line.Flag("--quiet", 'q', "Print errors only (the viewer says nothing else on the terminal anyway)", quiet);
    line.Section("Examples", "  tessaron-explorer shapes.flx\n      Opens shapes.flx.");
    return line;
}

}  // namespace

ViewerArguments ReadViewerArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // own keeps argv[0] in front, because Parse is given a whole argument vector.
    std::vector<const char*> own{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // After --, everything, the -- included, goes to the parser unfiltered, so an archive
        // named like a Qt option can still be given.
        if (std::string(argv[i]) == "--") {
            own.insert(own.end(), argv + i, argv + argc);
            break;
        }
        const int qt = QtArguments(argv[i]);
        if (qt == 0) own.push_back(argv[i]);
        // Skips the value of a two-argument Qt option; for 0 and 1 the loop's own step is enough.
        i += std::max(qt, 1) - 1;
    }
    bool quiet = false;
    const program::CommandLine line = ViewerCommandLine(quiet);
    const program::CommandLine::Result parsed = line.Parse(int(own.size()), own.data(), out, err);
    ViewerArguments arguments{parsed.Exit, parsed.Operands};
    // The parser may take several operands; a second one is a usage error that names it.
    if (!arguments.Exit && arguments.Operands.size() > 1)
        arguments.Exit = line.UsageError(err, "unexpected argument '" + arguments.Operands[1] + "'");
    return arguments;
}

}  // namespace tessaron::viewer
