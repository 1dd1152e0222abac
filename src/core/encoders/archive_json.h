// The structure of an archive as JSON, for scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "core/archive/archive.h"

namespace tessaron {

// What reading and decoding a frame found.
struct FrameReading {
    std::string Error;  // why the frame cannot be read or decoded; empty when it can
    uint32_t Width = 0, Height = 0, Compression = 0;
};

// Which blocks and frames the index describes, and how a frame is read.
struct IndexChoice {
    std::function<bool(uint32_t entry)> TakesBlock = [](uint32_t) { return true; };
    std::function<bool(uint32_t frame)> TakesFrame = [](uint32_t) { return true; };
    // Reads and decodes a frame (block position, frame number); without it
    // the frames' contents are not described.
    std::function<FrameReading(uint32_t block, uint32_t frame)> Read;
};

// {"entryCount", "blocks": [{"entry", "name", "offset", "size", "frameCount",
// "frames": [{"frame", "name", "file", "offset", "size", "visible",
// "readable", then "width", "height", "compression", "coding" or "error"}]}]},
// keys in that order.  Numbers are plain JSON numbers; "name" and "file"
// spell them as export file names do ("00f", "00f_003", "00f_003.bmp").
// Frame offsets are absolute file positions, so a record can be cut out of
// the file without adding the block's offset; "visible" follows the
// tiny-frame rule for `showTiny`.
//
// Written indented by two spaces a level and ended by a newline, one block
// at a time, so that memory stays flat however many blocks the archive has.
void WriteArchiveIndexJson(std::ostream& out, const TArchive& archive, bool showTiny, const IndexChoice& choice = {});

}  // namespace tessaron
