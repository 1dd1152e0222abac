/*
 * Converts a frame record's 28-byte header between its stored little-endian bytes and its seven
 * words, and builds a header from a coding, a size and the kept words.
 */
#include "core/archive/records.h"

#include <algorithm>
#include <cstring>

namespace tessaron {

RecordHeader ReadRecordHeader(std::span<const uint8_t> record) {
    // Zeroed first, so a short record reads as if zeros followed it: a 10-byte record leaves words
    // 3 to 6 at zero.
    uint8_t bytes[kFrameHeaderSize] = {};
    if (!record.empty()) std::memcpy(bytes, record.data(), std::min<size_t>(record.size(), kFrameHeaderSize));
    RecordHeader header;
    for (uint32_t i = 0; i < kFrameHeaderWords; ++i) header.Words[i] = ReadLE32(bytes + 4 * i);
    return header;
}

RecordHeader MakeRecordHeader(uint32_t compression, uint32_t width, uint32_t height, const HeaderWords& kept) {
    // The order matches RecordHeader's accessors: compression is word 2, width word 3 and height
    // word 4.
    return {{kept.Word0, kept.Word1, compression, width, height, kept.Word5, kept.Word6}};
}

void WriteRecordHeader(const RecordHeader& header, std::span<uint8_t, kFrameHeaderSize> out) {
    for (uint32_t i = 0; i < kFrameHeaderWords; ++i) WriteLE32(out.data() + 4 * i, header.Words[i]);
}

}  // namespace tessaron
