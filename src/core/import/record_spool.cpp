/*
 * Keeps records in an unnamed scratch file and reads them back by offset. The constructor first
 * tries the folder that FolderOfOut gives for the output, then TMPDIR or /tmp. Keep appends each
 * record at the current end of what was kept and returns where it starts. Read only serves bytes
 * inside that kept length.
 */
#include "core/import/record_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/archive/records.h"
#include "core/files/debris.h"
#include "core/files/write_all.h"

namespace tessaron::import {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so "" never becomes a folder name.
    return folder && *folder ? folder : "/tmp";
}

// An unnamed file in `folder`, or a named one removed at once where the
// file system makes no unnamed files; -1 when neither can be made.
int CreateScratch(const std::string& folder) {
    int fd = -1;
#ifdef O_TMPFILE
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
#endif
    // Reached when O_TMPFILE is missing or its open failed. The file is then named from a template
    // so that mkostemp can create it.
    std::string name = folder + "/.tessaron-import-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    // The name is removed at once: the descriptor keeps the file alive, and nothing is left on
    // disk after the run.
    if (fd >= 0) ::unlink(path.data());
    return fd;
}

}  // namespace

SpoolInFile::SpoolInFile(const std::string& out) : RecordSpool(out) {
    folder_ = FolderOfOut(out);
    if (!folder_.empty()) fd_ = CreateScratch(folder_);
    if (fd_ >= 0) return;
    folder_ = TemporaryFolder();
    fd_ = CreateScratch(folder_);
    // Only the errno of the last attempt, in the temporary folder, is kept.
    if (fd_ < 0) error_ = errno;
}

SpoolInFile::~SpoolInFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> SpoolInFile::Keep(std::span<const uint8_t> record) {
    // The record is written at size_; a failed write leaves size_ unchanged, so the next record
    // goes to the same offset.
    if (!WriteAllAt(fd_, record, size_)) return std::nullopt;
    const uint64_t offset = size_;
    size_ += record.size();
    return offset;
}

bool SpoolInFile::Read(uint64_t offset, std::span<uint8_t> out) const {
    // A range beyond what was kept is refused before any read.
    if (!RangeFits(offset, out.size(), size_)) return false;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the file ended early, so the read fails rather than looping.
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

}  // namespace tessaron::import
