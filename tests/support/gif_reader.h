// Reading GIF files back in tests with giflib: the colour map, every
// frame's indices, its timing and transparency, and the loop extension.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron::testing {

struct DecodedGifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;  // row after row
    int delayCentiseconds = -1;   // -1: no graphics control extension
    int transparentIndex = -1;
    int disposal = 0;
};

struct DecodedGif {
    bool ok = false;
    int width = 0, height = 0;
    int backgroundIndex = 0;
    std::vector<uint32_t> colours;  // the global colour map, 0xRRGGBB
    std::vector<DecodedGifFrame> frames;
    int loopCount = -1;  // from NETSCAPE2.0; -1 when the file has none
};

// Decodes a whole GIF file held in memory; a file giflib cannot read fails
// the test and gives ok == false.
DecodedGif ReadGif(const std::vector<uint8_t>& file);

}  // namespace tessaron::testing
