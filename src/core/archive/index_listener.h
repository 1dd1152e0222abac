// What indexing an archive tells whoever shows it, in plain values: the
// viewer's tree and status bar adapt it; tools need none.
#pragma once

#include <cstdint>

namespace tessaron {

class IndexListener {
public:
    virtual ~IndexListener() = default;
    // The header is an archive's: its blocks follow.
    virtual void IndexStarted() {}
    // Block `block` (archive entry `entry`) has its header and frame table
    // read; blocks come in order, so block + 1 blocks are read.  False
    // stops indexing there: the archive is then not loaded.
    virtual bool BlockFound(uint32_t /*block*/, uint32_t /*entry*/) { return true; }
};

}  // namespace tessaron
