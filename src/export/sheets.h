// Sprite sheets as an export format: one PNG per block with the block's
// frames packed on shelves, and beside it a JSON description.
#pragma once

#include <string>
#include <vector>

#include "encoders.h"
#include "png_writer.h"

namespace tessaron::exports {

// The frame's palette indices, top row first, without the BMP's padding.
IndexedPicture ToIndexedPicture(const FrameImage& image);

// The block encoder of sheets (see Encoder::WriteBlock).
BlockFiles WriteSheet(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& frames,
                      const FormatOptions& options);

}  // namespace tessaron::exports
