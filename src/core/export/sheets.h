// Sprite sheets as an export format: one PNG per block with the block's
// frames packed on shelves, and beside it a JSON description.
#pragma once

#include <string>
#include <vector>

#include "core/export/encoders.h"

namespace tessaron::exports {

// The block encoder of sheets (see Encoder::WriteBlock).
BlockFiles WriteSheet(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& frames,
                      const FormatOptions& options);

}  // namespace tessaron::exports
