/*
 * Words archive-open and frame faults for the page, passing each one's last recorded fault to
 * DescribeFault.
 */
#include "messages.h"

#include "core/wording/fault.h"

namespace tessaron::web {

std::string OpenArchiveForPage(const std::string& path, TArchive& archive) {
    return archive.OpenArchive(path) ? std::string() : DescribeFault(archive.LastError());
}

// Gives the fault the sprite recorded last, so it describes whichever load or decode call ran most
// recently.
std::string FrameProblem(const Spr& sprite) { return DescribeFault(sprite.LastError()); }

}  // namespace tessaron::web
