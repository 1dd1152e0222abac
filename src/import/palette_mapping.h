// Turning the pixels of an image file into sprite palette indices.
//
// - An indexed image keeps every index whose palette entry is the sprite
//   palette's colour at that index, so an image in the sprite palette gives
//   its indices unchanged (also where several indices share a colour).
// - Transparent pixels (alpha 0, or a palette entry with alpha 0) become
//   the background, index 0x44, which no span covers; so does index 0x44.
// - Any other colour that the sprite palette holds gives its lowest index.
// - A colour the palette does not hold takes the nearest palette colour
//   (the background excepted) by the "redmean" distance, a weighted
//   Euclidean distance in RGB that follows the eye better than the plain
//   one; ties go to the lowest index.  Such pixels are counted as moved.
// Alpha other than 0 is ignored: a half-transparent pixel keeps its colour.
#pragma once

#include <cstdint>
#include <string>

#include "import_types.h"
#include "picture_readers.h"

namespace tessaron::import {

// Maps `image` into `picture` (which takes the image's size), counting the pixels moved to the nearest
// colour.  Fails only for an index beyond the image's own palette.
std::string MapToSpritePalette(const SourceImage& image, FrameImage& picture, uint64_t& moved);

// The sprite palette index for a colour: the lowest exact one, or the
// nearest one (never the background) with `exact` false.
uint8_t SpriteIndexOf(uint8_t red, uint8_t green, uint8_t blue, bool& exact);

}  // namespace tessaron::import
