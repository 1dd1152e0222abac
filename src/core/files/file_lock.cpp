#include "core/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace tessaron {
namespace {

FileIdentity IdentityOf(const struct stat& status) {
    return FileIdentity{uint64_t(status.st_dev), uint64_t(status.st_ino), uint64_t(status.st_size),
                        int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.Device == b.Device && a.Inode == b.Inode; }

void PauseBetweenTries() {
    const timespec pause{0, 50'000'000};
    ::nanosleep(&pause, nullptr);
}

}  // namespace

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return IdentityOf(status);
}

WriterLock WriterLock::Take(const std::string& path, const std::function<bool(bool first)>& keepWaiting) {
    WriterLock lock;
    for (;;) {
        // Non-blocking, so that a FIFO at the path does not hold the open.
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (fd >= 0) ::close(fd);
            // A file that cannot be opened for reading is not locked; the
            // identity is still checked before it is replaced.
            lock.identity_ = IdentityAt(path);
            lock.outcome_ = lock.identity_ ? Outcome::Unsupported : Outcome::NotAFile;
            return lock;
        }
        lock.fd_ = fd;
        bool first = true;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                lock.outcome_ = Outcome::Unsupported;
                lock.identity_ = IdentityOf(status);
                return lock;
            }
            if (!keepWaiting(first)) {
                lock.outcome_ = Outcome::Busy;
                return lock;
            }
            first = false;
            PauseBetweenTries();
        }
        // The holder may have put a new file in place while this one
        // waited: that one is the file to lock and read.
        const std::optional<FileIdentity> now = IdentityAt(path);
        if (::fstat(fd, &status) == 0 && now && SameFile(*now, IdentityOf(status))) {
            lock.outcome_ = Outcome::Locked;
            lock.identity_ = IdentityOf(status);
            return lock;
        }
        ::close(fd);
        lock.fd_ = -1;
    }
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), outcome_(other.outcome_), identity_(other.identity_) {}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        outcome_ = other.outcome_;
        identity_ = other.identity_;
    }
    return *this;
}

// Closing the descriptor lets the lock go.
WriterLock::~WriterLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tessaron
