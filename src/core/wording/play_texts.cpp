/*
 * Builds the two lines playing a block reports: which unreadable frames it leaves out, or that
 * none is left, and that playing stopped at a frame that can no longer be read.
 */
#include "core/wording/play_texts.h"

#include "core/wording/counts.h"

namespace tessaron {

std::string PlaySkippedLine(const std::vector<std::string>& names, size_t skipped, bool nothingLeft) {
    std::string listed;
    // Joins the given names with ", ", e.g. {"01A-003", "01A-007"} -> "01A-003, 01A-007".
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    // The ellipsis marks frames skipped beyond the names passed in.
    if (skipped > kNamesShown) listed += ", ...";
    if (nothingLeft) return "Nothing to play: no listed frame can be read or decoded (" + listed + ")";
    // With 2 skipped: "Playing without 2 frame(s) that cannot be read or decoded: 01A-003,
    // 01A-007".
    return "Playing without " + std::to_string(skipped) + " frame(s) that cannot be read or decoded: " + listed;
}

std::string PlayStoppedLine(const std::string& frameName) {
    return "Playing stopped: frame " + frameName + " can no longer be read";
}

}  // namespace tessaron
