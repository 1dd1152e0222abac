/*
 * Builds Qt colour tables from a palette, caching the sprite palette's table.
 */
#include "gui/platform/sprite_colours.h"

#include "core/picture/palette.h"

namespace tessaron {

const QList<QRgb>& SpriteColourTable() {
    // Built on the first call and shared by every later one.
    static const QList<QRgb> table = ColourTable(SpritePalette);
    return table;
}

QList<QRgb> ColourTable(const TLogPalette& palette) {
    QList<QRgb> colours(256);
    for (int k = 0; k < 256; ++k)
        colours[k] = qRgb(palette.Entries[k].Red, palette.Entries[k].Green, palette.Entries[k].Blue);
    return colours;
}

}  // namespace tessaron
