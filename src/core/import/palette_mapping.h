// Turning the pixels of an image file into indices of the sprite palette
// (or of the palette the frames were exported in).
//
// - An indexed image keeps every index whose palette entry is the palette's
//   colour at that index, so an image in that palette gives its indices
//   unchanged (also where several indices share a colour).
// - Transparent pixels (alpha 0, or a palette entry with alpha 0) become
//   the background, index 0x44, which no span covers; so does index 0x44.
// - Any other colour that the sprite palette holds gives its lowest index.
// - A colour the palette does not hold takes the nearest palette colour
//   (the background excepted) by the "redmean" distance, a weighted
//   Euclidean distance in RGB that follows the eye better than the plain
//   one, computed exactly in integers as (1024 + R)·ΔR² + 2048·ΔG² +
//   (1536 − R)·ΔB², R the sum of the two colours' reds; ties go to the
//   lowest index.  Such pixels are counted as moved.
// Alpha other than 0 is ignored: a half-transparent pixel keeps its colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/import/import_types.h"
#include "core/import/picture_readers.h"
#include "core/picture/palette.h"

namespace tessaron::import {

// A palette's colours as 0xRRGGBB, and the lowest index of each colour;
// made once for a whole import.
struct ImportPalette {
    explicit ImportPalette(const TLogPalette& palette);
    std::array<uint32_t, 256> Colours;
    std::unordered_map<uint32_t, uint8_t> Exact;
};

// Maps `image` into indices of `palette` in `picture` (which takes the
// image's size), counting the pixels moved to the nearest colour.  Fails
// only for an index beyond the image's own palette.
std::string MapToPalette(const SourceImage& image, const ImportPalette& palette, FrameImage& picture,
                         uint64_t& moved);

}  // namespace tessaron::import
