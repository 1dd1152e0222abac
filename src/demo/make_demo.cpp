// tessaron-make-demo OUT.flx: writes the demo archive.
#include <iostream>
#include <string>

#include "archive_builder.h"
#include "command_line_parser.h"
#include "demo_archive.h"

// Exactly one operand is accepted; the parser's help and diagnostic text goes to the given
// streams, and any exit status it settles on is returned before anything is written.
int main(int argc, char** argv) {
    tessaron::program::CommandLine line(
        "tessaron-make-demo", {"[OPTION]... OUT"},
        "Writes the demo FLX archive: sprites drawn in code, in the game palette's colours, with empty entries, "
        "tiny frames, a block without frames and frames in both span codings.");
    line.Operand("OUT", "The archive to write (replaced when it exists)");
    line.Section("Examples", "  tessaron-make-demo demo.flx\n      Writes the demo archive to demo.flx.");
    const auto parsed = line.Parse(argc, argv, std::cout, std::cerr);
    // When Parse has already settled the outcome, that status is the program's, and no archive is
    // written.
    if (parsed.Exit) return *parsed.Exit;
    if (parsed.Operands.empty()) return line.UsageError(std::cerr, "no OUT given: name the archive to write");
    if (parsed.Operands.size() > 1) return line.UsageError(std::cerr, "unexpected argument '" + parsed.Operands[1] + "'");

    const std::string& out = parsed.Operands[0];
    // The whole archive is built in memory by DemoArchive and handed over as one byte buffer.
    if (!tessaron::writer::WriteFileBytes(out, tessaron::demo::DemoArchive().Bytes())) {
        std::cerr << line.Program() << ": cannot write " << out << '\n';
        // Failure is reported with the program's name and gives exit status 1; success gives 0.
        return 1;
    }
    return 0;
}
