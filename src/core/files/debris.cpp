/*
 * Finds and deletes the temporary files that killed writers leave. RemoveDebris reads the folder
 * once and deletes a file named with the prefix, a decimal PID and a hex counter only when that
 * PID is not this process, kill reports no such process, it is a regular file and it was last
 * modified at least a minute ago. FolderOfOut picks the folder for an output path, and
 * RemoveDebrisBeside joins the two.
 */
#include "core/files/debris.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tessaron {
namespace {

constexpr std::string_view kPrefix = ".tessaron-";
constexpr time_t kUntouchedSeconds = 60;

// The writer's process ID in a name ".tessaron-PID-HEX", or 0 for any
// other name.
pid_t WriterOf(std::string_view name) {
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    const size_t dash = name.find('-');
    // dash > 9 caps the PID at nine digits; for ".tessaron-123-9f" dash is 3, the PID "123" and
    // the counter "9f".
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size()) return 0;
    const std::string_view pid = name.substr(0, dash), counter = name.substr(dash + 1);
    if (pid.find_first_not_of("0123456789") != std::string_view::npos ||
        counter.find_first_not_of("0123456789abcdef") != std::string_view::npos || counter.size() > 16)
        return 0;
    return pid_t(std::strtol(std::string(pid).c_str(), nullptr, 10));
}

// Only ESRCH counts as gone: EPERM means the process exists under another user, so its file stays.
bool IsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::vector<std::string> RemoveDebris(const std::string& folder) {
    std::vector<std::string> removed;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return removed;
    const int fd = ::dirfd(dir.get());
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer == 0 || writer == ::getpid() || !IsGone(writer)) continue;
        struct stat status {};
        // AT_SYMLINK_NOFOLLOW examines the entry itself, so a link by that name is never followed
        // or removed.
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            now - status.st_mtime < kUntouchedSeconds)
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            removed.push_back(folder + (folder.ends_with('/') ? "" : "/") + entry->d_name);
    }
    return removed;
}

std::string FolderOfOut(const std::string& out) {
    namespace fs = std::filesystem;
    if (out == "-") return {};
    std::error_code ec;
    const fs::file_status status = fs::status(out, ec);
    // A path that exists but is no regular file is written through, so no folder is tidied; a path
    // that does not exist yet still gets its folder.
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return {};
    const fs::path resolved = fs::weakly_canonical(out, ec);
    if (ec) return {};
    const fs::path folder = resolved.parent_path();
    return folder.empty() ? "." : folder.string();
}

std::vector<std::string> RemoveDebrisBeside(const std::string& out) {
    const std::string folder = FolderOfOut(out);
    return folder.empty() ? std::vector<std::string>{} : RemoveDebris(folder);
}

std::string DebrisRemovedLine(const std::string& path) {
    return "removed " + path + ", left by a writer that was stopped";
}

}  // namespace tessaron
