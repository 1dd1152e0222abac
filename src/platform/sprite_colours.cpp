/*
 * Builds the 256-entry Qt colour table from packed 0xRRGGBB values once, on first call; each byte
 * becomes an opaque channel, e.g. 0x123456 gives red 0x12, green 0x34, blue 0x56.
 */
#include "sprite_colours.h"

#include "palette.h"

namespace tessaron {

const QList<QRgb>& SpriteColourTable() {
    static const QList<QRgb> table = [] {
        QList<QRgb> colours(256);
        for (int k = 0; k < 256; ++k) {
            const uint32_t rgb = kSpriteColours[k];
            colours[k] = qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
        }
        return colours;
    }();
    return table;
}

}  // namespace tessaron
