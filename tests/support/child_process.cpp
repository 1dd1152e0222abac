/*
 * Runs test work in a forked child and collects its output. RunInChild links the child to the
 * parent through a pipe; the parent reads the pipe to its end and then waits for the child.
 * RunProgram builds on it by executing a program in the child, with input from /dev/null and
 * output sent to temporary files. It then reads those files and decodes the wait status.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace tessaron::testing {

namespace {

// Reads until end of file or an error, retrying reads interrupted by a signal.
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

}  // namespace

ForkedChild RunInChild(const std::function<void(int out)>& child) {
    ForkedChild result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // If the work returns instead of exiting, the child still ends with status 127 and never
        // runs the parent's code.
        child(fds[1]);
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed before anything else, so the read below sees end of file
    // once the child exits.
    if (pid < 0) {
        ::close(fds[0]);
        return result;
    }
    result.Started = true;
    // The pipe is drained before waiting, so a child writing more than the pipe holds cannot block
    // forever.
    result.Output = ReadToEnd(fds[0]);
    ::close(fds[0]);
    while (::waitpid(pid, &result.WaitStatus, 0) < 0 && errno == EINTR) {}
    return result;
}

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& stdoutFile,
                      const std::vector<std::string>& environment) {
    ProgramRun run;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (!out || !err) return run;
    // The pipe is left unused; output reaches the temporary files, which the child inherits
    // through the fork.
    const ForkedChild child = RunInChild([&](int) {
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(stdoutFile.empty() ? ::fileno(out) : ::open(stdoutFile.c_str(), O_WRONLY), 1);
        ::dup2(::fileno(err), 2);
        // The settings change only the child's environment, just before the exec.
        for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    });
    // Status stays -1 and Signal 0 when the child was never started.
    if (child.Started && WIFEXITED(child.WaitStatus)) run.Status = WEXITSTATUS(child.WaitStatus);
    if (child.Started && WIFSIGNALED(child.WaitStatus)) run.Signal = WTERMSIG(child.WaitStatus);
    // The child's writes moved the shared file offset, so each file is rewound before it is read.
    for (auto [file, text] : {std::pair{out, &run.Out}, std::pair{err, &run.Err}}) {
        std::rewind(file);
        *text = ReadToEnd(::fileno(file));
        std::fclose(file);
    }
    return run;
}

}  // namespace tessaron::testing
