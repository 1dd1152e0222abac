// Sprite sheets as the exports write them: "01a.png" with "01a.json", the
// JSON listing each frame's number and its rectangle in the sheet, and
// optionally the record's uninterpreted header words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/frame_encoder.h"
#include "core/files/json_reader.h"
#include "core/import/picture_readers.h"
#include "core/limits.h"

namespace tessaron::import {

// A frame's place in its sheet, checked to lie inside it.
struct SheetFrame {
    uint32_t Frame = 0;
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;  // 0 by 0 for a frame without pixels
    std::optional<HeaderWords> Words;
};

// Sheets may be larger than a frame, up to what the exports make.
constexpr SizeLimits kSheetLimits{kMaxSheetSide, kMaxSheetPixels, kMaxSheetBytes};

// Reads the JSON of entry `entry`'s sheet, listing where each frame lies in
// `sheet`, one frame at a time as the JSON is read.  Returns an empty
// string, or why the JSON cannot be used: it is too large, too deep or
// holds too many values beside its frames, not JSON of that form, names
// another entry, lists a frame twice, gives a number as anything but a
// JSON number, a rectangle outside the sheet, larger than a frame may be
// or of another size than the frame's "width" and "height", or names the
// picture it was written with ("imageSha256") but a size other than the
// sheet's.
std::string ReadSheet(const JsonInput& json, const SourceImage& sheet, uint32_t entry,
                      std::vector<SheetFrame>& frames);

// The frame's pixels, copied from the sheet (one frame at a time, so that
// a sheet costs the memory of one frame beside it).
SourceImage CutFrame(const SourceImage& sheet, const SheetFrame& frame);

}  // namespace tessaron::import
