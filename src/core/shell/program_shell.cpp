#include "core/shell/program_shell.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <span>
#include <streambuf>

#include "core/files/write_all.h"

namespace tessaron::program {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> stopSignal{0};
// The dispositions a StoppableRun replaced, put back when it ends.
struct sigaction previousActions[std::size(kStopSignals)];
int stoppableRuns = 0;

void AskToStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

// std::cout's buffer while a program runs: it writes to descriptor 1
// itself, so that the reason of the first failed write is kept for the
// message at the end, however long ago it happened.  Line by line on a
// terminal, so that stdout and stderr keep their order there.
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() : lineByLine_(::isatty(STDOUT_FILENO) == 1) { setp(buffer_, buffer_ + sizeof buffer_); }
    // 0 when everything written got out, otherwise the first errno.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!WriteOut()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        if (lineByLine_ && c == '\n' && !WriteOut()) return traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::streamsize put = std::streambuf::xsputn(text, count);
        if (lineByLine_ && std::memchr(text, '\n', size_t(put)) && !WriteOut()) return 0;
        return put;
    }
    int sync() override { return WriteOut() ? 0 : -1; }

private:
    // Writes what is buffered; what cannot be written is dropped, as
    // stdio drops it, and the first reason is kept.
    bool WriteOut() {
        const std::span<const uint8_t> buffered(reinterpret_cast<const uint8_t*>(pbase()), size_t(pptr() - pbase()));
        if (error_ == 0 && !WriteAll(STDOUT_FILENO, buffered)) error_ = errno;
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    char buffer_[1 << 16];
    bool lineByLine_;
    int error_ = 0;
};

// While it lives, std::cout writes through a StdoutBuffer.
class CheckedStdout {
public:
    CheckedStdout() : previous_(std::cout.rdbuf(&buffer_)) {}
    ~CheckedStdout() { std::cout.rdbuf(previous_); }
    // Flushes what is left; empty when everything got out, otherwise the
    // system's reason ("No space left on device").
    std::string Close() {
        std::cout.flush();
        // A stdout closed before the program started has nothing to lose.
        if (buffer_.Error() == 0 || buffer_.Error() == EBADF) return {};
        return std::strerror(buffer_.Error());
    }

private:
    StdoutBuffer buffer_;
    std::streambuf* previous_;
};

void RaiseStopSignalAgain() {
    if (const int signal = StopSignal()) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

std::string ProgramLine(const std::string& program, const std::string& message) {
    return program + ": " + message + "\n";
}

int RunProgram(const std::string& program, const std::function<int()>& work) {
    std::signal(SIGXFSZ, SIG_IGN);
    CheckedStdout checkedStdout;
    int status;
    try {
        status = work();
    } catch (const std::exception& e) {
        std::cerr << ProgramLine(program, e.what());
        status = kExitFailed;
    }
    if (const std::string reason = checkedStdout.Close(); !reason.empty()) {
        std::cerr << ProgramLine(program, "write error: " + reason);
        status = kExitFailed;
    }
    RaiseStopSignalAgain();
    // Nothing can be said about stderr failing, but it still fails the run.
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) status = kExitFailed;
    return status;
}

StoppableRun::StoppableRun() {
    if (stoppableRuns++ > 0) return;
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
    }
}

StoppableRun::~StoppableRun() {
    if (--stoppableRuns > 0) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &previousActions[i], nullptr);
}

bool StopRequested() { return StopSignal() != 0; }
int StopSignal() { return stopSignal.load(std::memory_order_relaxed); }
void ForgetStopRequest() { stopSignal.store(0, std::memory_order_relaxed); }

}  // namespace tessaron::program
