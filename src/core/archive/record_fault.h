// Why a frame record cannot be decoded, told from its header alone.
#pragma once

#include <cstdint>

#include "core/archive/records.h"
#include "core/wording/fault.h"

namespace tessaron {

// Why a record of `size` bytes whose header gives `width` x `height`
// cannot be decoded (too short for its header and line table, or more than
// kMaxFramePixels pixels), with those numbers; FaultKind::None when it can.
// A record that is held decodes unless this rules it out, so a listing can
// tell from the header what decoding would.
Fault RecordFault(uint32_t size, uint32_t width, uint32_t height);

}  // namespace tessaron
