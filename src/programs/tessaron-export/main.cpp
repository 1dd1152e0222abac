// tessaron-export: exports or lists the frames of an FLX sprite archive.
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>

#include "programs/tessaron-export/command_line.h"
#include "programs/tessaron-export/export_run.h"
#include "programs/tessaron-export/reporters.h"

namespace {

// Ctrl-C, a terminal hang-up and a polite kill stop the run before its next
// frame instead of killing it part-way through putting a file in place, so
// nothing half done stays behind.  Once the run has cleaned up, the signal
// is raised again for whoever started the program.
void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = tessaron::cli::InterruptRun;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // Past a file-size limit a write fails with EFBIG, which is reported
    // like any failed write, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
}

void RaiseInterruptAgain() {
    if (const int signal = tessaron::cli::RunInterruptedBy()) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CatchInterrupts();
    int status;
    try {
        status = tessaron::cli::Main(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    } catch (const std::exception& e) {
        std::cerr << tessaron::cli::kProgramName << ": " << e.what() << '\n';
        status = tessaron::cli::kExitFailed;
    }
    RaiseInterruptAgain();
    return status;
}
