// tessaron-export: exports or lists the frames of an FLX sprite archive.
#include <unistd.h>

#include <iostream>

#include "core/shell/program_shell.h"
#include "programs/tessaron-export/command_line.h"
#include "programs/tessaron-export/reporters.h"

int main(int argc, char** argv) {
    return tessaron::program::RunProgram(tessaron::cli::kProgramName, [&] {
        return tessaron::cli::Main(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    });
}
