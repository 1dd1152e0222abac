// Where an index keeps its blocks' frame tables: a few large chunks instead
// of one allocation per block, so that a million small blocks cost a few
// allocations and no more memory than their tables.  A table handed out
// never moves, so the spans blocks hold stay valid until Clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/archive/records.h"

namespace tessaron {

class FrameTableStore {
public:
    // Room for a table of `count` entries, valid until Clear.
    std::span<TFrameEntry> Add(size_t count) {
        if (count == 0) return {};
        if (count > capacity_ - used_) {
            // A table larger than a chunk gets a chunk of its own size.
            capacity_ = std::max(count, kChunkEntries);
            // Left uninitialised, as make_unique_for_overwrite would, which
            // the web edition's standard library (Emscripten 3.1.6) lacks.
            chunks_.push_back(std::unique_ptr<TFrameEntry[]>(new TFrameEntry[capacity_]));
            used_ = 0;
        }
        const std::span<TFrameEntry> table(chunks_.back().get() + used_, count);
        used_ += count;
        return table;
    }

    void Clear() {
        chunks_.clear();
        used_ = capacity_ = 0;
    }

private:
    static constexpr size_t kChunkEntries = size_t(1) << 16;  // 512 KiB

    std::vector<std::unique_ptr<TFrameEntry[]>> chunks_;
    size_t used_ = 0;      // entries handed out of the last chunk
    size_t capacity_ = 0;  // entries of the last chunk
};

}  // namespace tessaron
