// Why a frame record cannot be decoded, told from its header alone.
#pragma once

#include <cstdint>
#include <span>

#include "core/wording/fault.h"

namespace tessaron {

// What a frame record's header says of the frame, the words a listing
// shows.
struct RecordHeader {
    uint32_t Compression = 0, Width = 0, Height = 0;
};

// Reads the header from the record's first bytes.  A record shorter than
// the header reads as if zeros followed it, as Spr reads it.
RecordHeader ReadRecordHeader(std::span<const uint8_t> record);

// Why a record of `size` bytes whose header gives `width` x `height`
// cannot be decoded (too short for its header and line table, or more than
// kMaxFramePixels pixels), with those numbers; FaultKind::None when it can.
// A record that is held decodes unless this rules it out, so a listing can
// tell from the header what decoding would.
Fault RecordFault(uint32_t size, uint32_t width, uint32_t height);

}  // namespace tessaron
