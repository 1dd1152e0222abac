// The command line of tessaron-import.
#pragma once

#include <ostream>

namespace tessaron::importer {

inline constexpr const char* kProgramName = "tessaron-import";


// The whole program: help goes to `out`; notices, errors, usage errors
// (status 2) and the summary to `err`, each line prefixed with the
// program's name.  Returns one of the exit statuses of every program.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tessaron::importer
