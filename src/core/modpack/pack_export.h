// Making a mod pack: the frames a mod added or changed, exported in any
// format the exporter writes, and pack.json beside them.
#pragma once

#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/export/engine.h"
#include "core/export/selection.h"
#include "core/modpack/changes.h"

namespace tessaron::modpack {

// Keeps the changes of the blocks and frames `choice` takes.
void KeepChosen(std::vector<FrameChange>& changes, const exports::Selection& choice);

// Exports the frames of `modded` that `changes` adds or changes, as
// `request` asks (its folder, format and palette; tiny frames too), between
// two writes of pack.json describing `base` and every change: first marked
// unfinished, before any frame file, and last finished, with the size and
// SHA-256 of every file, once every frame file is in place.  A pack whose
// export stopped, or that lacks a frame, is left unfinished, and an import
// refuses it.  Returns an empty string when the frames and pack.json were
// written; otherwise why not, after the frames' own failures went to
// `reporter` (then `summary` tells what was written).
std::string ExportPack(const TArchive& base, const TArchive& modded, const std::vector<FrameChange>& changes,
                       exports::ExportRequest request, exports::Reporter& reporter, unsigned jobs,
                       exports::ExportSummary& summary, const ArchiveNames& names = {});

}  // namespace tessaron::modpack
