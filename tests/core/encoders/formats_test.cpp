/*
 * Tests the PNG writer, the shelf packer for sprite sheets and the JSON writer for an archive's
 * index. PNG output is read back to check its size, 8-bit palette type, pixel indices, palette
 * colours and transparency, and is then walked chunk by chunk to check lengths, CRCs and chunk
 * order. Packing is checked by composing a sheet and recording which frame owns each pixel. The
 * JSON tests open archives made by ArchiveBuilder, then compare the streamed text with a two-space
 * re-dump and check the fields given for blocks and frames.
 */
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <zlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/encoders/archive_json.h"
#include "core/encoders/png_writer.h"
#include "core/encoders/sprite_sheet.h"
#include "core/picture/palette.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"
#include "support/png_reader.h"

namespace tessaron {
namespace {

using testing::DecodedPng;
using testing::ReadPng;

// Each pixel takes the low byte of a random number, so any palette index can appear. The caller's
// fixed seed makes every run the same.
FrameImage RandomPicture(std::mt19937& rng, uint32_t w, uint32_t h) {
    FrameImage p(w, h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.At(x, y) = uint8_t(rng());
    return p;
}

TEST(PngWriter, PixelsComeBackAsTheSameIndices) {
    std::mt19937 rng(5);
    // Sides are not limited on their own: strips longer than a million
    // pixels are frames like any other.
    for (auto [w, h] : {std::pair{1u, 1u}, {3u, 7u}, {35u, 80u}, {640u, 2u}, {1500000u, 1u}, {1u, 1500000u}}) {
        const FrameImage picture = RandomPicture(rng, w, h);
        for (bool transparent : {false, true}) {
            // Only the transparency option is given here. The checks below expect SpritePalette's
            // colours when no palette is chosen.
            const DecodedPng d = ReadPng(EncodePng(picture, {transparent}));
            EXPECT_EQ(d.width, w);
            EXPECT_EQ(d.height, h);
            EXPECT_EQ(d.bitDepth, 8);
            EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_PALETTE);
            // PNG stores rows from top to bottom, so the expected indices come from TopDownPixels.
            EXPECT_EQ(d.pixels, testing::TopDownPixels(picture));
            ASSERT_EQ(d.palette.size(), 256u);
            for (int k = 0; k < 256; ++k) {
                EXPECT_EQ(d.palette[k].red, SpritePalette.Entries[k].Red);
                EXPECT_EQ(d.palette[k].green, SpritePalette.Entries[k].Green);
                EXPECT_EQ(d.palette[k].blue, SpritePalette.Entries[k].Blue);
            }
            if (!transparent) {
                EXPECT_TRUE(d.alpha.empty());
                continue;
            }
            // Only the background index is transparent.
            ASSERT_GT(d.alpha.size(), size_t(BackgroundIndex));
            // A tRNS chunk may hold fewer than 256 values, so only the values present are checked.
            // The size check above guarantees that the background index is among them.
            for (size_t k = 0; k < d.alpha.size(); ++k) EXPECT_EQ(d.alpha[k], k == BackgroundIndex ? 0 : 255) << k;
        }
    }
}

TEST(PngWriter, ColoursComeFromTheChosenPalette) {
    TLogPalette other = SpritePalette;
    // uint8_t(k * 7) keeps only the low byte, so for example k = 40 gives 280 - 256 = 24.
    for (int k = 0; k < 256; ++k) other.Entries[k] = {uint8_t(255 - k), uint8_t(k), uint8_t(k * 7), 0};
    const DecodedPng d = ReadPng(EncodePng(FrameImage(4, 3, 9), {false, &other}));
    ASSERT_EQ(d.palette.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(d.palette[k].red, other.Entries[k].Red) << k;
        EXPECT_EQ(d.palette[k].green, other.Entries[k].Green) << k;
        EXPECT_EQ(d.palette[k].blue, other.Entries[k].Blue) << k;
    }
}

// The chunks one by one: lengths, CRCs, the order, and image data cut into
// chunks of at most 8 KiB whose zlib header is well formed.
TEST(PngWriter, ChunksAreFramedAndChecked) {
    std::mt19937 rng(3);
    for (auto [w, h] : {std::pair{1u, 1u}, {127u, 127u}, {300u, 200u}}) {
        const std::vector<uint8_t> file = EncodePng(RandomPicture(rng, w, h), {true});
        ASSERT_GT(file.size(), 8u);
        // These eight bytes are the fixed PNG signature, and the first chunk starts after them.
        EXPECT_EQ(0, std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8));
        std::vector<std::string> types;
        size_t idatBytes = 0, idatChunks = 0;
        for (size_t at = 8; at < file.size();) {
            ASSERT_LE(at + 12, file.size());
            // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC,
            // which gives the 12 extra bytes. The bounds checks stop the walk before it reads past
            // the end of the file.
            const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
            ASSERT_LE(at + 12 + length, file.size());
            const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
            const uint8_t* crcAt = &file[at + 8 + length];
            const uint32_t crc = uint32_t(crcAt[0]) << 24 | crcAt[1] << 16 | crcAt[2] << 8 | crcAt[3];
            // The CRC covers the type and the data but not the length, so it is computed from at +
            // 4 over 4 + length bytes.
            EXPECT_EQ(crc, crc32(0, &file[at + 4], 4 + length)) << type;
            if (type == "IDAT") {
                EXPECT_LE(length, 8192u);
                if (idatChunks == 0) {
                    // The first IDAT starts with the zlib CMF and FLG bytes, and CMF*256+FLG must
                    // be a multiple of 31. For example, 0x78 0x9C gives 30876, which is 31 x 996.
                    // Later IDAT chunks continue the same stream and carry no header.
                    EXPECT_EQ((file[at + 8] << 8 | file[at + 9]) % 31, 0);
                }
                ++idatChunks;
                idatBytes += length;
            }
            // Runs of the same chunk type collapse into one entry, so any number of IDAT chunks
            // shows up once in the expected order.
            if (types.empty() || types.back() != type) types.push_back(type);
            at += 12 + length;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
        // Only the last IDAT may be shorter than 8192 bytes. For example, 20000 bytes of image
        // data must come as (20000 + 8191) / 8192 = 3 chunks.
        EXPECT_EQ(idatChunks, (idatBytes + 8191) / 8192);
    }
}

TEST(PngWriter, EmptyPicturesAreRefused) {
    // A zero width or a zero height is each refused with std::runtime_error.
    EXPECT_THROW(EncodePng(FrameImage(0, 5, 0)), std::runtime_error);
    EXPECT_THROW(EncodePng(FrameImage(5, 0, 0)), std::runtime_error);
}

TEST(SpriteSheet, RectanglesHoldExactlyTheFrames) {
    std::mt19937 rng(9);
    std::vector<FrameImage> frames;
    // Sides are drawn from 0 to 49 and 0 to 69, so frames with zero width or zero height are
    // packed too.
    for (int i = 0; i < 40; ++i) frames.push_back(RandomPicture(rng, rng() % 50, rng() % 70));
    frames.push_back(RandomPicture(rng, 300, 4));  // wider than the square estimate
    std::vector<SheetRect> sizes;
    std::vector<const FrameImage*> pointers;
    for (const auto& f : frames) {
        sizes.push_back({0, 0, f.Width(), f.Height()});
        pointers.push_back(&f);
    }
    const SheetLayout layout = PackShelves(sizes);
    ASSERT_EQ(layout.Rects.size(), frames.size());
    const FrameImage sheet = ComposeSheet(layout, pointers);
    const uint32_t sheetWidth = sheet.Width();

    // Every pixel belongs to at most one frame, and frames are at least the
    // gap apart.
    std::vector<int> owner(size_t(sheetWidth) * sheet.Height(), -1);
    for (size_t i = 0; i < frames.size(); ++i) {
        const SheetRect& r = layout.Rects[i];
        ASSERT_LE(r.X + r.Width, sheetWidth);
        ASSERT_LE(r.Y + r.Height, sheet.Height());
        for (uint32_t y = 0; y < r.Height; ++y) {
            for (uint32_t x = 0; x < r.Width; ++x) {
                // If a pixel already has an owner, two rectangles overlap.
                EXPECT_EQ(owner[size_t(r.Y + y) * sheetWidth + r.X + x], -1);
                owner[size_t(r.Y + y) * sheetWidth + r.X + x] = int(i);
                ASSERT_EQ(sheet.At(r.X + x, r.Y + y), frames[i].At(x, y));
            }
        }
    }
    for (size_t i = 0; i < owner.size(); ++i) {
        if (owner[i] == -1) {
            // Pixels outside every frame must hold the background index.
            EXPECT_EQ(sheet.At(uint32_t(i % sheetWidth), uint32_t(i / sheetWidth)), BackgroundIndex);
        } else if ((i + 1) % sheetWidth != 0 && owner[i + 1] >= 0) {
            EXPECT_EQ(owner[i + 1], owner[i]);  // neighbours are a gap apart
        }
    }
    // Shelves keep the frame order: left to right, then top to bottom.
    for (size_t i = 1; i < layout.Rects.size(); ++i) {
        const SheetRect &a = layout.Rects[i - 1], &b = layout.Rects[i];
        // Each rectangle lies to the right of the previous one on the same shelf, or on a shelf
        // with a greater Y.
        EXPECT_TRUE((b.Y == a.Y && b.X >= a.X + a.Width) || b.Y > a.Y) << i;
    }
}

// The index as the program prints it, and the same text read back.
std::string IndexText(const TArchive& archive, bool showTiny, const IndexChoice& choice = {}) {
    // Writes the index JSON into a string. choice defaults to an empty IndexChoice.
    std::ostringstream out;
    WriteArchiveIndexJson(out, archive, showTiny, choice);
    return out.str();
}
nlohmann::json IndexJson(const TArchive& archive, bool showTiny) {
    return nlohmann::json::parse(IndexText(archive, showTiny));
}

// Written a block at a time, the text is the one the whole document would
// print as one tree: the same indentation, commas and empty lists.
TEST(ArchiveJson, StreamedTextIsTheWholeDocumentsIndentedText) {
    const std::vector<uint8_t> record = writer::EncodeFrame(FrameImage(3, 2, 5), writer::Coding::Runs);
    // The cases are several blocks including one with no frames, an archive whose entries are all
    // empty, and one whose only block TakesBlock refuses.
    const struct {
        const char* name;
        writer::ArchiveBuilder builder;
        bool takesBlocks;
    } cases[] = {
        {"blocks, an empty one among them", writer::ArchiveBuilder().AddBlock({record, record}).AddEmpty().AddBlock({}).AddBlock({record}), true},
        {"only empty entries", writer::ArchiveBuilder().AddEmpty(3), true},
        {"no block taken", writer::ArchiveBuilder().AddBlock({record}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = testing::WriteFile(dir, "a.flx", c.builder.Bytes());
        TArchive archive;
        ASSERT_TRUE(archive.OpenArchive(path));
        IndexChoice choice;
        choice.TakesBlock = [&](uint32_t) { return c.takesBlocks; };
        // Frame 0 gets a message containing quotes and a newline, which the writer has to escape.
        // Every other frame gets an empty message and the numbers 3, 2 and 1.
        choice.Read = [](uint32_t, uint32_t frame) {
            return frame == 0 ? FrameReading{"its record of 9 bytes is \"short\"\nand odd", 0, 0, 0}
                              : FrameReading{"", 3, 2, 1};
        };
        const std::string text = IndexText(archive, false, choice);
        // ordered_json keeps the key order, and dump(2) plus a newline prints the same document
        // with two-space indents. Equal strings therefore mean the streamed text matches that
        // layout byte for byte.
        EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    }
}

TEST(ArchiveJson, DescribesEveryBlockAndFrame) {
    // Entry 0x1A: a tiny frame of 51 bytes and a visible one of 200.
    std::vector<uint8_t> tiny = writer::EncodeFrame(FrameImage(1, 1, 3), writer::Coding::Plain);
    // Visibility is judged by record size, so the same 1 by 1 frame padded to 51 bytes and to 200
    // bytes gives one tiny frame and one visible frame.
    tiny.resize(51, 0);
    std::vector<uint8_t> visible = tiny;
    visible.resize(200, 0);
    writer::ArchiveBuilder builder;
    // AddEmpty(0x1A) puts 26 empty entries first, so the block lands in entry 0x1A and the archive
    // has 0x1B entries.
    builder.AddEmpty(0x1A).AddBlock({tiny, visible});
    const writer::BuiltArchive built = builder.Build();
    testing::TempDir dir;
    const std::string path = testing::WriteFile(dir, "a.flx", built.Bytes);
    TArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path));

    const nlohmann::json j = IndexJson(archive, false);
    EXPECT_EQ(j.at("entryCount"), 0x1B);
    const auto& block = j.at("blocks").at(0);
    EXPECT_EQ(block.at("entry"), 0x1A);
    EXPECT_EQ(block.at("offset"), built.Blocks[0].Offset);
    EXPECT_EQ(block.at("frameCount"), 2);
    // A frame's JSON offset is the Position the builder recorded for it, not the offset stored in
    // the frame table.
    EXPECT_EQ(block.at("frames").at(0).at("offset"), built.Blocks[0].Frames[0].Position);
    EXPECT_EQ(block.at("frames").at(1).at("size"), 200);
    EXPECT_EQ(block.at("frames").at(0).at("visible"), false);
    EXPECT_EQ(block.at("frames").at(1).at("visible"), true);
    // With showTiny set to true, the same 51-byte frame is reported as visible.
    EXPECT_EQ(IndexJson(archive, true)["blocks"][0]["frames"][0]["visible"], true);
}

}  // namespace
}  // namespace tessaron
