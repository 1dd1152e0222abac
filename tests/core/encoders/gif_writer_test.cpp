// The GIF encoder: its files read back by giflib, the layout of their
// blocks, and the bytes of a small file pinned.
#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/archive/frame.h"
#include "core/encoders/gif_writer.h"
#include "core/picture/palette.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"

namespace tessaron {
namespace {

using testing::DecodedGif;
using testing::ReadGif;
using testing::TopDownPixels;

constexpr size_t kScreenBytes = 6 + 7 + 3 * 256;  // header, screen descriptor, colour map

FrameImage Noise(std::mt19937& rng, uint32_t w, uint32_t h) {
    FrameImage p(w, h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.At(x, y) = uint8_t(rng());
    return p;
}

FrameImage Mixed(std::mt19937& rng, uint32_t w, uint32_t h) {
    FrameImage p(w, h, 0);
    testing::FillRandomly(rng, p);
    return p;
}

// One picture's image data as stored: its minimum code size, the sizes of
// its sub-blocks and their bytes joined.
struct ImageData {
    int minimumCodeSize = 0;
    std::vector<size_t> subBlocks;
    std::vector<uint8_t> bytes;
};

// The image data of each picture, walking the file's blocks as a decoder
// does; fails the test on a block out of place.
std::vector<ImageData> ImageDataOf(const std::vector<uint8_t>& file) {
    std::vector<ImageData> pictures;
    size_t at = kScreenBytes;
    auto readSubBlocks = [&](ImageData* data) {
        while (at < file.size() && file[at] != 0) {
            const size_t length = file[at];
            if (data) {
                data->subBlocks.push_back(length);
                const size_t end = std::min(file.size(), at + 1 + length);
                data->bytes.insert(data->bytes.end(), file.begin() + long(at) + 1, file.begin() + long(end));
            }
            at += 1 + length;
        }
        ++at;  // the terminator
    };
    while (at < file.size() && file[at] != 0x3B) {
        if (file[at] == 0x21) {
            at += 2;
            readSubBlocks(nullptr);
        } else if (file[at] == 0x2C && at + 10 < file.size()) {
            at += 10;
            pictures.emplace_back();
            pictures.back().minimumCodeSize = file[at++];
            readSubBlocks(&pictures.back());
        } else {
            ADD_FAILURE() << "unexpected block 0x" << std::hex << int(file[at]) << " at " << std::dec << at;
            return pictures;
        }
    }
    EXPECT_EQ(at + 1, file.size()) << "the trailer ends the file";
    return pictures;
}

// How many codes stand between two clear codes in 8-bit image data, read
// with the widths the writer uses: 9 bits after a clear, one more once the
// next free code no longer fits.  The first clear and the end code close
// the list.
std::vector<size_t> CodesBetweenClears(const std::vector<uint8_t>& data) {
    constexpr uint32_t kClear = 256, kEnd = 257;
    std::vector<size_t> runs;
    uint32_t width = 9, next = 258;
    size_t bit = 0, run = 0;
    while (bit + width <= data.size() * 8) {
        uint32_t code = 0;
        for (uint32_t k = 0; k < width; ++k, ++bit) code |= uint32_t(data[bit / 8] >> (bit % 8) & 1) << k;
        if (code == kClear || code == kEnd) {
            if (bit > width) runs.push_back(run);  // not the opening clear
            if (code == kEnd) return runs;
            width = 9, next = 258, run = 0;
            continue;
        }
        ++run;
        if (next >= 1u << width) ++width;
        if (next < 4095) ++next;
    }
    ADD_FAILURE() << "no end code";
    return runs;
}

struct PictureCase {
    const char* name;
    uint32_t width, height;
    FrameImage (*make)(std::mt19937&, uint32_t, uint32_t);
};

// Noise takes a code for about every pixel, so 256 by 256 of it fills the
// LZW table and clears it over and over; one colour makes the longest
// strings; a single pixel is the shortest data there is.
const PictureCase kPictures[] = {
    {"random", 35, 80, Noise},
    {"mixed", 97, 61, Mixed},
    {"one colour", 300, 200, [](std::mt19937&, uint32_t w, uint32_t h) { return FrameImage(w, h, 0x2A); }},
    {"1x1", 1, 1, Noise},
    {"wide", 4000, 2, Noise},
    {"tall", 1, 3000, Noise},
    {"clears the table", 256, 256, Noise},
};

TEST(GifWriter, PicturesComeBackWithTheirTimingAndTransparency) {
    std::mt19937 rng(11);
    for (const PictureCase& c : kPictures) {
        const std::vector<FrameImage> pictures = {c.make(rng, c.width, c.height), c.make(rng, c.width, c.height),
                                                  c.make(rng, c.width, c.height)};
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (transparent ? ", transparent" : ""));
            GifOptions options;
            options.TransparentBackground = transparent;
            options.DelayCentiseconds = 37;
            const std::vector<uint8_t> file = EncodeGif(c.width, c.height, pictures, options);
            const DecodedGif gif = ReadGif(file);
            ASSERT_TRUE(gif.ok);
            EXPECT_EQ(gif.width, int(c.width));
            EXPECT_EQ(gif.height, int(c.height));
            EXPECT_EQ(gif.backgroundIndex, BackgroundIndex);
            EXPECT_EQ(gif.loopCount, 0);
            ASSERT_EQ(gif.frames.size(), pictures.size());
            for (size_t i = 0; i < pictures.size(); ++i) {
                const auto& frame = gif.frames[i];
                EXPECT_EQ(frame.left, 0);
                EXPECT_EQ(frame.top, 0);
                EXPECT_EQ(frame.width, int(c.width));
                EXPECT_EQ(frame.height, int(c.height));
                EXPECT_TRUE(frame.pixels == TopDownPixels(pictures[i])) << "picture " << i;
                EXPECT_EQ(frame.delayCentiseconds, 37);
                EXPECT_EQ(frame.transparentIndex, transparent ? int(BackgroundIndex) : -1);
                EXPECT_EQ(frame.disposal, transparent ? 2 : 1);  // to the background, or left in place
            }
            // Every sub-block is full but the last of each picture.
            const auto data = ImageDataOf(file);
            ASSERT_EQ(data.size(), pictures.size());
            for (const ImageData& picture : data) {
                EXPECT_EQ(picture.minimumCodeSize, 8);
                ASSERT_FALSE(picture.subBlocks.empty());
                for (size_t k = 0; k + 1 < picture.subBlocks.size(); ++k) EXPECT_EQ(picture.subBlocks[k], 255u);
            }
        }
    }
}

// The table is cleared when its next free code reaches 4095: 3837 strings
// are added, so 3838 codes stand between two clears.
TEST(GifWriter, TableIsClearedWhenItsNextCodeReaches4095) {
    std::mt19937 rng(4);
    const FrameImage noise = Noise(rng, 256, 256);
    const auto data = ImageDataOf(EncodeGif(256, 256, {noise}));
    ASSERT_EQ(data.size(), 1u);
    const std::vector<size_t> runs = CodesBetweenClears(data[0].bytes);
    ASSERT_GT(runs.size(), 3u);
    for (size_t k = 0; k + 1 < runs.size(); ++k) EXPECT_EQ(runs[k], 3838u) << k;
    EXPECT_LE(runs.back(), 3838u);
}

TEST(GifWriter, ColoursComeFromTheChosenPalette) {
    TLogPalette other = SpritePalette;
    for (int k = 0; k < 256; ++k) other.Entries[k] = {uint8_t(255 - k), uint8_t(k), uint8_t(k * 7), 0};
    GifOptions options;
    options.Palette = &other;
    const DecodedGif gif = ReadGif(EncodeGif(2, 2, {FrameImage(2, 2, 5)}, options));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.colours.size(), 256u);
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(gif.colours[k], uint32_t(255 - k) << 16 | uint32_t(k) << 8 | uint8_t(k * 7)) << k;
}

