// What the import reads for one frame, and how it reports a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/frame_encoder.h"
#include "core/picture/image.h"
#include "core/wording/fault.h"

namespace tessaron::import {

// Why an import cannot go on: the file it concerns (empty for the archive
// itself) and the reason, which reads on from the file's name.  When the
// archive, one of its frames or OUT failed, Cause holds the core's fault and
// the reason is its wording (see FaultError).
struct ImportError {
    ImportError() = default;
    ImportError(std::string file, std::string reason) : File(std::move(file)), Reason(std::move(reason)) {}

    std::string File;
    std::string Reason;
    Fault Cause;
};

// An error for a fault of the archive, of a frame in it or of writing OUT:
// the fault's one wording, with `frame` ("frame 01A-005") before a frame
// fault and `consequence` ("so its block cannot be rewritten") after.
ImportError FaultError(const Fault& fault, const std::string& frame = {}, const std::string& consequence = {});

// An error for a fault of the import itself (FaultKind's import kinds),
// about `file` (empty: the archive).
ImportError ImportFault(std::string file, const Fault& fault);

// The import fault of `kind`, about frame `frame` of entry `entry` where it
// concerns one.
Fault ImportFaultOf(FaultKind kind, uint32_t entry = 0, uint32_t frame = 0);

// What one file (or one rectangle of a sheet) brings for one frame.
struct FrameInput {
    uint32_t Entry = 0;
    uint32_t Frame = 0;
    std::string File;  // the name messages use, e.g. "01a_005.png"
    // A .res file: the record to store as it is.  Otherwise Pixels.
    bool IsRecord = false;
    std::vector<uint8_t> Record;
    FrameImage Pixels;  // palette indices; 0x44 where nothing is drawn
    // The record's uninterpreted header words, when the file gives them (a
    // sheet's JSON); otherwise those of the record replaced.
    std::optional<HeaderWords> Words;
};

}  // namespace tessaron::import
