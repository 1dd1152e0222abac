// A private X server for the tests that only a real one can run, and the
// few things they ask of it about another program's windows.  Kept apart
// from Qt: Xlib's macros clash with Qt's names.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaron::testing {

// An Xvfb started for the test, stopped with the object.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb on a display it finds free.  False, with the reason in
    // Problem(), when there is no Xvfb or it does not come up.
    bool Start();
    const std::string& Display() const { return display_; }  // ":N"
    const std::string& Problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

// A window manager run on a test's X server, stopped with the object, so
// that windows are placed, framed and activated by its rules instead of
// by whoever asks.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts `program` (found on PATH) on `display` and waits until it
    // manages the screen (it owns the WM_S0 selection).  False, with the
    // reason in Problem(), when it is not installed or does not take over.
    bool Start(const std::string& display, const std::string& program);
    const std::string& Problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::string problem_;
};

// A top-level window of some program that is on the screen (mapped).
struct XWindow {
    unsigned long Id = 0;
    std::string Name;  // its title
    int Width = 0;
    int Height = 0;
};

// The mapped top-level windows of process `pid` on `display`.
std::vector<XWindow> MappedWindowsOf(const std::string& display, pid_t pid);

// Asks `window` to close, as a window manager's close button does
// (WM_DELETE_WINDOW).  False when the display cannot be reached.
bool RequestClose(const std::string& display, unsigned long window);

// Asks the window manager to activate `window` as a taskbar does when the
// user clicks the window's button (_NET_ACTIVE_WINDOW from a pager), which
// a window manager grants whatever its rules against focus stealing.
// Without a window manager nobody answers.  False when the display cannot
// be reached.
bool ActivateAsTaskbar(const std::string& display, unsigned long window);

}  // namespace tessaron::testing
