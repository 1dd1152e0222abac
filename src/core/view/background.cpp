/*
 * Turns a Background into the colour table a frame is drawn with, and into the text settings keep
 * and back again. ViewColours and CheckerColour work as a pair: the checkerboard leaves the
 * background index transparent, and the drawer paints CheckerColour there instead.
 */
#include "core/view/background.h"

#include <cstdio>
#include <utility>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron::view {

std::array<uint32_t, 256> ViewColours(const TLogPalette& palette, const Background& background) {
    std::array<uint32_t, 256> colours = OpaqueArgb(palette);
    // Only the background index's entry is changed; the other 255 keep the palette's opaque
    // colours.
    uint32_t& untouched = colours[BackgroundIndex];
    switch (background.Kind) {
    case BackgroundKind::Palette: break;
    case BackgroundKind::Checkerboard: untouched = 0; break;
    case BackgroundKind::Black: untouched = 0xFF000000u; break;
    case BackgroundKind::White: untouched = 0xFFFFFFFFu; break;
    // The alpha byte is forced opaque and bits of Rgb above 24 are dropped, so a Colour can never
    // be taken for the transparent checkerboard entry.
    case BackgroundKind::Colour: untouched = 0xFF000000u | (background.Rgb & 0xFFFFFFu); break;
    }
    return colours;
}

uint32_t CheckerColour(uint32_t x, uint32_t y) {
    // Squares alternate with the sum of the square coordinates: (3, 3) lies in square (0, 0),
    // light; (8, 0) in (1, 0), dark; (8, 8) in (1, 1), light again.
    return ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 0) ? kCheckerLight : kCheckerDark;
}

namespace {

// Colour is absent here, so BackgroundName falls through to the hexadecimal form for it.
constexpr std::pair<BackgroundKind, std::string_view> kNamedKinds[] = {
    {BackgroundKind::Palette, "palette"},
    {BackgroundKind::Checkerboard, "checkerboard"},
    {BackgroundKind::Black, "black"},
    {BackgroundKind::White, "white"},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

int HexDigit(char c) {
    c = Lower(c);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "#rrggbb", exactly six hexadecimal digits.
std::optional<uint32_t> ParseRgb(std::string_view name) {
    if (name.size() != 7 || name[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (char c : name.substr(1)) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        // Six digits fill exactly 24 bits, in either case: "#1a2B3c" gives 0x1A2B3C.
        rgb = rgb << 4 | uint32_t(digit);
    }
    return rgb;
}

}  // namespace

std::string BackgroundName(const Background& background) {
    for (const auto& [kind, name] : kNamedKinds)
        if (background.Kind == kind) return std::string(name);
    char text[8];
    // Eight bytes hold '#', six digits and the terminator, and the mask keeps the value to six
    // digits, so "#FF8040" comes back as "#ff8040".
    std::snprintf(text, sizeof text, "#%06x", unsigned(background.Rgb & 0xFFFFFFu));
    return text;
}

std::optional<Background> ParseBackground(std::string_view name) {
    for (const auto& [kind, known] : kNamedKinds)
        if (SameLetters(name, known)) return Background{kind, 0};
    if (const auto rgb = ParseRgb(name)) return Background{BackgroundKind::Colour, *rgb};
    return std::nullopt;
}

}  // namespace tessaron::view
