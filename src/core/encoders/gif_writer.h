// Animated GIF files in the sprite palette: pictures of one size shown one
// after the other, looping forever.
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/image.h"
#include "core/picture/palette.h"

namespace tessaron {

struct GifOptions {
    const TLogPalette* Palette = &SpritePalette;  // the colour map
    // Marks the background index (0x44) transparent; each picture then
    // replaces the one before instead of being drawn over it.
    bool TransparentBackground = false;
    uint16_t DelayCentiseconds = 10;  // between two pictures
};

// The GIF file (GIF89a, a global colour map of 256 colours, the NETSCAPE2.0
// extension asking to loop forever, each picture a whole frame of the
// file).  Every picture must be `width` by `height` pixels, both from 1 to
// 65535.  Throws std::invalid_argument for pictures that break this.
std::vector<uint8_t> EncodeGif(uint32_t width, uint32_t height, const std::vector<FrameImage>& pictures,
                               const GifOptions& options = {});

}  // namespace tessaron
