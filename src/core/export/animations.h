// Animated GIFs as an export format: one GIF per block, its frames on one
// canvas, looping forever.
#pragma once

#include <string>
#include <vector>

#include "core/export/encoders.h"
#include "core/limits.h"

namespace tessaron::exports {

// The block encoder of animations (see Encoder::WriteBlock).
BlockFiles WriteAnimation(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& frames,
                          const FormatOptions& options);


}  // namespace tessaron::exports
