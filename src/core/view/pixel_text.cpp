/*
 * Formats the pixel under the cursor: the background index gets only its position, and any other
 * index gets its hexadecimal value and the colour read from palette.Entries.
 */
#include "core/view/pixel_text.h"

#include <cstdio>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron::view {

std::string PixelText(uint32_t x, uint32_t y, uint8_t index, const TLogPalette& palette) {
    char text[80];
    if (index == BackgroundIndex) {
        std::snprintf(text, sizeof text, "x %u, y %u: untouched", unsigned(x), unsigned(y));
    } else {
        const TPaletteEntry& e = palette.Entries[index];
        std::snprintf(text, sizeof text, "x %u, y %u: index %02X, #%02X%02X%02X", unsigned(x), unsigned(y),
                      unsigned(index), unsigned(e.Red), unsigned(e.Green), unsigned(e.Blue));
    }
    return text;
}

}  // namespace tessaron::view
