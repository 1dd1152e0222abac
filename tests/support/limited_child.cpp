#include "limited_child.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "fixtures.h"

namespace tessaron::testing {

namespace {

// Work in this process ignores SIGXFSZ, so that a write past the limit
// fails with EFBIG; a program gets the default disposition, as from a
// shell, and has to look after the signal itself.
void LimitFileSize(std::optional<uint64_t> limit, bool ignoreSignal) {
    std::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);  // kept across exec
    if (limit) {
        const rlimit r{*limit, *limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
}

// Runs `child` in a forked process (see RunInChild); Status is its exit
// status, or -1 when it could not start or did not exit normally.
ChildResult Fork(const std::function<void(int)>& child) {
    const ForkedChild run = RunInChild(child);
    ChildResult result;
    result.Output = run.Output;
    if (run.Started && WIFEXITED(run.WaitStatus)) result.Status = WEXITSTATUS(run.WaitStatus);
    return result;
}

bool IsRoot() { return ::geteuid() == 0; }

// The ordinary user's ids: nobody's, or the usual 65534 where the password
// file lacks it.
std::pair<uid_t, gid_t> OrdinaryUser() {
    if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
    return {65534, 65534};
}

// In a child: gives up root for the ordinary user when asked to.  False
// when that fails, so that the child can say so rather than run as root.
bool Become(RunAs who) {
    if (who == RunAs::Tester || !IsRoot()) return true;
    const auto [uid, gid] = OrdinaryUser();
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

void Say(int fd, const std::string& text) {
    const ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
}

}  // namespace

void HandToOrdinaryUser(const std::filesystem::path& folder) {
    if (!IsRoot()) return;
    const auto user = OrdinaryUser();  // not a structured binding: lambdas cannot capture those in clang 14
    std::error_code ec;
    auto give = [&](const std::filesystem::path& p) {
        if (::lchown(p.c_str(), user.first, user.second) != 0)
            throw std::runtime_error("cannot hand " + p.string() + " to the ordinary user: " + std::strerror(errno));
    };
    give(folder);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
        give(it->path());
    if (ec) throw std::runtime_error("cannot walk " + folder.string() + ": " + ec.message());
}

namespace {

// In a forked child: runs `work` and sends back what it returns.
[[noreturn]] void Work(int out, const std::function<std::string()>& work) {
    std::string text;
    try {
        text = work();
    } catch (const std::exception& e) {
        text = std::string("unexpected exception: ") + e.what();
    }
    const bool written = ::write(out, text.data(), text.size()) == ssize_t(text.size());
    ::_exit(written ? 0 : 1);
}

void LimitAddressSpace(uint64_t bytes) {
    if (!AddressSpaceCanBeLimited()) return;
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

ChildResult RunWithFileSizeLimit(std::optional<uint64_t> limit, const std::function<std::string()>& work,
                                 RunAs who) {
    return Fork([&](int out) {
        LimitFileSize(limit, true);
        if (!Become(who)) {
            Say(out, "cannot become an ordinary user");
            ::_exit(1);
        }
        Work(out, work);
    });
}

ChildResult RunWithAddressSpaceLimit(uint64_t bytes, const std::function<std::string()>& work) {
    return Fork([&](int out) {
        LimitAddressSpace(bytes);
        Work(out, work);
    });
}

namespace {

// In a forked child: runs the program with stderr going to `err`.
[[noreturn]] void Exec(int err, const std::vector<std::string>& argv, RunAs who) {
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Opened before giving up root: the ordinary user may not be able to
    // reach the build folder, only run the program itself.
    const int program = ::open(args[0], O_RDONLY | O_CLOEXEC);
    if (!Become(who)) {
        Say(err, "cannot become an ordinary user");
        ::_exit(125);
    }
    ::fexecve(program, args.data(), environ);
    ::_exit(126);
}

}  // namespace

ChildResult RunProgramWithFileSizeLimit(std::optional<uint64_t> limit, const std::vector<std::string>& argv,
                                        RunAs who) {
    return Fork([&](int err) {
        LimitFileSize(limit, false);
        Exec(err, argv, who);
    });
}

bool AddressSpaceCanBeLimited() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

ChildResult RunProgramWithAddressSpaceLimit(uint64_t bytes, const std::vector<std::string>& argv) {
    return Fork([&](int err) {
        LimitAddressSpace(bytes);
        Exec(err, argv, RunAs::Tester);
    });
}

std::vector<FolderEntry> Snapshot(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        FolderEntry entry{e.path().filename().string(), {}};
        if (e.is_regular_file()) entry.Bytes = ReadFileBytes(e.path().string());
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return entries;
}

}  // namespace tessaron::testing
