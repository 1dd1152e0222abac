// The command line of tessaron-import.
#pragma once

#include <ostream>

namespace tessaron::importer {

inline constexpr const char* kProgramName = "tessaron-import";

constexpr int kExitOk = 0;      // OUT was written
constexpr int kExitFailed = 1;  // something could not be read or written; OUT is as it was

// The whole program: help and the summary go to `out`; notices, errors and
// usage errors (status 2) to `err`, each line prefixed with the program's
// name.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tessaron::importer
