// The exporter's wording, reached through its own functions so that the
// page and tessaron-export never say the same thing in two ways.
#include "messages.h"

#include "export_run.h"

namespace tessaron::web {

std::string OpenArchiveForPage(const std::string& path, TArchive& archive) {
    return cli::OpenForExport(path, archive);
}

std::string FrameLoadProblem(const TArchive& archive, uint32_t block, uint32_t frame) {
    return cli::DescribeLoadFailure(archive, archive.Locate(block, frame));
}

std::string FrameDecodeProblem(const Spr& sprite) { return cli::DescribeDecodeFailure(sprite); }

}  // namespace tessaron::web
