// How tessaron-export shows its progress and problems on stderr.
#pragma once

#include <chrono>
#include <ostream>

#include "programs/tessaron-export/export_run.h"

namespace tessaron::cli {

// Problems one line each, and the summary unless `quiet`; for stderr that
// is not a terminal, or when no bar is wanted.
class PlainReporter : public Reporter {
public:
    explicit PlainReporter(std::ostream& err, bool quiet = false) : err_(err), quiet_(quiet) {}
    void Progress(size_t, size_t) override {}
    void Problem(const std::string& message) override;
    void Summary(const std::string& line) override;

private:
    std::ostream& err_;
    bool quiet_;
};

// A progress bar redrawn in place, for stderr on a terminal.  Problems
// clear the bar, print their line and let the bar come back below them
// while the run goes on; once it is over the bar is cleared for good, so
// that the last line on the terminal is the run's last word.
class TerminalReporter : public Reporter {
public:
    explicit TerminalReporter(std::ostream& err) : err_(err) {}
    ~TerminalReporter() override { Finish(); }
    void Progress(size_t done, size_t total) override;
    void Problem(const std::string& message) override;
    void Summary(const std::string& line) override;
    void RunOver() override;
    // Ends the bar's line if it is still drawn.
    void Finish();

private:
    void Draw(size_t done, size_t total);
    void Clear();
    std::ostream& err_;
    bool drawn_ = false;
    bool over_ = false;
    size_t lastDone_ = 0, lastTotal_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The prefix of every line the program writes to stderr.
inline constexpr const char* kProgramName = "tessaron-export";

}  // namespace tessaron::cli
