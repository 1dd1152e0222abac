#include "core/export/animations.h"

#include <algorithm>

#include "core/encoders/gif_writer.h"
#include "core/picture/placement.h"

namespace tessaron::exports {

BlockFiles WriteAnimation(const std::string& folder, uint32_t entry, const std::vector<ReadFrame>& frames,
                          const FormatOptions& options) {
    // The canvas is as wide as the widest frame and as high as the highest.
    uint32_t width = 0, height = 0;
    for (const ReadFrame& f : frames) {
        width = std::max(width, f.Picture.Width());
        height = std::max(height, f.Picture.Height());
    }
    BlockFiles result;
    if (width == 0 || height == 0) {
        result.NoFilesBecause = "none of its visible frames has pixels to show";
        return result;
    }
    if (uint64_t(width) * height * frames.size() > kMaxAnimationPixels) {
        result.NoFilesBecause = "its " + std::to_string(frames.size()) + " frames of " + std::to_string(width) +
                                " by " + std::to_string(height) + " pixels would be more than " +
                                std::to_string(kMaxAnimationPixels) + " pixels";
        result.FramesSkipped = true;
        return result;
    }
    // A frame without pixels stays in the animation as an empty canvas: it
    // keeps its place in the timing.
    std::vector<FrameImage> canvases;
    canvases.reserve(frames.size());
    for (const ReadFrame& f : frames) canvases.push_back(OnCanvas(f.Picture, width, height));
    GifOptions gif;
    gif.Palette = &options.Palette;
    gif.TransparentBackground = options.Transparent;
    gif.DelayCentiseconds = uint16_t(std::min<unsigned>((options.DelayMs + 5) / 10, 65535));
    result.Files.push_back({SheetFileName(folder, entry, ".gif"), EncodeGif(width, height, canvases, gif)});
    return result;
}

}  // namespace tessaron::exports
