/*
 * Writes whole buffers to a descriptor, retrying calls interrupted by a signal and resuming after
 * short transfers. The piece form gathers up to 64 non-empty pieces into an iovec array and writes
 * each full batch before filling the next, so the pieces arrive in order.
 */
#include "core/files/write_all.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>

namespace tessaron {
namespace {

// Writes the vectors whole, again after a transfer cut short.
bool WriteVectors(int fd, iovec* next, size_t count) {
    while (count > 0) {
        const ssize_t put = ::writev(fd, next, int(count));
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = EIO;  // no progress and no reason given
        if (put <= 0) return false;
        size_t done = size_t(put);
        // Drops every vector the transfer covered whole. With lengths 10 and 20 and put 15, the
        // first goes and the second starts 5 bytes in, at length 15.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, std::span<const std::span<const uint8_t>> pieces) {
    constexpr size_t kMaxVectors = 64;
    iovec vectors[kMaxVectors];
    size_t count = 0;
    for (const auto& piece : pieces) {
        // Empty pieces take no slot.
        if (piece.empty()) continue;
        if (count == kMaxVectors) {
            if (!WriteVectors(fd, vectors, count)) return false;
            count = 0;
        }
        vectors[count++] = iovec{const_cast<uint8_t*>(piece.data()), piece.size()};
    }
    // Writes the last batch; with no bytes at all, count is 0 and this returns true without a
    // call.
    return WriteVectors(fd, vectors, count);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> pieces[] = {bytes};
    return WriteAll(fd, pieces);
}

bool WriteAllAt(int fd, std::span<const uint8_t> bytes, uint64_t offset) {
    while (!bytes.empty()) {
        // Each call writes at most 2^30 bytes; the rest goes on the next pass.
        const size_t chunk = std::min<size_t>(bytes.size(), size_t(1) << 30);
        const ssize_t put = ::pwrite(fd, bytes.data(), chunk, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = EIO;  // no progress and no reason given
        if (put <= 0) return false;
        bytes = bytes.subspan(size_t(put));
        offset += uint64_t(put);
    }
    return true;
}

}  // namespace tessaron
