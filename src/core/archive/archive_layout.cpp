/*
 * Builds an archive's bytes in memory from entries added in order: AddEmpty and AddBlock append
 * entries, and Bytes writes the header with signature and entry count, then a zeroed entry table,
 * then each block's body appended after it. An entry's offset is an absolute file position. A
 * frame table's offsets are counted from the start of its block's body.
 */
#include "core/archive/archive_layout.h"

#include <algorithm>
#include <stdexcept>

#include "core/archive/records.h"

namespace tessaron {

ArchiveLayout& ArchiveLayout::AddEmpty(uint32_t count) {
    entries_.insert(entries_.end(), count, Entry{});
    return *this;
}

ArchiveLayout& ArchiveLayout::AddBlock(std::vector<std::vector<uint8_t>> records) {
    // The frame count is stored in 16 bits, so a larger block could not be written.
    if (records.size() > 0xFFFF) throw std::invalid_argument("a block holds at most 65535 frames");
    entries_.push_back(Entry{true, std::move(records)});
    return *this;
}

std::vector<uint8_t> ArchiveLayout::Bytes() const {
    const uint32_t count = uint32_t(entries_.size());
    std::vector<uint8_t> bytes(kFlxHeaderSize + size_t(kTableEntrySize) * count, 0);
    std::fill_n(bytes.begin() + kFlxSignatureStart, kFlxSignatureLength, kFlxSignatureByte);
    WriteLE32(&bytes[kFlxCountOffset], count);
    for (uint32_t i = 0; i < count; ++i) {
        const Entry& entry = entries_[i];
        if (!entry.IsBlock) continue;
        const size_t bodyStart = bytes.size();
        const size_t frames = entry.Records.size();
        // The block header's first four bytes are left to the game: zero here.
        bytes.resize(bodyStart + kBlockHeaderSize + kTableEntrySize * frames, 0);
        WriteLE16(&bytes[bodyStart + 4], uint16_t(frames));
        for (size_t f = 0; f < frames; ++f) {
            uint8_t* tableEntry = &bytes[bodyStart + kBlockHeaderSize + kTableEntrySize * f];
            // Taken before the record is appended, so this is where the record lands, counted from
            // bodyStart.
            WriteLE32(tableEntry, uint32_t(bytes.size() - bodyStart));
            WriteLE32(tableEntry + 4, uint32_t(entry.Records[f].size()));
            bytes.insert(bytes.end(), entry.Records[f].begin(), entry.Records[f].end());
        }
        // Taken only after the body has grown, since resize and insert may move the buffer and
        // leave an earlier pointer dangling.
        uint8_t* tableEntry = &bytes[kFlxHeaderSize + kTableEntrySize * i];
        WriteLE32(tableEntry, uint32_t(bodyStart));
        // The entry's size covers the whole body: block header, frame table and records.
        WriteLE32(tableEntry + 4, uint32_t(bytes.size() - bodyStart));
    }
    return bytes;
}

}  // namespace tessaron
