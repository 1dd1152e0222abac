// Lays out a well-formed FLX archive in memory: the 128-byte header with
// its signature, the entry table, and after it each block's body (block
// header, frame table, then the records one after another) in entry order.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron {

class ArchiveLayout {
public:
    // Empty entries (offset 0, size 0).
    ArchiveLayout& AddEmpty(uint32_t count = 1);
    // A sprite block of these frame records (at most 65535 of them).
    ArchiveLayout& AddBlock(std::vector<std::vector<uint8_t>> records);

    std::vector<uint8_t> Bytes() const;

private:
    // One entry each: empty, or a block's records.
    struct Entry {
        bool IsBlock = false;
        std::vector<std::vector<uint8_t>> Records;
    };
    std::vector<Entry> entries_;
};

}  // namespace tessaron
