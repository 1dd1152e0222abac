// The nearest-colour rule, exactly: colours on both sides of a tie and
// where the mean red decides, each against a palette of two candidates
// (every other entry white, far from all of them).
#include <gtest/gtest.h>

#include "core/import/palette_mapping.h"

namespace tessaron::import {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct NearestCase {
    const char* name;
    Rgb lower;        // at index 0x10
    Rgb higher;       // at index 0x20
    Rgb colour;       // not in the palette
    uint8_t expected;
};

// Distances are 512 times the README's: (1024 + R)·ΔR² + 2048·ΔG² + (1536 − R)·ΔB².
const NearestCase kCases[] = {
    // Blue 0 and 4 around blue 2: 1536·4 each, a tie, so the lower index.
    {"tie", {0, 0, 0}, {0, 0, 4}, {0, 0, 2}, 0x10},
    {"below the tie", {0, 0, 0}, {0, 0, 4}, {0, 0, 1}, 0x10},
    {"above the tie", {0, 0, 0}, {0, 0, 4}, {0, 0, 3}, 0x20},
    // The same tie with the candidates swapped still goes to the lower index.
    {"tie, swapped", {0, 0, 4}, {0, 0, 0}, {0, 0, 2}, 0x10},
    // Green 0 and 2 around green 1: 2048 each.
    {"green tie", {0, 0, 0}, {0, 2, 0}, {0, 1, 0}, 0x10},
    // Red 100 and 102 around 101: equal steps, but the darker pair weighs
    // less (1024 + 201 against 1024 + 203), so the darker one is nearer.
    {"mean red decides", {102, 0, 0}, {100, 0, 0}, {101, 0, 0}, 0x20},
    // 419184 for the higher one against 419200 for the lower: integer mean
    // red (or the weights halved) would pick the lower one.
    {"exact weights decide", {9, 18, 38}, {25, 30, 12}, {19, 21, 24}, 0x20},
};

TEST(NearestColour, EachCaseOfTheTable) {
    for (const NearestCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLogPalette palette{0x300, 256, {}};
        for (auto& e : palette.Entries) e = {255, 255, 255, 0};
        palette.Entries[0x10] = {c.lower.r, c.lower.g, c.lower.b, 0};
        palette.Entries[0x20] = {c.higher.r, c.higher.g, c.higher.b, 0};
        SourceImage image;
        image.Width = image.Height = 1;
        image.Pixels = {c.colour.r, c.colour.g, c.colour.b, 255};
        FrameImage picture;
        uint64_t moved = 0;
        ASSERT_EQ(MapToPalette(image, ImportPalette(palette), picture, moved), "");
        EXPECT_EQ(int(picture.At(0, 0)), int(c.expected));
        EXPECT_EQ(moved, 1u);
    }
}

}  // namespace
}  // namespace tessaron::import
