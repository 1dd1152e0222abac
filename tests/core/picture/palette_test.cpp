/*
 * Checks the sprite palette as a raw record, its conversion to opaque ARGB words and the colour
 * values its entries hold.
 */
#include "core/picture/palette.h"

#include <cstring>

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(Palette, RecordLayout) {
    const TLogPalette p = MakeSpritePalette();
    uint8_t bytes[1028];
    // The raw bytes read as a 4-byte header of two little-endian 16-bit words, then 256 four-byte
    // entries in red, green, blue, flags order: 4 + 4 × 256 = 1028 bytes, with no padding expected
    // between them.
    std::memcpy(bytes, &p, sizeof bytes);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x0300);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 256);
    // Entry 0x44 (the background) is a strong green.
    EXPECT_EQ(bytes[4 + 4 * 0x44 + 0], 0x00);
    EXPECT_EQ(bytes[4 + 4 * 0x44 + 1], 0xB4);
    EXPECT_EQ(bytes[4 + 4 * 0x44 + 2], 0x0C);
}

TEST(Palette, OpaqueArgbIsTheColourOfEachIndex) {
    TLogPalette p = SpritePalette;
    p.Entries[0x10] = TPaletteEntry{0x12, 0x34, 0x56, 0x99};  // flags play no part
    const std::array<uint32_t, 256> argb = OpaqueArgb(p);
    // Each word is 0xFF in the top byte, then red, green and blue, so {0x12, 0x34, 0x56} gives
    // 0xFF123456 and the flags byte 0x99 is dropped.
    EXPECT_EQ(argb[0x10], 0xFF123456u);
    EXPECT_EQ(argb[0x44], 0xFF00B40Cu);  // the background green
    EXPECT_EQ(argb[0x00], 0xFF000000u);
}

TEST(Palette, EntriesAreSixBitColoursWithoutFlags) {
    const struct { int index; uint32_t rgb; } samples[] = {
        {0x00, 0x000000}, {0x01, 0xFCFCBC}, {0x0F, 0xFCFCD4}, {0x10, 0xFCFCFC},
        {0x7F, 0x04080C}, {0xA0, 0xFC780C}, {0xFE, 0xFC3000}, {0xFF, 0x30B8AC},
    };
    for (const auto& s : samples) {
        const TPaletteEntry& e = SpritePalette.Entries[s.index];
        // Packs the entry as 0xRRGGBB so that it can be compared with the table; the index is
        // printed on failure.
        EXPECT_EQ(uint32_t(e.Red << 16 | e.Green << 8 | e.Blue), s.rgb) << s.index;
    }
    for (const TPaletteEntry& e : SpritePalette.Entries) {
        EXPECT_EQ(e.Flags, 0);
        // Each component being a multiple of 4 means only its top six bits are ever set.
        EXPECT_EQ(e.Red % 4, 0);
        EXPECT_EQ(e.Green % 4, 0);
        EXPECT_EQ(e.Blue % 4, 0);
    }
}

}  // namespace
}  // namespace tessaron
