// What a writer killed at the wrong instant leaves: the finished file under
// its temporary name (".tessaron-PID-N", beside the file it was to
// replace), between being given that name and being put in place.  The
// next writer into that folder removes it.
#pragma once

#include <string>
#include <vector>

namespace tessaron {

// Removes from `folder` the temporary files of writers whose process is
// gone, and that nobody has touched for a minute (a writer in another PID
// namespace or on another machine sharing the folder is left alone).
// Returns their paths, for the caller to say what it removed.  Anything it
// cannot read or remove is left as it is: this is tidying, never a failure.
std::vector<std::string> RemoveDebris(const std::string& folder);

// The folder a file written to `out` lands in (symlinks followed); empty
// for a device, a pipe or "-", which are written through.
std::string FolderOfOut(const std::string& out);

// RemoveDebris for the folder of `out`, for the programs that write one
// file: a writer killed there before is tidied after by the next.
std::vector<std::string> RemoveDebrisBeside(const std::string& out);

// The line that says so: "removed out/.tessaron-123-9f, left by a writer
// that was stopped".
std::string DebrisRemovedLine(const std::string& path);

}  // namespace tessaron
