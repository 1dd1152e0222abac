// A palette of the core as the colour table of a Qt indexed picture.
#pragma once

#include <QList>
#include <QRgb>

#include "core/picture/palette.h"

namespace tessaron {

// Entry k is the colour of palette index k, opaque.
inline QList<QRgb> ColourTable(const TLogPalette& palette = SpritePalette) {
    const std::array<uint32_t, 256> colours = OpaqueArgb(palette);
    return QList<QRgb>(colours.begin(), colours.end());
}

}  // namespace tessaron
