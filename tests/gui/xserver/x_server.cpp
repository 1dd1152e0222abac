#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaron::testing {

namespace {

constexpr int kStartTimeoutMs = 10000;

// Xvfb's path, found as the shell would find it.
std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// One connection for one question, closed again.
class Connection {
public:
    explicit Connection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Connection() {
        if (display_) XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ::Display* get() const { return display_; }

private:
    ::Display* display_;
};

bool PidOf(::Display* display, Window window, pid_t& pid) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) != Success || !data) {
        return false;
    }
    const bool found = format == 32 && items == 1;
    if (found) pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return found;
}

std::string NameOf(::Display* display, Window window) {
    XTextProperty text{};
    if (!XGetWMName(display, window, &text) || !text.value) return {};
    std::string name(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return name;
}

}  // namespace

XvfbServer::~XvfbServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

bool XvfbServer::Start() {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        problem_ = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        problem_ = std::string("no fork: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (::poll(&wait, 1, kStartTimeoutMs) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start";
        return false;
    }
    display_ = ":" + number;
    return true;
}

std::vector<XWindow> MappedWindowsOf(const std::string& displayName, pid_t pid) {
    std::vector<XWindow> windows;
    Connection connection(displayName);
    ::Display* display = connection.get();
    if (!display) return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        pid_t owner = 0;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (!PidOf(display, children[i], owner) || owner != pid) continue;
        windows.push_back({children[i], NameOf(display, children[i]), attributes.width, attributes.height});
    }
    if (children) XFree(children);
    return windows;
}

bool RequestClose(const std::string& displayName, unsigned long window) {
    Connection connection(displayName);
    ::Display* display = connection.get();
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return true;
}

}  // namespace tessaron::testing
