// Running a piece of test work in a forked child process, so that limits,
// crashes and signals stay with the child.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessaron::testing {

struct ForkedChild {
    bool Started = false;  // false when no pipe or no child could be made
    int WaitStatus = 0;    // as waitpid reports it
    std::string Output;    // everything the child wrote to its pipe
};

// Forks; the child runs `child` with the write end of a pipe and must end
// with _exit.  Waits for the child and returns what came through the pipe.
ForkedChild RunInChild(const std::function<void(int out)>& child);

struct ProgramRun {
    int Status = -1;  // the exit status; -1 when it did not exit normally
    int Signal = 0;   // the signal that ended it, when one did
    std::string Out, Err;
};

// Runs the program at `path` with `args` (after argv[0]), its standard
// input empty, and collects what it writes to stdout and stderr.  With
// `stdoutFile` (such as "/dev/full") its stdout goes there instead, and Out
// stays empty.  `environment` holds NAME=VALUE settings added to the
// program's environment.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& stdoutFile = "", const std::vector<std::string>& environment = {});

}  // namespace tessaron::testing
