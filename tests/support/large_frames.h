#pragma once

#include <cstdint>

#include "support/archive_builder.h"

namespace tessaron::writer {

// One block of `frames` frames of 8192 by 8192 pixels (the most a frame may
// have) that all point at one record of stripes, a few bytes a row: a small
// archive whose every frame decodes to 64 MiB, for the export's memory.
ArchiveBuilder SharedLargeFramesBlock(uint32_t frames);

}  // namespace tessaron::writer
