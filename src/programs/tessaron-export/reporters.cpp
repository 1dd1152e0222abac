/*
 * Writes the export's stderr lines, each prefixed with the program name, either plainly or around
 * a one-line progress bar. The terminal reporter draws the bar in place with a carriage return,
 * erases it before any other line, and redraws it after a problem. drawn_ records whether the bar
 * is on screen, and over_ stops all further drawing once RunOver is called.
 */
#include "programs/tessaron-export/reporters.h"

#include <string>

#include "core/shell/program_shell.h"

namespace tessaron::cli {

void PlainReporter::Problem(const std::string& message) {
    err_ << program::ProgramLine(kProgramName, message) << std::flush;
}

void PlainReporter::Summary(const std::string& line) {
    if (!quiet_) err_ << program::ProgramLine(kProgramName, line) << std::flush;
}

void TerminalReporter::Progress(size_t done, size_t total) {
    if (over_) return;
    lastDone_ = done;
    lastTotal_ = total;
    // Redrawing for every small frame would cost more than the export.
    const auto now = std::chrono::steady_clock::now();
    // The final frame always draws, and so does the first call after the bar was cleared;
    // otherwise draws are at least 50 ms apart, so a call 20 ms after the last draw only records
    // done and total.
    if (done != total && drawn_ && now - lastDraw_ < std::chrono::milliseconds(50)) return;
    lastDraw_ = now;
    Draw(done, total);
}

void TerminalReporter::Problem(const std::string& message) {
    Clear();
    err_ << program::ProgramLine(kProgramName, message);
    // Puts the last known progress back below the problem line, unless no progress has arrived yet
    // or the run is over.
    if (lastTotal_ > 0 && !over_) Draw(lastDone_, lastTotal_);
    err_ << std::flush;
}

void TerminalReporter::Summary(const std::string& line) {
    Clear();
    err_ << program::ProgramLine(kProgramName, line) << std::flush;
}

void TerminalReporter::RunOver() {
    Clear();
    over_ = true;
    err_ << std::flush;
}

void TerminalReporter::Finish() {
    if (drawn_) err_ << '\n' << std::flush;
    drawn_ = false;
}

void TerminalReporter::Draw(size_t done, size_t total) {
    constexpr size_t kBarWidth = 40;
    // A total of 0 shows a full bar instead of dividing by zero; 3 of 8 frames fills 3*40/8 = 15
    // cells.
    const size_t filled = total ? done * kBarWidth / total : kBarWidth;
    err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << done
         << '/' << total << std::flush;
    drawn_ = true;
}

void TerminalReporter::Clear() {
    // Carriage return followed by erase-to-end-of-line removes the bar in place; nothing is
    // written when no bar is on screen.
    if (drawn_) err_ << "\r\033[K";
    drawn_ = false;
}

}  // namespace tessaron::cli
