// Placing the frames of a block on one canvas, as the animations and the
// viewer's player do: the canvas as wide as the widest frame and as high as
// the highest, each frame centred across and standing on the bottom edge,
// so that the figure does not jump from frame to frame.
#pragma once

#include <cstdint>

#include "core/picture/image.h"

namespace tessaron {

// Where a frame of `width` by `height` stands on a canvas of `canvasWidth`
// by `canvasHeight`: centred across (integer halves, rounded toward the
// left) and standing on the bottom edge.
struct CanvasSpot {
    uint32_t X = 0, Y = 0;
};
CanvasSpot PlaceOnCanvas(uint32_t width, uint32_t height, uint32_t canvasWidth, uint32_t canvasHeight);

// `picture` drawn on a canvas of the given size filled with the background
// index, at the place PlaceOnCanvas gives.  The canvas has the default
// colour table.
FrameImage OnCanvas(const FrameImage& picture, uint32_t canvasWidth, uint32_t canvasHeight);

}  // namespace tessaron
