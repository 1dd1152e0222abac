// On-disk records of an FLX archive.  All integers are little-endian.
#pragma once

#include <cstdint>
#include <span>
#include "core/byte_order.h"
#include "core/limits.h"

namespace tessaron {

constexpr uint32_t kFlxHeaderSize = 128;
constexpr uint32_t kFlxSignatureStart = 12;   // bytes 12..81 must all be 0x1A
constexpr uint32_t kFlxSignatureLength = 70;
constexpr uint8_t kFlxSignatureByte = 0x1A;
constexpr uint32_t kFlxCountOffset = 84;      // u32 entry count
constexpr uint32_t kTableEntrySize = 8;
constexpr uint32_t kBlockHeaderSize = 6;      // 4 uninterpreted bytes, u16 frame count
constexpr uint32_t kFrameOffsetMask = 0x7FFFFFFF;  // bit 31 of a frame offset is not part of it

// True when `size` bytes from `offset` on lie within `length` bytes; the
// sum is never formed, so numbers read from a damaged file cannot wrap.
constexpr bool RangeFits(uint64_t offset, uint64_t size, uint64_t length) {
    return offset <= length && size <= length - offset;
}

// One entry of the archive's entry table.
struct TFlxEntry {
    uint32_t Offset = 0;
    uint32_t Size = 0;

    bool IsEmpty() const { return Offset == 0 && Size == 0; }
};

// One entry of a block's frame table.
struct TFrameEntry {
    uint32_t Offset = 0;  // from the start of the block body, bit 31 cleared
    uint32_t Size = 0;    // length of the frame record
};

// A sprite block: its header as stored and its frame table.  The table's
// entries are held by the archive's index, which keeps every block's table
// in a few large chunks (a million blocks are not a million allocations).
struct TSBInfo {
    uint8_t BlockHeader[kBlockHeaderSize] = {};
    std::span<const TFrameEntry> Frames;
    bool FramesRead = false;  // false until the frame table has been read whole

    uint16_t FrameCount() const {
        return static_cast<uint16_t>(BlockHeader[4] | (BlockHeader[5] << 8));
    }
};

// A frame record's header: seven words, of which the decoder reads the
// coding, the width and the height.  The others mean nothing to us and are
// kept as stored.
constexpr uint32_t kFrameHeaderSize = 28;
constexpr uint32_t kFrameHeaderWords = kFrameHeaderSize / 4;

// The four words the decoder carries but never interprets (words 0, 1, 5
// and 6), which an import keeps or takes from a sheet's description.
struct HeaderWords {
    uint32_t Word0 = 0;
    uint32_t Word1 = 0;
    uint32_t Word5 = 0;
    uint32_t Word6 = 0;
    bool operator==(const HeaderWords&) const = default;
};

struct RecordHeader {
    uint32_t Words[kFrameHeaderWords] = {};

    uint32_t Compression() const { return Words[2]; }  // 0 plain, anything else runs
    uint32_t Width() const { return Words[3]; }
    uint32_t Height() const { return Words[4]; }
    HeaderWords Kept() const { return {Words[0], Words[1], Words[5], Words[6]}; }
};

// The header from a record's first bytes.  A record shorter than the
// header reads as if zeros followed it, as the decoder reads it.
RecordHeader ReadRecordHeader(std::span<const uint8_t> record);
// The header of a record with the given coding, size and kept words.
RecordHeader MakeRecordHeader(uint32_t compression, uint32_t width, uint32_t height, const HeaderWords& kept);
// Stores the header in a record's first kFrameHeaderSize bytes.
void WriteRecordHeader(const RecordHeader& header, std::span<uint8_t, kFrameHeaderSize> out);

}  // namespace tessaron
