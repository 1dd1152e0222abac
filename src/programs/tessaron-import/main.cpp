// tessaron-import: puts edited frames back into an FLX sprite archive.
#include <iostream>

#include "core/shell/program_shell.h"
#include "programs/tessaron-import/command_line.h"

int main(int argc, char** argv) {
    return tessaron::program::RunProgram(tessaron::importer::kProgramName, [&] {
        return tessaron::importer::Main(argc, argv, std::cout, std::cerr);
    });
}
