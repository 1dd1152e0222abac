#include "core/archive/index_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/archive/records.h"
#include "core/files/write_all.h"

namespace tessaron {

namespace {

// Large enough that the headers and tables of many small blocks come in one
// read; small enough that blocks far apart do not read much more than they
// need.
constexpr size_t kWindowSize = size_t(1) << 16;
const uint8_t kNothing = 0;

}  // namespace

const uint8_t* IndexReader::Bytes(uint64_t position, size_t n, int& error) {
    error = 0;
    if (n == 0) return &kNothing;
    if (Holds(position, n)) return window_.data() + (position - start_);
    // A whole window, but not past the end the file had when indexing began,
    // unless the caller asks for more (and then learns that it is not there).
    uint64_t want = kWindowSize;
    if (position < length_) want = std::min<uint64_t>(want, length_ - position);
    want = std::max<uint64_t>(want, n);
    window_.resize(size_t(want));
    filled_ = 0;
    const int64_t got = file_.ReadAt(window_.data(), window_.size(), position);
    if (got < 0) {
        error = errno;
        return nullptr;
    }
    start_ = position;
    filled_ = size_t(got);
    return filled_ >= n ? window_.data() : nullptr;
}

bool MayBeArchiveHeader(const uint8_t* bytes, uint64_t count) {
    if (count <= kFlxHeaderSize) return true;
    return std::all_of(bytes + kFlxSignatureStart, bytes + kFlxSignatureStart + kFlxSignatureLength,
                       [](uint8_t b) { return b == kFlxSignatureByte; });
}

#if defined(__linux__)

namespace {

// How much of a pipe or device is read at a time into its copy.
constexpr size_t kCopyChunk = size_t(1) << 20;

}  // namespace

FaultKind CopyIntoMemory(TFile& file, uint64_t limit, int& error) {
    error = 0;
    // The archive was opened without blocking, so that opening a pipe with
    // no writer returns; reading waits for the data as any reader would.
    const int flags = ::fcntl(file.Handle, F_GETFL);
    if (flags < 0 || ::fcntl(file.Handle, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        error = errno;
        return FaultKind::ReadFailed;
    }
    TFile copy(::memfd_create("tessaron-archive", MFD_CLOEXEC), true);
    if (!copy.IsOpen()) {
        error = errno;
        return FaultKind::ReadFailed;
    }
    std::vector<uint8_t> chunk(kCopyChunk);
    uint8_t head[kFlxHeaderSize + 1];
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.Handle, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return FaultKind::ReadFailed;
        }
        if (got == 0) break;
        if (uint64_t(got) > limit - total) return FaultKind::TooLarge;
        if (!WriteAll(copy.Handle, std::span<const uint8_t>(chunk.data(), size_t(got)))) {
            error = errno;
            return FaultKind::ReadFailed;
        }
        if (total < sizeof head) {
            const size_t taken = std::min(size_t(got), size_t(sizeof head - total));
            std::memcpy(head + total, chunk.data(), taken);
            if (!MayBeArchiveHeader(head, total + taken)) break;
        }
        total += uint64_t(got);
    }
    file.Close();
    file.Handle = std::exchange(copy.Handle, -1);
    return FaultKind::None;
}

#else

// Without anonymous memory files a pipe has nothing to stand in for it.
FaultKind CopyIntoMemory(TFile&, uint64_t, int& error) {
    error = 0;
    return FaultKind::NotRegularFile;
}

#endif

}  // namespace tessaron
