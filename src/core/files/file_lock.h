// Writers that read a file and then replace it (an import into its own
// archive) hold an advisory lock on it from the read to the replacement, so
// that two of them run one after the other instead of one losing the
// other's work; and each replaces the file only while it is still the one
// it read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessaron {

// What tells a file from another at the same path: a file replaced or
// written since it was looked at differs in one of these.
struct FileIdentity {
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The regular file at `path` (links followed), or none when nothing, or
// something else, is there.
std::optional<FileIdentity> IdentityAt(const std::string& path);

class WriterLock {
public:
    enum class Outcome {
        Locked,       // held; Identity() is the file as locked
        NotAFile,     // nothing to lock: no file (a new one), or a device or pipe
        Unsupported,  // a file where locks are not kept: Identity() is still known
        Busy,         // another holds it, and `keepWaiting` said not to wait
    };
    // Locks the regular file at `path`.  While another writer holds it,
    // `keepWaiting` is called (with true the first time, then every 50 ms)
    // and the wait goes on while it returns true; it may throw to stop the
    // wait.  A file replaced while this one waited is locked afresh: the
    // lock is always on the file the path names once it is held.
    static WriterLock Take(const std::string& path, const std::function<bool(bool first)>& keepWaiting);

    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&& other) noexcept;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    Outcome Result() const { return outcome_; }
    // The file the writer may replace: the one locked, when there was one.
    std::optional<FileIdentity> Identity() const { return identity_; }

private:
    WriterLock() = default;
    int fd_ = -1;
    Outcome outcome_ = Outcome::NotAFile;
    std::optional<FileIdentity> identity_;
};

}  // namespace tessaron
