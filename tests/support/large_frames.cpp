/*
 * Builds one archive block whose frames all share a single encoded picture. An 8192-square frame
 * has its left half set to one index and its right half striped with four values cycling by row,
 * and it is run-coded once. Every later table entry points at that one stored record.
 */
#include "support/large_frames.h"

#include <algorithm>
#include <vector>

#include "core/archive/frame_encoder.h"
#include "core/archive/records.h"
#include "core/picture/image.h"

namespace tessaron::writer {

ArchiveBuilder SharedLargeFramesBlock(uint32_t frames) {
    constexpr uint32_t kSide = 8192;
    FrameImage picture(kSide, kSide, 0x21);
    for (uint32_t y = 0; y < kSide; ++y) std::fill_n(picture.ScanLine(y) + kSide / 2, kSide / 2, uint8_t(0x30 + y % 4));
    const std::vector<uint8_t> record = EncodeFrame(picture, Coding::Runs);
    // The first frame holds the record; the others point at it.
    std::vector<FrameRecord> table{record};
    for (uint32_t f = 1; f < frames; ++f) {
        FrameRecord shared;
        // Header plus one entry per frame is where the record that the first frame holds begins,
        // just past the table.
        shared.StoredOffset = kBlockHeaderSize + kTableEntrySize * frames;
        shared.StoredSize = uint32_t(record.size());
        table.push_back(shared);
    }
    ArchiveBuilder builder;
    builder.AddBlock(table);
    return builder;
}

}  // namespace tessaron::writer
