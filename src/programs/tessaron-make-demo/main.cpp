// tessaron-make-demo OUT.flx: writes the demo archive.
#include <iostream>
#include <span>
#include <string>

#include "core/demo/demo_archive.h"
#include "core/files/debris.h"
#include "core/files/errors.h"
#include "core/files/safe_write.h"
#include "core/shell/command_line_parser.h"
#include "core/shell/program_shell.h"

namespace {

// Parses the command line, removes what an earlier stopped write left beside OUT, then builds the
// demo archive in memory and writes it in one step; returns the exit status.
int MakeDemo(int argc, char** argv) {
    bool quiet = false;  // leaves out the line naming what a killed writer left
    tessaron::program::CommandLine line(
        "tessaron-make-demo", {"[OPTION]... OUT"},
        "Writes the demo FLX archive: sprites drawn in code, in the game palette's colours, with empty entries, "
        "tiny frames, a block without frames and frames in both span codings.");
    line.Operand("OUT", "The archive to write (replaced only by a complete one; - for standard output)");
    line.Flag("--quiet", 'q', "Print errors only (no line naming what a stopped writer left, which is removed)", quiet);
    line.Section("Examples", "  tessaron-make-demo demo.flx\n      Writes the demo archive to demo.flx.");
    const auto parsed = line.Parse(argc, argv, std::cout, std::cerr);
    // An Exit value means the parser has already finished the run, either by showing help or by
    // reporting a bad option, so its status is returned unchanged.
    if (parsed.Exit) return *parsed.Exit;
    // Exactly one operand is accepted: none, or a second one, goes to UsageError, and the message
    // names the first extra operand.
    if (parsed.Operands.empty()) return line.UsageError(std::cerr, "no OUT given: name the archive to write");
    if (parsed.Operands.size() > 1) return line.UsageError(std::cerr, "unexpected argument '" + parsed.Operands[1] + "'");

    const std::string& out = parsed.Operands[0];
    // Leftovers are removed whether or not --quiet is given; the flag only hides the line naming
    // each removed path.
    for (const std::string& path : tessaron::RemoveDebrisBeside(out))
        if (!quiet) std::cerr << tessaron::program::ProgramLine(line.Program(), tessaron::DebrisRemovedLine(path));
    try {
        const std::vector<uint8_t> bytes = tessaron::demo::DemoArchive().Bytes();
        tessaron::WriteFileAtomically(out, std::span<const uint8_t>(bytes), tessaron::Durability::Synced);
    } catch (const tessaron::EFileError& error) {
        std::cerr << tessaron::program::ProgramLine(line.Program(), error.what());
        return tessaron::program::kExitFailed;
    }
    return tessaron::program::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    return tessaron::program::RunProgram("tessaron-make-demo", [&] { return MakeDemo(argc, argv); });
}
