// Thumbnails of frames: the one rule by which a frame is fitted into a
// square box, and the thumbnail's colour pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaron::view {

// Thumbnail sides the viewer offers; any box from 1 up works.
constexpr uint32_t kMinThumbnailBox = 16;
constexpr uint32_t kMaxThumbnailBox = 512;

struct ThumbnailSize {
    uint32_t Width = 0, Height = 0;
    bool operator==(const ThumbnailSize&) const = default;
};

// The size of a `width` x `height` frame in a `box` x `box` thumbnail:
// frames that fit are magnified by the largest whole factor that still
// fits (pixels stay square: 10 x 20 in 64 is 30 x 60); larger frames are
// shrunk to fit, keeping their proportions (rounded to the nearest pixel,
// never below 1).  A frame with no pixels (or a box of 0) gives 0 x 0.
ThumbnailSize ThumbnailFit(uint32_t width, uint32_t height, uint32_t box);

// The thumbnail's pixels, opaque 0xAARRGGBB, row after row, top row first,
// of the size ThumbnailFit gives.  The frame's rows are `topRow +
// r * step` (as Spr::DecodeIntoRows writes them), its pixels indices into
// `colours` (ViewColours: a transparent entry shows the checkerboard,
// counted in thumbnail pixels).  Magnified, each frame pixel becomes a
// square of thumbnail pixels; shrunk, each thumbnail pixel is the average
// of the frame's colours under it, each weighted by how much of it the
// thumbnail pixel covers (an area rule, so thin lines fade rather than
// vanish).
std::vector<uint32_t> MakeThumbnail(const uint8_t* topRow, ptrdiff_t step, uint32_t width, uint32_t height,
                                    const std::array<uint32_t, 256>& colours, uint32_t box);

}  // namespace tessaron::view
