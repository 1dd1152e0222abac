// What the viewer says of the pixel under the cursor.
#pragma once

#include <cstdint>
#include <string>

#include "core/picture/palette.h"

namespace tessaron::view {

// "x 12, y 5: index 1F, #FF8040" for a pixel of a span (the index in
// upper-case hexadecimal, two digits, as names are written elsewhere; the
// palette's colour as #RRGGBB), "x 12, y 5: untouched" for the background
// index, which no span covers.
std::string PixelText(uint32_t x, uint32_t y, uint8_t index, const TLogPalette& palette);

}  // namespace tessaron::view
