// The program shell: what a program's main gets from RunProgram (exit
// statuses, a checked stdout, escaped exceptions, SIGXFSZ) and how Ctrl-C
// and its kin reach a StoppableRun, each in a child process so that the
// signals and the closed stdout stay there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <stdexcept>

#include "core/shell/program_shell.h"
#include "support/child_process.h"

namespace tessaron::testing {
namespace {

using program::RunProgram;

// Runs `work` under RunProgram in a child whose stdout is `stdoutFile` and
// whose stderr is the pipe; the child exits with RunProgram's status.
ForkedChild RunShell(const char* stdoutFile, const std::function<int()>& work) {
    return RunInChild([&](int pipe) {
        ::dup2(::open(stdoutFile, O_WRONLY), STDOUT_FILENO);
        ::dup2(pipe, STDERR_FILENO);
        const int status = RunProgram("tool", work);
        std::cerr.flush();
        ::_exit(status);
    });
}

int ExitStatus(const ForkedChild& child) { return WIFEXITED(child.WaitStatus) ? WEXITSTATUS(child.WaitStatus) : -1; }

TEST(ProgramShell, WhatCannotBeWrittenToStdoutFailsWithTheReason) {
    struct Case {
        const char* name;
        const char* stdoutFile;
        size_t bytes;  // written to stdout
        int status;    // the work's own
        int expected;
        const char* err;
    };
    const Case cases[] = {
        {"nothing written", "/dev/full", 0, 0, 0, ""},
        {"a short text", "/dev/full", 10, 0, 1, "tool: write error: No space left on device\n"},
        // Written out long before the end: the reason is still the first one.
        {"more than a buffer", "/dev/full", 1 << 20, 0, 1, "tool: write error: No space left on device\n"},
        {"a usage error stays 2", "/dev/null", 10, program::kExitUsage, 2, ""},
        {"a failed run stays 1", "/dev/full", 10, program::kExitFailed, 1,
         "tool: write error: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ForkedChild child = RunShell(c.stdoutFile, [&] {
            std::cout << std::string(c.bytes, 'x');
            return c.status;
        });
        EXPECT_EQ(ExitStatus(child), c.expected);
        EXPECT_EQ(child.Output, c.err);
    }
}

TEST(ProgramShell, AnEscapedExceptionIsNamedAndFails) {
    const ForkedChild child = RunShell("/dev/null", []() -> int { throw std::runtime_error("out of luck"); });
    EXPECT_EQ(ExitStatus(child), 1);
    EXPECT_EQ(child.Output, "tool: out of luck\n");
}

TEST(ProgramShell, AWritePastTheFileSizeLimitFailsInsteadOfKilling) {
    const ForkedChild child = RunShell("/dev/null", [] {
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        char name[] = "/tmp/tessaron-shell-XXXXXX";
        const int fd = ::mkstemp(name);
        ::unlink(name);
        const std::string bytes(200, 'x');
        const bool written = ::write(fd, bytes.data(), 100) == 100 && ::write(fd, bytes.data(), 100) < 0 && errno == EFBIG;
        return written ? 0 : 3;
    });
    EXPECT_EQ(ExitStatus(child), 0) << child.WaitStatus;
}

TEST(ProgramShell, AStoppableRunStopsAtItsNextStepAndEndsAsTheSignalAsks) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const ForkedChild child = RunInChild([&](int pipe) {
            const int status = RunProgram("tool", [&] {
                const program::StoppableRun run;
                std::raise(signal);
                // Still here: the run is asked to stop, not killed.
                const char said = program::StopRequested() && program::StopSignal() == signal ? 'y' : 'n';
                (void)!::write(pipe, &said, 1);
                return program::kExitFailed;
            });
            ::_exit(status + 10);  // not reached: the signal is raised again
        });
        EXPECT_EQ(child.Output, "y");
        EXPECT_TRUE(WIFSIGNALED(child.WaitStatus) && WTERMSIG(child.WaitStatus) == signal) << child.WaitStatus;
    }
}

TEST(ProgramShell, OutsideAStoppableRunSignalsActAsUsual) {
    // Not caught: the program ends at once.
    const ForkedChild plain = RunInChild([](int) {
        RunProgram("tool", [] {
            std::raise(SIGINT);
            return 0;
        });
        ::_exit(0);
    });
    EXPECT_TRUE(WIFSIGNALED(plain.WaitStatus) && WTERMSIG(plain.WaitStatus) == SIGINT);

    // Started with SIGHUP ignored (nohup): a run is not stopped by it.
    const ForkedChild nohup = RunInChild([](int) {
        std::signal(SIGHUP, SIG_IGN);
        const int status = RunProgram("tool", [] {
            const program::StoppableRun run;
            std::raise(SIGHUP);
            return program::StopRequested() ? 3 : 0;
        });
        ::_exit(status);
    });
    EXPECT_EQ(ExitStatus(nohup), 0) << nohup.WaitStatus;
}

}  // namespace
}  // namespace tessaron::testing
