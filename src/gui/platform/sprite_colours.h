// The sprite palette as Qt colours: the one colour table of every indexed
// picture the windows show.
#pragma once

#include <QList>
#include <QRgb>

namespace tessaron {

// Entry k is the colour of palette index k, opaque.
const QList<QRgb>& SpriteColourTable();

// The same for another palette (see TLogPalette).
struct TLogPalette;
QList<QRgb> ColourTable(const TLogPalette& palette);

}  // namespace tessaron
