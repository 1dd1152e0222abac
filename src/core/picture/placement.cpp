/*
 * Works out where a frame stands on a shared canvas and copies it there, one memcpy per row, onto
 * a canvas first filled with BackgroundIndex.
 */
#include "core/picture/placement.h"

#include <algorithm>
#include <cstring>

#include "core/picture/palette.h"

namespace tessaron {

CanvasSpot PlaceOnCanvas(uint32_t width, uint32_t height, uint32_t canvasWidth, uint32_t canvasHeight) {
    // Example: a 5 by 7 frame on a 10 by 10 canvas stands at X = 2 (half of 5, rounded down) and Y
    // = 3. An axis where the frame is not smaller than the canvas gets 0.
    return CanvasSpot{width < canvasWidth ? (canvasWidth - width) / 2 : 0,
                      height < canvasHeight ? canvasHeight - height : 0};
}

FrameImage OnCanvas(const FrameImage& picture, uint32_t canvasWidth, uint32_t canvasHeight) {
    FrameImage canvas(canvasWidth, canvasHeight, BackgroundIndex);
    const CanvasSpot at = PlaceOnCanvas(picture.Width(), picture.Height(), canvasWidth, canvasHeight);
    // Only the part that fits is copied: a frame wider than the canvas loses its right-hand
    // columns, and a higher one loses its bottom rows.
    const uint32_t w = std::min(picture.Width(), canvasWidth), h = std::min(picture.Height(), canvasHeight);
    if (w == 0) return canvas;  // a frame without pixels leaves the canvas empty
    for (uint32_t row = 0; row < h; ++row) std::memcpy(canvas.ScanLine(at.Y + row) + at.X, picture.ScanLine(row), w);
    return canvas;
}

}  // namespace tessaron
