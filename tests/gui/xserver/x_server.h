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

}  // namespace tessaron::testing
