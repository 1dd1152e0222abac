// Encodes pictures of palette indices into frame records: a 28-byte header,
// the line offset table and the span data of every row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/archive/records.h"
#include "core/picture/image.h"

namespace tessaron::writer {

// The two span codings of a frame record (its Compression word).
enum class Coding : uint32_t {
    Plain = 0,  // skip, count, count literal bytes
    Runs = 1,   // skip, count; odd count: a run of count >> 1 copies, even: count >> 1 literals
};

// The spans of one row.  The row ends where the column reaches the row's
// width, so trailing background costs only the skip bytes that reach it.
std::vector<uint8_t> EncodeRow(std::span<const uint8_t> row, Coding coding);

// A whole record from already encoded rows: header (compression, width,
// height and the given words), the canonical line offset table (entry i holds
// the distance from entry i itself to the first byte of row i) and the rows'
// bytes in order.  Rows may be hand-made, e.g. to build odd records.
std::vector<uint8_t> AssembleRecord(uint32_t compression, uint32_t width, uint32_t height,
                                    const std::vector<std::vector<uint8_t>>& rows,
                                    const HeaderWords& words = {});

// Encodes the rows of `picture`, top row first.  Index 0x44 (the
// background) is not stored: the decoder fills it in by itself.  The
// compression word is `coding` as it is; any value but Plain codes runs.
std::vector<uint8_t> EncodeFrame(const FrameImage& picture, Coding coding, const HeaderWords& words = {});

}  // namespace tessaron::writer
