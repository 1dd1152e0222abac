// What a listing says of each frame: its size and coding, or why it could
// not be exported, found without decoding a pixel.
#pragma once

#include <cstdint>

#include "core/archive/archive.h"
#include "core/archive/index_reader.h"
#include "core/export/plan.h"
#include "core/wording/fault.h"

namespace tessaron::exports {

// What reading and decoding a frame finds: its size and coding, or why it
// cannot be had (with the frame's entry and number).
struct FrameContents {
    Fault Why;
    uint32_t Width = 0, Height = 0, Compression = 0;
};

// Tells, frame after frame of one archive, what reading and decoding each
// would find.  A held record decodes unless its header rules it out (see
// RecordFault), so only the header is looked at; the whole record is still
// read, as the export reads it, so that a record the file cannot give whole
// is found too.  Records come out of large windows of the file, which makes
// a listing of frames stored near each other cost about what reading them
// costs.
class FrameExaminer {
public:
    explicit FrameExaminer(const TArchive& archive);
    FrameContents Examine(const FrameJob& job);

private:
    FrameContents ExamineAlone(const FrameJob& job) const;

    const TArchive& archive_;
    uint64_t length_;
    IndexReader reader_;
};

}  // namespace tessaron::exports
