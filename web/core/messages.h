// The words in which the page reports an archive it cannot open or a frame
// it cannot show: the same as tessaron-export's, from one place.
#pragma once

#include <cstdint>
#include <string>

#include "archive.h"
#include "frame.h"

namespace tessaron::web {

// Opens and indexes the archive at `path`.  Empty on success, otherwise the
// line tessaron-export prints for the same file (without its name).
std::string OpenArchiveForPage(const std::string& path, TArchive& archive);
// Why frame `frame` of block `block` could not be read whole.
std::string FrameLoadProblem(const TArchive& archive, uint32_t block, uint32_t frame);
// Why a loaded record could not be decoded.
std::string FrameDecodeProblem(const Spr& sprite);

}  // namespace tessaron::web
