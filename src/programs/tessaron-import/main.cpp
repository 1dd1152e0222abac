// tessaron-import: puts edited frames back into an FLX sprite archive.
#include <exception>
#include <iostream>

#include "programs/tessaron-import/command_line.h"

int main(int argc, char** argv) {
    try {
        return tessaron::importer::Main(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << tessaron::importer::kProgramName << ": " << e.what() << '\n';
        return tessaron::importer::kExitFailed;
    }
}
