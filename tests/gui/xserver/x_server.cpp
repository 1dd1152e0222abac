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

// A program's path, found as the shell would find it.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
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

// Starts `path` with `arguments` (argv[0] first) in a child whose standard
// streams go to /dev/null, on `display` when one is given; the child closes
// `closeInChild` (when not -1).  The child's pid, or -1 with `problem` set.
pid_t StartQuietly(const std::string& path, const std::vector<std::string>& arguments, const std::string& display,
                   int closeInChild, std::string& problem) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        problem = std::string("no fork: ") + std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        if (closeInChild >= 0) ::close(closeInChild);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

XvfbServer::~XvfbServer() { Stop(pid_); }

bool XvfbServer::Start() {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        problem_ = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    pid_ = StartQuietly(xvfb,
                        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                        "", fds[0], problem_);
    if (pid_ < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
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

WindowManager::~WindowManager() { Stop(pid_); }

bool WindowManager::Start(const std::string& display, const std::string& program) {
    const std::string path = FindProgram(program);
    if (path.empty()) {
        problem_ = program + " is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    pid_ = StartQuietly(path, {program}, display, -1, problem_);
    if (pid_ < 0) return false;
    // A window manager announces that it manages screen 0 by owning WM_S0,
    // but frames new windows only once it has set itself up: it is ready
    // when it has put a window of ours into a frame of its own.
    Connection connection(display);
    if (!connection.get()) {
        problem_ = "cannot reach " + display;
        return false;
    }
    ::Display* x = connection.get();
    const Atom managerSelection = XInternAtom(x, "WM_S0", False);
    Window probe = None;
    for (int waited = 0; waited < kStartTimeoutMs; waited += 10) {
        if (probe == None && XGetSelectionOwner(x, managerSelection) != None) {
            probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
            XSelectInput(x, probe, StructureNotifyMask);
        }
        // Mapped again every 100 ms: a map that came before the manager
        // took over the root is not framed.
        if (probe != None && waited % 100 == 0) {
            XUnmapWindow(x, probe);
            XMapWindow(x, probe);
            XFlush(x);
        }
        XEvent event;
        while (probe != None && XCheckTypedWindowEvent(x, probe, ReparentNotify, &event)) {
            if (event.xreparent.parent != DefaultRootWindow(x)) {
                XDestroyWindow(x, probe);
                XSync(x, False);
                return true;
            }
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = program + " ended before it managed the screen";
            return false;
        }
        ::usleep(10000);
    }
    problem_ = program + " did not manage the screen within 10 s";
    return false;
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

namespace {

// Sends a client message of `type` about `window`, with `value` as its
// first datum and the current time as its second, to `target`.
bool SendClientMessage(const std::string& displayName, unsigned long window, const char* type,
                       auto value, bool toRoot) {
    Connection connection(displayName);
    ::Display* display = connection.get();
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(value(display));
    event.xclient.data.l[1] = CurrentTime;
    // The window manager hears requests sent to the root; a window hears
    // its own.
    const Window target = toRoot ? DefaultRootWindow(display) : window;
    const long mask = toRoot ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask;
    XSendEvent(display, target, False, mask, &event);
    XSync(display, False);
    return true;
}

}  // namespace

bool RequestClose(const std::string& displayName, unsigned long window) {
    return SendClientMessage(displayName, window, "WM_PROTOCOLS",
                             [](::Display* d) { return XInternAtom(d, "WM_DELETE_WINDOW", False); }, false);
}

bool ActivateAsTaskbar(const std::string& displayName, unsigned long window) {
    // 2: the request comes from a pager or taskbar, that is the user's choice.
    return SendClientMessage(displayName, window, "_NET_ACTIVE_WINDOW", [](::Display*) { return 2L; }, true);
}

}  // namespace tessaron::testing
