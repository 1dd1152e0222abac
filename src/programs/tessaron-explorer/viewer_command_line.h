// The viewer's command line, read before Qt starts, so that --help,
// --version and a wrong command line need no display.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessaron::viewer {

struct ViewerArguments {
    std::optional<int> Exit;            // set when the program ends here
    std::vector<std::string> Operands;  // at most one: the archive to open
};

// Reads the arguments after argv[0], leaving Qt's own options (-platform
// offscreen, --style=fusion, ...) to Qt: help and the version go to `out`,
// a usage error to `err` (exit 2).
ViewerArguments ReadViewerArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tessaron::viewer
