// What the import reads for one frame, and how it reports a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_encoder.h"
#include "png_writer.h"

namespace tessaron::import {

// The picture every reader gives: palette indices, top row first, the
// background (index 0x44) where nothing is drawn.
using Picture = IndexedPicture;

// Why an import cannot go on: the file it concerns (empty for the archive
// itself) and the reason, which reads on from the file's name.
struct ImportError {
    std::string File;
    std::string Reason;
};

// What one file (or one rectangle of a sheet) brings for one frame.
struct FrameInput {
    uint32_t Entry = 0;
    uint32_t Frame = 0;
    std::string File;  // the name messages use, e.g. "01a_005.png"
    // A .res file: the record to store as it is.  Otherwise Pixels.
    bool IsRecord = false;
    std::vector<uint8_t> Record;
    Picture Pixels;
    // The record's uninterpreted header words, when the file gives them (a
    // sheet's JSON); otherwise those of the record replaced.
    std::optional<writer::HeaderWords> Words;
};

}  // namespace tessaron::import
