// The lines playing a block says: which frames it leaves out, and why it
// stopped by itself.  The viewer and the page play alike and say so alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaron {

// "Playing without 2 frame(s) that cannot be read or decoded: 01A-003,
// 01A-007", or "Nothing to play: ..." when `nothingLeft`.  `names` holds
// the first kNamesShown of the `skipped` frames' names.
std::string PlaySkippedLine(const std::vector<std::string>& names, size_t skipped, bool nothingLeft);

// "Playing stopped: frame 01A-003 can no longer be read".
std::string PlayStoppedLine(const std::string& frameName);

}  // namespace tessaron
