#include "messages.h"

#include "core/wording/fault.h"
#include "programs/tessaron-export/export_run.h"

namespace tessaron::web {

std::string OpenArchiveForPage(const std::string& path, TArchive& archive) {
    return cli::OpenForExport(path, archive);
}

std::string FrameProblem(const Spr& sprite) { return DescribeFault(sprite.LastError()); }

}  // namespace tessaron::web