// The layout byte by byte for a 2 by 2 picture of indices 1, 1 / 1, 2: the
// header and screen, the loop extension, a graphic control extension and
// descriptor per picture, the codes (clear, 1, 258 for "1 1", 2, end; nine
// bits each, least significant first) and the trailer.
TEST(GifWriter, BytesOfASmallFileArePinned) {
    const uint8_t pixels[] = {1, 1, 1, 2};
    GifOptions options;
    options.DelayCentiseconds = 0x1234;
    options.TransparentBackground = true;
    const std::vector<uint8_t> file = EncodeGif(2, 2, {testing::PictureOf(2, 2, pixels)}, options);
    const std::vector<uint8_t> screen = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0xF7, 0x44, 0};
    const std::vector<uint8_t> rest = {
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,  // loop for ever
        0x21, 0xF9, 4, 0x09, 0x34, 0x12, 0x44, 0,                                            // control
        0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,                                                     // descriptor
        8, 6, 0x00, 0x03, 0x08, 0x14, 0x10, 0x10, 0,                                         // image data
        0x3B};
    ASSERT_EQ(file.size(), screen.size() + 768 + rest.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 13), screen);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(file[13 + 3 * k], SpritePalette.Entries[k].Red) << k;
        EXPECT_EQ(file[14 + 3 * k], SpritePalette.Entries[k].Green) << k;
        EXPECT_EQ(file[15 + 3 * k], SpritePalette.Entries[k].Blue) << k;
    }
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + kScreenBytes, file.end()), rest);

    // Without transparency the control leaves each picture in place and
    // names no transparent index.
    options.TransparentBackground = false;
    const std::vector<uint8_t> opaque = EncodeGif(2, 2, {testing::PictureOf(2, 2, pixels)}, options);
    const std::vector<uint8_t> opaqueControl = {0x21, 0xF9, 4, 0x04, 0x34, 0x12, 0xFF, 0};
    ASSERT_EQ(opaque.size(), file.size());
    EXPECT_EQ(std::vector<uint8_t>(opaque.begin() + kScreenBytes + 19, opaque.begin() + kScreenBytes + 27),
              opaqueControl);

    // Without pictures: the screen, the loop extension and the trailer.
    const std::vector<uint8_t> none = EncodeGif(2, 2, {}, options);
    std::vector<uint8_t> loopAndTrailer(rest.begin(), rest.begin() + 19);
    loopAndTrailer.push_back(0x3B);
    EXPECT_EQ(std::vector<uint8_t>(none.begin() + kScreenBytes, none.end()), loopAndTrailer);
}

TEST(GifWriter, SizesAGifCannotHoldAreRefused) {
    struct Case {
        uint32_t width, height, pictureWidth, pictureHeight;
    };
    for (const Case& c : {Case{0, 5, 0, 5}, Case{5, 0, 5, 0}, Case{65536, 1, 65536, 1}, Case{1, 65536, 1, 65536},
                          Case{4, 4, 4, 5}, Case{4, 4, 3, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_THROW(EncodeGif(c.width, c.height, {FrameImage(c.pictureWidth, c.pictureHeight, 0)}),
                     std::invalid_argument);
    }
}

}  // namespace
}  // namespace tessaron
