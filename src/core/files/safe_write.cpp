#include "core/files/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <random>

#include "core/files/errors.h"
#include "core/files/file.h"
#include "core/files/write_all.h"

namespace tessaron {

namespace {

SyncCall syncCall = ::fsync;

}  // namespace

SyncCall ReplaceSyncForTests(SyncCall call) {
    const SyncCall before = syncCall;
    syncCall = call ? call : ::fsync;
    return before;
}

namespace {

// A name beside `path` for the file being written, unique among the names
// this process makes (a counter) and unlikely to meet another process's (the
// process id and a random start).  Creation with O_EXCL settles any clash.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TemporaryName(const std::string& path) {
    static std::atomic<uint64_t> counter{std::random_device{}()};
    static const pid_t pid = ::getpid();
    const std::string folder = FolderOf(path);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tessaron-%d-%llx", int(pid),
                  static_cast<unsigned long long>(counter.fetch_add(1)));
    return folder + suffix;
}

// Creates a new temporary file beside `path`.  The mode 0666 is reduced by
// the umask (or the folder's default ACL), so the file gets the permissions
// a plain open() would give it.
int CreateTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(path);
        int fd;
        do {
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A file without a name in the folder of `path` (O_TMPFILE), or -1 where
// the file system cannot make one or it could not be given a name later:
// giving it a name goes through /proc/self/fd.  Such a file never shows up
// half written, and vanishes by itself if the program dies before linking it.
int CreateUnnamed(const std::string& path) {
#ifdef O_TMPFILE
    static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
    if (!canLink) return -1;
    const std::string folder = FolderOf(path);
    int fd;
    do {
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
#else
    (void)path;
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `name`; fails with EEXIST when a file
// of that name exists.
bool LinkUnnamed(int fd, const std::string& name) {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The length of a file just written.
uint64_t WrittenLength(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? uint64_t(status.st_size) : 0;
}

// Where a chain of symlinks ends when its last link points at nothing: the
// name a new file is created under, as open(O_CREAT) would.
std::string FollowDanglingLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        char link[4096];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link);
        if (length < 0 || size_t(length) == sizeof link) return current;  // not a link: the name itself
        const std::string target(link, size_t(length));
        current = target.front() == '/' ? target : FolderOf(current) + target;
    }
    throw EFCreateError(path, ELOOP);
}

// The file a symlink names in the end, for replacing it in its own folder.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) throw EFCreateError(path, errno);
    std::string result(real);
    std::free(real);
    return result;
}

// Makes the folder's latest change (a new name) durable; false, errno
// telling why, when the system says it could not.  A folder that cannot be
// opened for reading, or whose file system syncs no folders (EINVAL), is
// left to the system.
bool SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = syncCall(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

int OpenThrough(const std::string& target) {
    if (target.empty()) return STDOUT_FILENO;
    int fd;
    do {
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::vector<uint8_t> Joined(std::span<const std::span<const uint8_t>> pieces) {
    std::vector<uint8_t> bytes;
    for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// Gives the new file the old one's permissions (and, for root, its owner:
// an ordinary user cannot give files away), and syncs it when asked.
bool Finish(int fd, bool keepsMode, unsigned mode, unsigned owner, unsigned group, Durability durability) {
    if (keepsMode) {
        if (::geteuid() == 0 && ::fchown(fd, owner, group) != 0) return false;
        if (::fchmod(fd, mode) != 0) return false;
    }
    return durability == Durability::Ordinary || syncCall(fd) == 0;
}

}  // namespace

PendingFile::PendingFile(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                         Durability durability)
    : PendingFile(path, std::function<bool(int)>(), durability) {
    if (kind_ == Kind::WriteThrough) {
        // The pieces may be gone by Commit: keep their bytes.
        throughBytes_ = Joined(pieces);
        size_ = throughBytes_.size();
        return;
    }
    uint64_t size = 0;
    for (const std::span<const uint8_t>& piece : pieces) size += piece.size();
    WriteBeside([pieces](int fd) { return WriteAll(fd, pieces); }, size);
}

PendingFile PendingFile::WrittenBy(const std::string& path, const std::function<bool(int fd)>& write,
                                   Durability durability) {
    PendingFile file(path, write, durability);
    if (file.kind_ == Kind::Replace) {
        file.through_ = nullptr;
        file.WriteBeside(write);
    }
    return file;
}

// Looks at what is at the path and decides how it is written.
PendingFile::PendingFile(const std::string& path, std::function<bool(int fd)> write, Durability durability)
    : path_(path == "-" ? kStandardOutputName : path), durability_(durability) {
    if (path == "-") {
        kind_ = Kind::WriteThrough;
        throughPending_ = true;
        through_ = std::move(write);
        return;
    }
    // One look at the name itself; a link alone is looked through.  Most
    // files of an export are new, and cost this one failing call.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) throw EFCreateError(path, errno);
        target_ = path;
        return;
    }
    const bool isLink = S_ISLNK(status.st_mode);
    if (isLink && ::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) throw EFCreateError(path, errno);
        target_ = FollowDanglingLinks(path);
        return;
    }
    if (S_ISREG(status.st_mode)) {
        target_ = isLink ? RealPath(path) : path;
        keepsMode_ = true;
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
        return;
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        kind_ = Kind::WriteThrough;
        throughPending_ = true;
        target_ = path;
        through_ = std::move(write);
        return;
    }
    if (S_ISDIR(status.st_mode)) throw EFCreateError(path, EISDIR);
    throw EFCreateError(WriteFault(FaultKind::SpecialTarget, path, 0));
}

void PendingFile::WriteBeside(const std::function<bool(int fd)>& write, std::optional<uint64_t> size) {
    // Where the file system allows it the file is written without a name,
    // which costs one folder update less than a named temporary file.
    if (const int fd = CreateUnnamed(target_); fd >= 0) {
        TFile file(fd, true);
        if (!write(fd) || !Finish(fd, keepsMode_, mode_, owner_, group_, durability_))
            throw EWriteError(path_, errno);  // closing the file discards it
        size_ = size ? *size : WrittenLength(fd);
        unnamed_ = file.Handle;
        file.Owns = false;
        return;
    }
    std::string temporary;
    TFile file(CreateTemporary(target_, temporary), true);
    if (!file.IsOpen()) throw EFCreateError(path_, errno);

    bool written = write(file.Handle) && Finish(file.Handle, keepsMode_, mode_, owner_, group_, durability_);
    int error = errno;
    if (written) size_ = size ? *size : WrittenLength(file.Handle);
    if (!file.Close() && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        throw EWriteError(path_, error);
    }
    temporary_ = std::move(temporary);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)), kind_(other.kind_),
      durability_(other.durability_), keepsMode_(other.keepsMode_), mode_(other.mode_), owner_(other.owner_),
      group_(other.group_), temporary_(std::move(other.temporary_)), unnamed_(other.unnamed_),
      through_(std::move(other.through_)), throughBytes_(std::move(other.throughBytes_)),
      throughPending_(other.throughPending_), size_(other.size_), replaces_(other.replaces_) {
    other.throughPending_ = false;
    other.temporary_.clear();
    other.unnamed_ = -1;
    other.through_ = nullptr;
    other.throughBytes_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        kind_ = other.kind_;
        durability_ = other.durability_;
        keepsMode_ = other.keepsMode_;
        mode_ = other.mode_;
        owner_ = other.owner_;
        group_ = other.group_;
        temporary_ = std::move(other.temporary_);
        unnamed_ = other.unnamed_;
        through_ = std::move(other.through_);
        throughBytes_ = std::move(other.throughBytes_);
        throughPending_ = other.throughPending_;
        size_ = other.size_;
        replaces_ = other.replaces_;
        other.throughPending_ = false;
        other.temporary_.clear();
        other.unnamed_ = -1;
        other.through_ = nullptr;
        other.throughBytes_.clear();
    }
    return *this;
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() noexcept {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (unnamed_ >= 0) ::close(unnamed_);
    unnamed_ = -1;
    through_ = nullptr;
    throughBytes_.clear();
    throughPending_ = false;
}

