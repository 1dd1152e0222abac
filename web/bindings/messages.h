// The words in which the page reports an archive it cannot open or a frame
// it cannot show: the core's one wording of each fault, as tessaron-export
// prints it.
#pragma once

#include <string>

#include "core/archive/archive.h"
#include "core/archive/frame.h"

namespace tessaron::web {

// Opens and indexes the archive at `path`.  Empty on success, otherwise the
// line tessaron-export prints for the same file (without its own name).
std::string OpenArchiveForPage(const std::string& path, TArchive& archive);
// Why the frame held by `sprite` could not be read whole or decoded.
std::string FrameProblem(const Spr& sprite);

}  // namespace tessaron::web
