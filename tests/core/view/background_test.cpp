/*
 * Tests the view's background choices: the colour each gives the background index, the
 * checkerboard pattern, the names that stand for backgrounds in both directions, and the text
 * shown for a pixel.
 */
#include "core/view/background.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/archive/frame.h"
#include "core/picture/palette.h"
#include "core/view/pixel_text.h"

namespace tessaron::view {
namespace {

using K = BackgroundKind;

// Only the background index changes; every other entry is the palette's, opaque.
TEST(ViewColours, TheBackgroundIndexTakesTheBackgroundsColour) {
    // Every entry is made opaque; only BackgroundIndex is then expected to differ.
    const auto palette = OpaqueArgb(SpritePalette);
    struct Case { Background background; uint32_t untouched; };
    // Checkerboard leaves 0 in the background slot, its colour coming by position from
    // CheckerColour instead, and a Colour keeps its RGB and gains full alpha.
    const Case cases[] = {
        {{K::Palette}, palette[BackgroundIndex]},
        {{K::Checkerboard}, 0},
        {{K::Black}, 0xFF000000},
        {{K::White}, 0xFFFFFFFF},
        {{K::Colour, 0x12AB34}, 0xFF12AB34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BackgroundName(c.background));
        auto expected = palette;
        expected[BackgroundIndex] = c.untouched;
        EXPECT_EQ(ViewColours(SpritePalette, c.background), expected);
    }
}

TEST(CheckerColour, SquaresOfEightStartingLight) {
    // A point is light when x / S + y / S is even: (3S + 2, 5S + 7) gives 3 + 5 = 8, so light, and
    // (3S, 4S) gives 7, so dark.
    const uint32_t L = kCheckerLight, D = kCheckerDark, S = kCheckerSquare;
    struct Case { uint32_t x, y, colour; };
    const Case cases[] = {
        {0, 0, L}, {S - 1, S - 1, L}, {S, 0, D}, {0, S, D}, {S, S, L},
        {2 * S - 1, 0, D}, {2 * S, 0, L}, {3 * S + 2, 5 * S + 7, L}, {3 * S, 4 * S, D},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckerColour(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST(BackgroundName, RoundTrip) {
    struct Case { Background background; const char* name; };
    // A colour is named '#' and six lower-case, zero-padded hex digits, so 1 becomes "#000001".
    const Case cases[] = {
        {{K::Palette}, "palette"}, {{K::Checkerboard}, "checkerboard"}, {{K::Black}, "black"},
        {{K::White}, "white"}, {{K::Colour, 0xFF8040}, "#ff8040"}, {{K::Colour, 0x000001}, "#000001"},
        {{K::Colour, 0}, "#000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundName(c.background), c.name);
        EXPECT_EQ(ParseBackground(c.name), c.background) << c.name;
    }
}

TEST(ParseBackground, LetterCaseAside) {
    // Names and hex digits are read in any letter case, while BackgroundName always writes lower
    // case.
    EXPECT_EQ(ParseBackground("Palette"), Background{K::Palette});
    EXPECT_EQ(ParseBackground("CHECKERBOARD"), Background{K::Checkerboard});
    EXPECT_EQ(ParseBackground("#FF8040"), (Background{K::Colour, 0xFF8040}));
    EXPECT_EQ(ParseBackground("#aBcDeF"), (Background{K::Colour, 0xABCDEF}));
}

TEST(ParseBackground, RefusesAnythingElse) {
    // Only an exact name, or '#' with exactly six hex digits, is taken: no spaces, prefix, sign,
    // missing '#' or partial word.
    for (const char* name : {"", "#", "#12345", "#1234567", "#12345g", "12345678", "ff8040", " #ff8040",
                             "#ff8040 ", "checker", "palettes", "blac", "#+12345", "#0x1234", "none"})
        EXPECT_FALSE(ParseBackground(name).has_value()) << '"' << name << '"';
}

TEST(PixelText, ColourOrUntouched) {
    const TPaletteEntry& e = SpritePalette.Entries[0x1F];
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", e.Red, e.Green, e.Blue);
    // A pixel is shown with its position, its index as two upper-case hex digits and its entry's
    // colour; the background index shows "untouched" instead.
    EXPECT_EQ(PixelText(12, 5, 0x1F, SpritePalette), std::string("x 12, y 5: index 1F, ") + colour);
    EXPECT_EQ(PixelText(12, 5, BackgroundIndex, SpritePalette), "x 12, y 5: untouched");

    TLogPalette palette = SpritePalette;
    palette.Entries[0x0A] = {0xFF, 0x80, 0x40, 0};
    // y is printed over the full unsigned range, up to 4294967295.
    EXPECT_EQ(PixelText(0, 4294967295u, 0x0A, palette), "x 0, y 4294967295: index 0A, #FF8040");
}

}  // namespace
}  // namespace tessaron::view
