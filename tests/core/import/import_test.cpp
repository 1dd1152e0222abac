// The pieces of the import: the names it recognises, the colour mapping
// onto the sprite palette, and the PNG and BMP forms it converts.
#include <gtest/gtest.h>

#include "core/archive/frame.h"
#include "core/byte_order.h"
#include "core/import/file_names.h"
#include "core/import/palette_mapping.h"
#include "core/import/picture_readers.h"
#include "core/picture/palette.h"
#include "import_fixture.h"

namespace tessaron::testing {
namespace {

using import::FileKind;

// Hex entry and frame numbers in either case and extensions in either case are accepted; a bare
// hex name is accepted only as a sheet PNG or JSON. Each nullopt case is one rejected shape: short
// numbers, an unknown extension, a dash, a non-hex digit, no extension, a BMP sheet and an entry
// of nine digits.
TEST(ImportNames, TheExportNamesAndNothingElse) {
    struct Case {
        const char* name;
        std::optional<import::NamedFile> expected;
    };
    const Case cases[] = {
        {"01a_005.png", import::NamedFile{FileKind::Png, 0x1A, 5}},
        {"01A_005.PNG", import::NamedFile{FileKind::Png, 0x1A, 5}},
        {"123_01f.res", import::NamedFile{FileKind::Record, 0x123, 0x1F}},
        {"1234_000.bmp", import::NamedFile{FileKind::Bmp, 0x1234, 0}},
        {"01a.png", import::NamedFile{FileKind::SheetImage, 0x1A, 0}},
        {"01a.json", import::NamedFile{FileKind::SheetJson, 0x1A, 0}},
        {"1a_5.png", std::nullopt},
        {"01a_005.gif", std::nullopt},
        {"01a-005.png", std::nullopt},
        {"01g_005.png", std::nullopt},
        {"01a_005", std::nullopt},
        {"01a.bmp", std::nullopt},
        {"notes.txt", std::nullopt},
        {"123456789_000.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = import::ParseImportName(c.name);
        // Checking presence first stops the case before either optional is dereferenced when the
        // parser and the table disagree about acceptance.
        ASSERT_EQ(named.has_value(), c.expected.has_value());
        if (!named) continue;
        EXPECT_EQ(named->Kind, c.expected->Kind);
        EXPECT_EQ(named->Entry, c.expected->Entry);
        EXPECT_EQ(named->Frame, c.expected->Frame);
    }
}

import::SourceImage Rgba(std::vector<std::array<uint8_t, 4>> pixels) {
    import::SourceImage image;
    // One row, as wide as the list; each pixel is four bytes in R, G, B, A order, so pixel i
    // starts at byte 4·i.
    image.Width = uint32_t(pixels.size());
    image.Height = 1;
    for (const auto& p : pixels) image.Pixels.insert(image.Pixels.end(), p.begin(), p.end());
    return image;
}

TEST(ImportColours, ExactColoursTakeTheLowestIndexAndOthersTheNearest) {
    const uint32_t background = kSpriteColours[BackgroundIndex];
    const import::SourceImage image = Rgba({
        {0, 0, 0, 255},           // black: indices 0x00, 0x08 and 0x1F, the lowest wins
        {0xFC, 0xFC, 0xBC, 255},  // index 1
        {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background), 255},  // the background
        {9, 9, 9, 0},             // transparent
        {0xFC, 0xFC, 0xBD, 128},  // half transparent, one off index 1's colour
        {0x00, 0xB4, 0x0D, 255},  // one off the background's colour: never the background
    });
    FrameImage picture;
    uint64_t moved = 0;
    // An empty string means success. `moved` counts the pixels that took a nearest colour rather
    // than an exact one. Here those are the half-transparent pixel and the one next to the
    // background, so 2. The fully transparent pixel becomes the background without being counted.
    EXPECT_EQ(import::MapToPalette(image, import::ImportPalette(SpritePalette), picture, moved), "");
    // With a single row, index i here is pixel i of the list.
    const std::vector<uint8_t> indices = TopDownPixels(picture);
    ASSERT_EQ(indices.size(), 6u);
    EXPECT_EQ(indices[0], 0x00);
    EXPECT_EQ(indices[1], 0x01);
    EXPECT_EQ(indices[2], BackgroundIndex);
    EXPECT_EQ(indices[3], BackgroundIndex);
    EXPECT_EQ(indices[4], 0x01);
    EXPECT_NE(indices[5], BackgroundIndex);
    EXPECT_EQ(moved, 2u);
}

TEST(ImportColours, AnIndexedImageKeepsItsIndicesWhereItsPaletteIsTheSpritePalette) {
    import::SourceImage image;
    image.Indexed = true;
    image.Width = 6;
    image.Height = 1;
    for (const uint32_t c : kSpriteColours) image.Palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    image.Palette[0x30] = {0, 0, 0, 255};    // a foreign colour at 0x30: black, lowest index 0
    image.Palette[0x31] = {1, 1, 1, 255};    // and one not in the palette
    image.Palette[0x32][3] = 0;              // a transparent entry
    // Cutting the palette to 0x40 entries gives the image 64 colours, so 0x3F is the last valid
    // index and 0x40 is out of range below.
    image.Palette.resize(0x40);
    image.Pixels = {0x08, 0x1F, 0x30, 0x31, 0x32, 0x3F};
    FrameImage picture;
    uint64_t moved = 0;
    EXPECT_EQ(import::MapToPalette(image, import::ImportPalette(SpritePalette), picture, moved), "");
    // Entries equal to the sprite palette keep their own index even where the colour repeats (0x08
    // and 0x1F are both black). A changed entry goes by its colour: exact black becomes 0x00
    // without being counted, and the transparent entry becomes the background. Only 1,1,1 is
    // moved.
    EXPECT_EQ(TopDownPixels(picture), (std::vector<uint8_t>{0x08, 0x1F, 0x00, 0x00, BackgroundIndex, 0x3F}));
    EXPECT_EQ(moved, 1u);

    image.Pixels[5] = 0x40;  // past the image's 64 colours
    // Only part of the error text is checked, so its exact wording may change.
    EXPECT_NE(import::MapToPalette(image, import::ImportPalette(SpritePalette), picture, moved).find("beyond the 64 colours"), std::string::npos);
}

// Every PNG layout libpng offers comes out as the same sprite indices.
TEST(ImportReaders, PngsOfEveryKindGiveTheSameIndices) {
    // Rows 0 and 2 hold five grey indices and row 1 is all background, so every layout must carry
    // both the grey levels and the transparency.
    const FrameImage picture = [] {
        FrameImage p(5, 3, BackgroundIndex);
        const uint8_t greys[] = {0x10, 0x13, 0x16, 0x19, 0x1C};  // indices whose colours are greys
        for (uint32_t x = 0; x < 5; ++x) p.At(x, 0) = p.At(x, 2) = greys[x];
        return p;
    }();
    const std::vector<uint8_t> indices = TopDownPixels(picture);
    // For a grey, red equals green and blue, so the red sample alone stands for the pixel.
    auto grey = [&](uint32_t i) { return SpritePalette.Entries[indices[i]].Red; };
    auto opaque = [&](uint32_t i) { return indices[i] != BackgroundIndex; };
    std::vector<TestPng> pngs;
    pngs.push_back(IndexedPng(picture));
    TestPng rgba = RgbaPng(picture);
    // RgbaPng makes every pixel opaque. Here the background pixels get alpha 0, so they must come
    // back as the background through transparency rather than through their colour.
    for (size_t i = 0; i < indices.size(); ++i) rgba.Samples[4 * i + 3] = opaque(i) ? 255 : 0;
    pngs.push_back(rgba);
    TestPng rgba16{5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16, {}, {}, {}};
    // Each 8-bit sample repeated gives the big-endian 16-bit sample with the same high byte; for
    // example 0x7F becomes 0x7F7F.
    for (uint8_t s : rgba.Samples) rgba16.Samples.insert(rgba16.Samples.end(), {s, s});
    pngs.push_back(rgba16);
    TestPng greyAlpha{5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, {}, {}};
    TestPng greyAlpha16{5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {}, {}, {}};
    for (uint32_t i = 0; i < indices.size(); ++i) {
        const uint8_t g = opaque(i) ? grey(i) : 0, a = opaque(i) ? 255 : 0;
        greyAlpha.Samples.insert(greyAlpha.Samples.end(), {g, a});
        greyAlpha16.Samples.insert(greyAlpha16.Samples.end(), {g, g, a, a});
    }
    pngs.push_back(greyAlpha);
    pngs.push_back(greyAlpha16);
    // Entry 0 is a colour no pixel uses that tRNS makes transparent; entries 1 to 5 are the five
    // greys, so pixel x of a grey row is index x + 1.
    TestPng palette4{5, 3, PNG_COLOR_TYPE_PALETTE, 4, {}, {}, {}};  // 4-bit indices, 0 transparent
    palette4.Palette.push_back({1, 2, 3});
    palette4.Alpha = {0};
    for (uint32_t x = 0; x < 5; ++x) palette4.Palette.push_back({grey(x), grey(x), grey(x)});
    for (uint32_t y = 0; y < 3; ++y) {
        uint8_t row[3] = {};
        for (uint32_t x = 0; x < 5; ++x) {
            const uint8_t k = opaque(y * 5 + x) ? uint8_t(x + 1) : 0;
            // Two 4-bit indices share a byte, with the even x in the high nibble. Five pixels take
            // three bytes and leave the last low nibble 0; for example x=0 (k=1) and x=1 (k=2)
            // give row[0] = 0x12.
            row[x / 2] |= uint8_t(x % 2 ? k : k << 4);
        }
        palette4.Samples.insert(palette4.Samples.end(), row, row + 3);
    }
    pngs.push_back(palette4);

    for (size_t i = 0; i < pngs.size(); ++i) {
        SCOPED_TRACE("PNG " + std::to_string(i));
        import::SourceImage image;
        ASSERT_EQ(import::ReadPng(EncodeTestPng(pngs[i]), {}, image), "");
        FrameImage mapped;
        uint64_t moved = 0;
        ASSERT_EQ(import::MapToPalette(image, import::ImportPalette(SpritePalette), mapped, moved), "");
        EXPECT_EQ(mapped.Width(), 5u);
        EXPECT_EQ(TopDownPixels(mapped), indices);
        // Each colour read is either an exact sprite colour or transparent, so no pixel should
        // move.
        EXPECT_EQ(moved, 0u);
    }
}

TEST(ImportReaders, BmpsBottomUpTopDownAndWithShortColourTables) {
    // Seven 8-bit pixels need row padding in a BMP. The differing corner pixels at (0,0) and (6,2)
    // make a wrong row order or flipped rows show.
    FrameImage picture(7, 3, 0x05);
    picture.At(6, 2) = 0x01;
    picture.At(0, 0) = BackgroundIndex;
    for (const bool topDown : {false, true}) {
        import::SourceImage image;
        // A colour table of 0x45 entries rather than 256, so the reader must cope with a table
        // shorter than the index range.
        ASSERT_EQ(import::ReadBmp(EncodeTestBmp(picture, 0x45, topDown), {}, image), "");
        FrameImage mapped;
        uint64_t moved = 0;
        ASSERT_EQ(import::MapToPalette(image, import::ImportPalette(SpritePalette), mapped, moved), "");
        EXPECT_EQ(TopDownPixels(mapped), TopDownPixels(picture)) << topDown;
    }
    import::SourceImage empty;
    // An empty input counts as success and gives an image with no pixels.
    EXPECT_EQ(import::ReadBmp({}, {}, empty), "");  // the export's file for a frame without pixels
    EXPECT_EQ(empty.Width * empty.Height, 0u);
}

// Bytes between the colour table and the pixels, and a header longer than
// the 40 bytes read, are passed over.
TEST(ImportReaders, BmpsWithGapsBeforeTheirPixels) {
    FrameImage picture(5, 4, 0x05);
    picture.At(4, 3) = 0x01;
    picture.At(1, 0) = 0x02;
    const Bytes plain = EncodeTestBmp(picture, 0x45);
    // Bytes 10 to 13 of a BMP file header hold the offset of the pixel data.
    const uint32_t pixelsAt = ReadLE32(&plain[10]);
    for (const bool longerHeader : {false, true}) {
        SCOPED_TRACE(longerHeader ? "a longer header" : "a gap");
        Bytes bmp = plain;
        // The 40-byte info header begins at 14, so the longer-header case inserts the filler
        // between that header and the colour table. The gap case inserts it at the pixel data
        // itself.
        const size_t at = longerHeader ? 14 + 40 : pixelsAt;
        bmp.insert(bmp.begin() + at, 300, 0xEE);
        // In both cases the pixels now start 300 bytes later, and the offset field must follow
        // them.
        WriteLE32(&bmp[10], pixelsAt + 300);
        // The header's size field, at byte 14, grows to 340, so the colour table is only found by
        // skipping the whole declared header.
        if (longerHeader) WriteLE32(&bmp[14], 40 + 300);
        import::SourceImage image;
        ASSERT_EQ(import::ReadBmp(bmp, {}, image), "");
        FrameImage mapped;
        uint64_t moved = 0;
        ASSERT_EQ(import::MapToPalette(image, import::ImportPalette(SpritePalette), mapped, moved), "");
        EXPECT_EQ(TopDownPixels(mapped), TopDownPixels(picture));
    }
}

}  // namespace
}  // namespace tessaron::testing
