// What every program does around its own work, the same way in each: the
// exit statuses, how a line on stderr starts, the signals, and the check
// that what went to stdout really got out.
#pragma once

#include <functional>
#include <string>

namespace tessaron::program {

// The exit statuses of every program.
constexpr int kExitDone = 0;    // everything asked for was done
constexpr int kExitFailed = 1;  // something could not be read, used or written
constexpr int kExitUsage = 2;   // the command line is wrong

// "tessaron-import: 3 frames replaced\n": every line a program writes to
// stderr names the program first, as the standard tools do.
std::string ProgramLine(const std::string& program, const std::string& message);

// Runs a program's work and returns the status for main to return:
// - SIGXFSZ is ignored, so that a write past a file-size limit (ulimit -f)
//   fails with "File too large" and is reported like any failed write
//   instead of killing the program without a word;
// - an exception that escapes `work` is reported as "PROGRAM: what" and the
//   status is kExitFailed;
// - stdout is flushed and closed once the work is done; when that fails
//   ("--help > /dev/full") the program says "PROGRAM: write error: REASON"
//   and the status is kExitFailed, as the standard tools do;
// - a signal that stopped a StoppableRun is raised again at the end, so
//   that whoever started the program learns how it ended.
// SIGPIPE keeps the disposition the program was started with.
int RunProgram(const std::string& program, const std::function<int()>& work);

// While one of these lives, Ctrl-C (SIGINT), SIGTERM and SIGHUP do not end
// the program at once: StopRequested becomes true and the run is expected
// to stop at its next step, leaving only whole files, and RunProgram raises
// the signal again at the end.  Outside it, and for a signal the program
// was started with ignored (nohup), the signals act as they would anyway.
class StoppableRun {
public:
    StoppableRun();
    ~StoppableRun();
    StoppableRun(const StoppableRun&) = delete;
    StoppableRun& operator=(const StoppableRun&) = delete;
};

// True once a signal has asked the run to stop.
bool StopRequested();
// The signal that asked the run to stop, or 0.
int StopSignal();
// Forgets a stop asked for earlier: for a run whose work was done when the
// signal came (it then ends as done, and says so), and for tests that run
// programs in-process.
void ForgetStopRequest();

}  // namespace tessaron::program
