#include "core/view/thumbnail.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/frame.h"
#include "core/picture/palette.h"
#include "core/view/background.h"

namespace tessaron::view {
namespace {

TEST(ThumbnailFit, MagnifiesByWholeStepsAndShrinksKeepingProportions) {
    struct Case { const char* what; uint32_t width, height, box; ThumbnailSize size; };
    const Case cases[] = {
        {"magnified by the largest whole factor", 10, 20, 64, {30, 60}},
        {"one pixel fills the box", 1, 1, 16, {16, 16}},
        {"the longer side decides the factor", 3, 1, 16, {15, 5}},
        {"exactly fits", 64, 64, 64, {64, 64}},
        {"fits on one side exactly", 64, 32, 64, {64, 32}},
        {"wider than the box", 100, 50, 64, {64, 32}},
        {"taller than the box", 50, 100, 64, {32, 64}},
        {"rounded down to the nearest pixel", 100, 30, 64, {64, 19}},
        {"rounded up to the nearest pixel", 100, 31, 64, {64, 20}},
        {"a half rounds up", 128, 3, 64, {64, 2}},
        {"a thin line is never 0 wide", 1, 10000, 16, {1, 16}},
        {"a thin line is never 0 high", 20000, 2, 512, {512, 1}},
        {"one side fits, the other does not", 10, 100, 64, {6, 64}},
        {"the largest sides do not overflow", 4294967295u, 3, 4294967294u, {4294967294u, 3}},
        {"no width", 0, 10, 64, {0, 0}},
        {"no height", 10, 0, 64, {0, 0}},
        {"no box", 10, 10, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const ThumbnailSize size = ThumbnailFit(c.width, c.height, c.box);
        EXPECT_EQ(size, c.size) << c.what << ": " << size.Width << " x " << size.Height;
    }
}

// Colours of our own for indices 1 to 4; the background index as the
// checkerboard shows it.
std::array<uint32_t, 256> TestColours() {
    std::array<uint32_t, 256> colours = ViewColours(SpritePalette, {BackgroundKind::Checkerboard});
    colours[1] = 0xFF102030;
    colours[2] = 0xFF3060F0;
    colours[3] = 0xFFFFFFFF;
    colours[4] = 0xFF000000;
    return colours;
}

// Frame pixels top row first, kept without padding.
struct Frame {
    uint32_t Width, Height;
    std::vector<uint8_t> Pixels;
    std::vector<uint32_t> Thumbnail(uint32_t box) const {
        return MakeThumbnail(Pixels.data(), Width, Width, Height, TestColours(), box);
    }
};

Frame Filled(uint32_t width, uint32_t height, uint8_t index) {
    return {width, height, std::vector<uint8_t>(size_t(width) * height, index)};
}

TEST(MakeThumbnail, MagnifiedPixelsAreExactSquares) {
    // Stored bottom row first with padding, as a bitmap holds it: rows are
    // found through the step.
    const uint32_t colours[4] = {0xFF102030, 0xFF3060F0, 0xFFFFFFFF, 0xFF000000};
    const std::vector<uint8_t> stored = {3, 4, 9, 9, 1, 2, 9, 9};
    const auto thumbnail = MakeThumbnail(stored.data() + 4, -4, 2, 2, TestColours(), 10);
    ASSERT_EQ(thumbnail.size(), 100u);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            ASSERT_EQ(thumbnail[y * 10 + x], colours[(y / 5) * 2 + x / 5]) << x << ", " << y;
}

TEST(MakeThumbnail, ShrunkPixelsAverageWhatTheyCover) {
    // Two colours in a fine checkerboard: every 2 x 2 square holds two of each.
    Frame checkered = Filled(4, 4, 1);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) checkered.Pixels[y * 4 + x] = (x + y) % 2 ? 2 : 1;
    EXPECT_EQ(checkered.Thumbnail(2), std::vector<uint32_t>(4, 0xFF204090));

    // Three pixels in two: each thumbnail pixel covers one and a half, the
    // middle pixel counting half for each.
    const Frame three{3, 1, {4, 2, 4}};
    EXPECT_EQ(three.Thumbnail(2), (std::vector<uint32_t>{0xFF102050, 0xFF102050}));
}

TEST(MakeThumbnail, AThinLineFadesRatherThanVanishes) {
    // A black line one pixel wide on white, 64 pixels shrunk to 16: the
    // thumbnail column over it is a quarter black.
    Frame frame = Filled(64, 64, 3);
    for (uint32_t y = 0; y < 64; ++y) frame.Pixels[y * 64 + 10] = 4;
    const auto thumbnail = frame.Thumbnail(16);
    ASSERT_EQ(thumbnail.size(), 256u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(thumbnail[y * 16 + x], x == 2 ? 0xFFBFBFBF : 0xFFFFFFFF) << x << ", " << y;
}

TEST(MakeThumbnail, TheCheckerboardShowsThroughTheBackgroundIndex) {
    // Squares counted in thumbnail pixels, magnified or shrunk.
    for (const Frame& frame : {Filled(2, 2, BackgroundIndex), Filled(64, 64, BackgroundIndex)}) {
        const auto thumbnail = frame.Thumbnail(32);
        ASSERT_EQ(thumbnail.size(), 32u * 32u);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(thumbnail[y * 32 + x], CheckerColour(x, y)) << frame.Width << ": " << x << ", " << y;
    }
    // Shrunk, the checkerboard is averaged with the pixels beside it.
    const Frame half{2, 1, {BackgroundIndex, 3}};
    EXPECT_EQ(half.Thumbnail(1), std::vector<uint32_t>{0xFFE6E6E6});
}

TEST(MakeThumbnail, LargeAndThinFramesKeepTheirColour) {
    // 20000 x 2 becomes 512 x 1; 32 Mi pixels would overflow 32-bit sums.
    for (const Frame& frame : {Filled(20000, 2, 2), Filled(4096, 8192, 2)}) {
        const ThumbnailSize size = ThumbnailFit(frame.Width, frame.Height, 512);
        const auto thumbnail = frame.Thumbnail(512);
        EXPECT_EQ(thumbnail, std::vector<uint32_t>(size_t(size.Width) * size.Height, 0xFF3060F0)) << frame.Width;
    }
}

TEST(MakeThumbnail, NoPixelsNoThumbnail) {
    EXPECT_TRUE(MakeThumbnail(nullptr, 0, 0, 5, TestColours(), 64).empty());
    const uint8_t pixel = 1;
    EXPECT_TRUE(MakeThumbnail(&pixel, 1, 1, 1, TestColours(), 0).empty());
}

}  // namespace
}  // namespace tessaron::view
