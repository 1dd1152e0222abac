// The folder an export writes into, made ready the same way by every front
// end that writes into folders.
#pragma once

#include <string>

namespace tessaron {

// Creates `folder` with its parents when missing.  Empty when the folder is
// there after it; otherwise the line saying why it cannot be used ("cannot
// create folder out: Not a directory"), for the caller to report as it
// reports problems.
std::string PrepareOutputFolder(const std::string& folder);

}  // namespace tessaron
