/*
 * Gives the page its wording for an archive that cannot be opened and for a sprite's last error,
 * both put into words by DescribeFault.
 */
#include "messages.h"

#include "fault.h"
#include "views.h"

namespace tessaron::web {

std::string OpenArchiveForPage(const std::string& path, TArchive& archive) {
    NullViews views;
    archive.FLoaded = archive.OpenArchive(path, views);
    return archive.FLoaded ? std::string() : DescribeFault(archive.LastError());
}

std::string FrameProblem(const Spr& sprite) { return DescribeFault(sprite.LastError()); }

}  // namespace tessaron::web