// Throws `Error` with the reason errno holds now, after discarding the
// file (which may change errno).
template <class Error>
void PendingFile::Fail() {
    const int error = errno;
    Discard();
    throw Error(path_, error);
}

void PendingFile::Commit() {
    if (kind_ == Kind::Replace && replaces_ && IdentityAt(target_) != replaces_) {
        Discard();
        throw EFCreateError(WriteFault(FaultKind::ChangedByOther, path_, 0));
    }
    if (kind_ == Kind::WriteThrough) {
        CommitThrough();
    } else if (unnamed_ >= 0) {
        CommitUnnamed();
    } else if (!temporary_.empty()) {
        PutInPlace();
    }
}

// Writes the bytes into the device, the pipe or standard output.
void PendingFile::CommitThrough() {
    if (!throughPending_) return;
    throughPending_ = false;
    const int fd = OpenThrough(target_);
    if (fd < 0) Fail<EFCreateError>();
    const bool written = through_ ? through_(fd) : WriteAll(fd, throughBytes_);
    const int error = errno;
    if (fd != STDOUT_FILENO) ::close(fd);  // a device or pipe reports its faults at write
    if (!written) {
        errno = error;
        Fail<EWriteError>();
    }
    Discard();
}

void PendingFile::PutInPlace() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail<EFCreateError>();
    temporary_.clear();
    SyncFolder();
}

// After the new name is in place: a folder that cannot be synced fails the
// write, saying that the file is there all the same.
void PendingFile::SyncFolder() {
    if (durability_ != Durability::Synced || SyncFolderOf(target_)) return;
    const FaultKind kind = keepsMode_ ? FaultKind::ReplacedNotSynced : FaultKind::WrittenNotSynced;
    throw EWriteError(WriteFault(kind, path_, errno));
}

// Gives the unnamed file its name.  When the name is free, the link is the
// whole commit; when a file of that name exists, the new file is linked
// under a temporary name and renamed over it, which replaces it in one step.
void PendingFile::CommitUnnamed() {
    if (LinkUnnamed(unnamed_, target_)) {
        const int fd = unnamed_;
        unnamed_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            const int error = errno;
            ::unlink(target_.c_str());  // the name was free: removing it loses nothing
            throw EWriteError(path_, error);
        }
        SyncFolder();
        return;
    }
    if (errno != EEXIST) Fail<EFCreateError>();
    std::string temporary;
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        temporary = TemporaryName(target_);
        linked = LinkUnnamed(unnamed_, temporary);
        if (!linked && errno != EEXIST) break;
    }
    if (!linked) Fail<EFCreateError>();
    temporary_ = temporary;
    const int fd = unnamed_;
    unnamed_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail<EWriteError>();
    PutInPlace();
}

void WriteFileAtomically(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                         Durability durability) {
    PendingFile(path, pieces, durability).Commit();
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Durability durability) {
    const std::span<const uint8_t> pieces[] = {bytes};
    WriteFileAtomically(path, pieces, durability);
}

}  // namespace tessaron
