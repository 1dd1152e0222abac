// Tessaron Explorer: a viewer and exporter for FLX sprite archives.
//   tessaron-explorer [OPTION]... [ARCHIVE]
// opens ARCHIVE at start, as File > Open would; RunViewer reads the command
// line (--help, --version, Qt's own options).
#include <csignal>

#include "gui/mainwindow/viewer.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG and the export
    // reports "Stream write error on FILE: File too large", instead of the
    // program being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    return tessaron::RunViewer(argc, argv);
}
