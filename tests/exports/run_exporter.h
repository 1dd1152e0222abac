// tessaron-export run in this process, for comparing the viewer's exports
// with the files the command line writes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace tessaron::testing {

// Runs `tessaron-export OPTIONS... ARCHIVE FOLDER`; returns its exit status.
inline int RunExporter(const std::string& archive, const std::string& folder, std::vector<std::string> options) {
    std::vector<std::string> args = {"tessaron-export"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(archive);
    args.push_back(folder);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    return cli::Main(int(argv.size()), argv.data(), out, err, false);
}

}  // namespace tessaron::testing
