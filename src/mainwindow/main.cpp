// Tessaron Explorer: a viewer and exporter for FLX sprite archives.
//   tessaron-explorer [ARCHIVE]
// opens ARCHIVE at start, as File > Open would.
#include "viewer.h"

int main(int argc, char** argv) { return tessaron::RunViewer(argc, argv); }
