// Frames the modding tests build their archives from.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"
#include "support/fixtures.h"

namespace tessaron::testing {

// A frame of random pixels over the background.
inline FrameImage RandomFrame(std::mt19937& rng, uint32_t w, uint32_t h) {
    FrameImage p(w, h, BackgroundIndex);
    FillRandomly(rng, p);
    return p;
}

// A record whose header promises 100 rows but which holds no line table:
// it loads, but cannot be decoded.  60 bytes, so it is visible.
inline std::vector<uint8_t> UndecodableRecord() {
    std::vector<uint8_t> r(60, 0);
    WriteLE32(&r[12], 4);
    WriteLE32(&r[16], 100);
    return r;
}

}  // namespace tessaron::testing
