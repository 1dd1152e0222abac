// Tessaron Explorer: a viewer and exporter for FLX sprite archives.
//   tessaron-explorer [OPTION]... [ARCHIVE]
// opens ARCHIVE at start, as File > Open would.  The command line is read
// before Qt starts, so that help and usage errors need no display.
#include <iostream>

#include "core/shell/program_shell.h"
#include "gui/mainwindow/viewer.h"
#include "programs/tessaron-explorer/viewer_command_line.h"

int main(int argc, char** argv) {
    return tessaron::program::RunProgram("tessaron-explorer", [&] {
        const auto arguments = tessaron::viewer::ReadViewerArguments(argc, argv, std::cout, std::cerr);
        if (arguments.Exit) return *arguments.Exit;
        return tessaron::RunViewer(argc, argv, arguments.Operands);
    });
}
