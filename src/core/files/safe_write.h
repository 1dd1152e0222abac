// The one way every writer puts a whole file at a path, whatever is there:
//
// - nothing, or a regular file: the bytes go to a new file beside it, which
//   replaces it in one step only when complete.  A replaced file keeps its
//   permission bits (and, for root, its owner and group); as with `sed -i`,
//   the new file is a new inode, so hard links to the old one keep the old
//   bytes.
// - a symlink (to a file, or dangling): followed; its target is replaced or
//   created in that way and the link stays.
// - a character device or a pipe (/dev/null, /dev/stdout, a FIFO): written
//   through, never replaced.  The name "-" is standard output.
// - a folder, a socket or a block device: refused.
//
// Failures throw EFCreateError or EWriteError naming the file and the
// system's reason; what was at the path is then unchanged and no temporary
// file is left.  Archives ask for durability: their bytes reach the disk
// before they replace anything, and the folder's new entry after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/files/file_lock.h"

namespace tessaron {

// Whether a file must be on the disk before it replaces another.  Batch
// exports of many small files leave that to the system: a power cut may
// then lose recent files, never an old one's bytes to a half-written one.
enum class Durability { Ordinary, Synced };

// The name a program's "-" stands for in messages.
inline constexpr const char* kStandardOutputName = "standard output";

void WriteFileAtomically(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                         Durability durability = Durability::Ordinary);
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         Durability durability = Durability::Ordinary);

// The two halves of WriteFileAtomically, for writers that put files in
// place in an order of their own: the constructor writes the bytes to a
// file beside `path`, and Commit puts it in place.  A file that is never
// committed is removed when the object goes away.  Where the file system
// allows, the new file has no name at all until Commit links it
// (O_TMPFILE), so nothing is left behind even if the program is killed.
// For a target written through (a device, a pipe, "-") nothing is written
// before Commit, so files still arrive in commit order.
// Tests only: the call that syncs a file or a folder to the disk (fsync
// until set), so that a test can make it fail as a failing disk does.
// Returns the call it replaces.
using SyncCall = int (*)(int fd);
SyncCall ReplaceSyncForTests(SyncCall call);

class PendingFile {
public:
    PendingFile(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                Durability durability = Durability::Ordinary);
    // The same, for a file whose bytes `write` puts into the descriptor it
    // is given (false when a write failed, errno telling why).  For a target
    // written through, `write` is called by Commit, so it must stay callable
    // until then.
    static PendingFile WrittenBy(const std::string& path, const std::function<bool(int fd)>& write,
                                 Durability durability = Durability::Ordinary);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Commit then replaces only that file: when another has been put at the
    // path, or it has been changed or removed, Commit fails (ChangedByOther)
    // and leaves it.  For a writer that read the file it replaces.
    void ReplaceOnly(const FileIdentity& identity) { replaces_ = identity; }
    void Commit();
    const std::string& Path() const { return path_; }
    // The length of the file's bytes (0 when a writer wrote through to a
    // device or pipe, whose length nobody can tell).
    uint64_t Size() const { return size_; }

private:
    enum class Kind { Replace, WriteThrough };
    PendingFile(const std::string& path, std::function<bool(int fd)> write, Durability durability);
    // `size`, when known, spares asking the file for its length.
    void WriteBeside(const std::function<bool(int fd)>& write, std::optional<uint64_t> size = std::nullopt);
    void CommitThrough();
    void CommitUnnamed();
    void PutInPlace();
    void SyncFolder();
    template <class Error>
    [[noreturn]] void Fail();
    void Discard() noexcept;
    std::string path_;       // as the caller named it, for messages
    std::string target_;     // the file replaced or written through (symlinks followed)
    Kind kind_ = Kind::Replace;
    Durability durability_ = Durability::Ordinary;
    bool keepsMode_ = false;  // an existing file is replaced: its mode and owner carry over
    unsigned mode_ = 0, owner_ = 0, group_ = 0;
    std::string temporary_;  // a named temporary file; empty once committed or discarded
    int unnamed_ = -1;       // or the descriptor of a file without a name (O_TMPFILE)
    std::function<bool(int fd)> through_;  // WriteThrough: what Commit writes
    std::vector<uint8_t> throughBytes_;    // the bytes it writes, when given as pieces
    bool throughPending_ = false;          // WriteThrough: not yet written
    uint64_t size_ = 0;
    std::optional<FileIdentity> replaces_;  // the only file Commit may replace
};

}  // namespace tessaron
