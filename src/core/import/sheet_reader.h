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
#include "core/import/picture_readers.h"

namespace tessaron::import {

struct SheetFrame {
    uint32_t Frame = 0;
    SourceImage Image;  // cut from the sheet; 0 by 0 for an empty rectangle
    std::optional<writer::HeaderWords> Words;
};

// Sheets may be larger than a frame, up to what the exports make (in
// colour, a quarter of that: the same memory).
constexpr SizeLimits kSheetLimits{1u << 16, uint64_t(1) << 28, uint64_t(1) << 28};

// Reads the JSON of entry `entry`'s sheet and cuts every listed frame from
// `sheet`.  Returns an empty string, or why the JSON cannot be used: it is
// not JSON of that form, names another entry, lists a frame twice, or gives
// a rectangle outside the sheet or larger than a frame may be.
std::string ReadSheet(std::string_view json, const SourceImage& sheet, uint32_t entry,
                      std::vector<SheetFrame>& frames);

}  // namespace tessaron::import
