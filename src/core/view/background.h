// What the viewer draws behind the pixels no span covers (the background
// index 0x44): the palette's own colour, a checkerboard, black, white or a
// colour of the user's.  It is a way of looking only: exports never see it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/picture/palette.h"

namespace tessaron::view {

enum class BackgroundKind : uint8_t { Palette, Checkerboard, Black, White, Colour };

struct Background {
    BackgroundKind Kind = BackgroundKind::Palette;
    uint32_t Rgb = 0;  // 0xRRGGBB, for BackgroundKind::Colour
    bool operator==(const Background&) const = default;
};

// The checkerboard's squares, in pixels of what is drawn (screen pixels in
// the viewer, thumbnail pixels in a thumbnail): the same size at any zoom.
constexpr uint32_t kCheckerSquare = 8;
constexpr uint32_t kCheckerLight = 0xFFCCCCCC;  // 0xAARRGGBB
constexpr uint32_t kCheckerDark = 0xFF999999;

// The colour table a frame is drawn with, 0xAARRGGBB per index: the
// palette's colours, opaque, with the background index's entry replaced by
// the background's colour, or fully transparent (0) for the checkerboard,
// which is drawn under the picture (CheckerColour).
std::array<uint32_t, 256> ViewColours(const TLogPalette& palette, const Background& background);

// The checkerboard's opaque colour at pixel (x, y) of what is drawn; the
// square at (0, 0) is light.
uint32_t CheckerColour(uint32_t x, uint32_t y);

// How a background is kept in settings and named in menus' data:
// "palette", "checkerboard", "black", "white" or "#rrggbb".  Parsing takes
// exactly these (letter case aside) and refuses anything else.
std::string BackgroundName(const Background& background);
std::optional<Background> ParseBackground(std::string_view name);

}  // namespace tessaron::view
