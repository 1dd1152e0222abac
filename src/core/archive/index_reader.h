// How indexing reads an archive: the header, the entry table and every
// block's header and frame table come out of a window of the file read with
// few large reads, so that indexing costs about what reading those bytes
// costs, not two system calls per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/files/file.h"
#include "core/wording/fault.h"

namespace tessaron {

class IndexReader {
public:
    // Reads through `file` (positioned reads: its shared position is left
    // alone), which is `length` bytes long.
    IndexReader(const TFile& file, uint64_t length) : file_(file), length_(length) {}

    // The `n` bytes at `position`, valid until the next call; null when they
    // cannot all be read: `error` is then the system's reason, or 0 when the
    // file ends first.
    const uint8_t* Bytes(uint64_t position, size_t n, int& error);

private:
    bool Holds(uint64_t position, size_t n) const {
        return position >= start_ && position - start_ <= filled_ && n <= filled_ - (position - start_);
    }

    const TFile& file_;
    uint64_t length_;
    std::vector<uint8_t> window_;
    uint64_t start_ = 0;  // file position of window_[0]
    size_t filled_ = 0;   // bytes of window_ read
};

// A pipe or a device cannot be read at a position, nor asked for its
// length: its bytes are copied as they arrive, at most `limit` of them, into
// an anonymous file in memory, which then stands in for it.  The copy stops
// early once the first bytes cannot be an archive's header (a device that
// never ends need not be read to its end to be refused).  On success
// `file` holds the copy (the original descriptor is closed); otherwise it
// is left as it was and the fault's kind says why (FaultKind::None: done).
FaultKind CopyIntoMemory(TFile& file, uint64_t limit, int& error);

// Whether the first bytes of a file can begin an archive: false once 129 of
// them are there and the signature bytes are wrong.
bool MayBeArchiveHeader(const uint8_t* bytes, uint64_t count);

}  // namespace tessaron
