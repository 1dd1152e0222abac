// Tessaron Explorer: a viewer and exporter for FLX sprite archives.
//   tessaron-explorer [OPTION]... [ARCHIVE]
// opens ARCHIVE at start, as File > Open would; RunViewer reads the command
// line (--help, --version, Qt's own options).
#include "core/shell/program_shell.h"
#include "gui/mainwindow/viewer.h"

int main(int argc, char** argv) {
    return tessaron::program::RunProgram("tessaron-explorer", [&] { return tessaron::RunViewer(argc, argv); });
}
