// The page's PNG reader, built natively beside the desktop's libpng reader:
// every file the page reads gives the picture the desktop gives (PNGs
// written here with libpng in every colour type and depth the page reads,
// and files laid out chunk by chunk for what libpng will not write), and
// damaged or hostile files are refused without a crash, in the desktop's
// words where the desktop judges them in ours.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/import/picture_readers.h"
#include "png_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tessaron::import::SizeLimits;
using tessaron::import::SourceImage;

// ---- Files written by libpng ----

struct PngShape {
    std::string name;
    // Defaults to a 5 by 3 eight-bit indexed picture, compressed at level 6 with every filter
    // allowed.
    uint32_t width = 5, height = 3;
    int colour = PNG_COLOR_TYPE_PALETTE;
    int depth = 8;
    bool transparency = false;
    int filters = PNG_ALL_FILTERS;
    int level = 6;
    size_t idatSize = 8192;  // libpng writes image data chunks of this size
    int paletteSize = 0;     // 0: as many colours as the depth holds
};

// Samples per pixel: three for RGB, two for grey with alpha, four for RGBA, and one for grey and
// indexed.
int Channels(int colour) {
    return colour == PNG_COLOR_TYPE_RGB ? 3 : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : colour == PNG_COLOR_TYPE_RGBA ? 4 : 1;
}

// Samples that vary smoothly with noise, so every filter has work, packed
// into rows as PNG packs them.
std::vector<Bytes> Rows(const PngShape& shape, int paletteSize) {
    // Seeded from the size, so each shape gets the same noise on every run.
    std::mt19937 random(shape.width * 31 + shape.height);
    const int channels = Channels(shape.colour);
    // The sample range: palette size for indexed pictures so that every index has a colour,
    // otherwise every value the depth holds.
    const uint32_t top = shape.colour == PNG_COLOR_TYPE_PALETTE ? uint32_t(paletteSize) : 1u << shape.depth;
    // Row bytes round up the bits: 13 pixels at 2 bits are 26 bits, so 4 bytes.
    std::vector<Bytes> rows(shape.height, Bytes((size_t(shape.width) * channels * shape.depth + 7) / 8));
    for (uint32_t y = 0; y < shape.height; ++y)
        for (uint32_t x = 0; x < shape.width; ++x)
            for (int c = 0; c < channels; ++c) {
                // Indices or samples step by 3 across and 5 down, plus up to 2 of noise, wrapped
                // into the range.
                const uint32_t value = (x * 3 + y * 5 + c * 40 + random() % 3) % top;
                const size_t bit = (size_t(x) * channels + c) * shape.depth;
                // Packs the most significant bits first. At 2 bits, pixel 1 starts at bit 2 and is
                // shifted left by 8 − 2 − 2 = 4; at 8 bits the shift is 0.
                rows[y][bit / 8] |= uint8_t(value << (8 - shape.depth - bit % 8));
            }
    return rows;
}

// libpng's write callback: each piece it produces is appended to the Bytes given as its io
// pointer.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes WriteWithLibpng(const PngShape& shape) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the partial file is dropped and the test fails.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng failed to write " << shape.name;
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, AppendToBytes, nullptr);
    png_set_IHDR(png, info, shape.width, shape.height, shape.depth, shape.colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A paletteSize of 0 means a full palette: 2 colours at 1 bit, 256 at 8.
    const int paletteSize = shape.paletteSize ? shape.paletteSize : 1 << shape.depth;
    std::vector<Bytes> rows = Rows(shape, paletteSize);
    std::vector<png_color> palette;
    Bytes alpha;
    png_color_16 transparent{};
    if (shape.colour == PNG_COLOR_TYPE_PALETTE) {
        // Colour components wrap as uint8, so k × 13 for k = 20 gives 4.
        for (int k = 0; k < paletteSize; ++k) palette.push_back({uint8_t(k * 7), uint8_t(255 - k), uint8_t(k * 13)});
        png_set_PLTE(png, info, palette.data(), paletteSize);
        // Alpha for only the first half of the palette, rounded up (3 entries for 5 colours), so
        // the remaining colours stay opaque; k × 37 wraps past 255.
        for (int k = 0; k < (paletteSize + 1) / 2; ++k) alpha.push_back(uint8_t(k * 37));
    } else {
        // The first pixel's colour, so that some pixels are transparent.
        const Bytes& row = rows[0];
        // Below 8 bits the first sample sits in the byte's top bits, so it is shifted down: at 2
        // bits, 0xB4 gives 2.
        const auto first = png_uint_16(shape.depth == 8 ? row[0] : row[0] >> (8 - shape.depth));
        const auto green = png_uint_16(row.size() > 1 ? row[1] : 0), blue = png_uint_16(row.size() > 2 ? row[2] : 0);
        // png_color_16 holds index, red, green, blue and grey, so the first sample serves as red
        // for RGB and as grey for grey pictures.
        transparent = {0, first, green, blue, first};
    }
    if (shape.transparency)
        png_set_tRNS(png, info, alpha.empty() ? nullptr : alpha.data(), int(alpha.size()), &transparent);
    png_set_filter(png, 0, shape.filters);
    png_set_compression_level(png, shape.level);
    // The compression buffer size sets the IDAT chunk size, so a small value splits the data over
    // many chunks.
    png_set_compression_buffer_size(png, shape.idatSize);
    png_write_info(png, info);
    for (Bytes& row : rows) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Reads one file with both the desktop reader and the page's reader under the same limits and
// requires identical size, indexed flag, palette and pixels.
void ExpectSamePicture(const Bytes& file, const SizeLimits& limits = {}) {
    SourceImage desktop, page;
    const std::string desktopProblem = tessaron::import::ReadPng(file, limits, desktop);
    // Checked first, so a file the test built badly is reported as such rather than as a page
    // fault.
    ASSERT_EQ(desktopProblem, "") << "the desktop refuses a file the test means to be good";
    ASSERT_EQ(tessaron::web::DecodePng(file, limits, page), "");
    EXPECT_EQ(page.Width, desktop.Width);
    EXPECT_EQ(page.Height, desktop.Height);
    EXPECT_EQ(page.Indexed, desktop.Indexed);
    EXPECT_TRUE(page.Palette == desktop.Palette);
    EXPECT_TRUE(page.Pixels == desktop.Pixels);
}

TEST(PagePngReader, ReadsWhatLibpngWritesAsTheDesktopDoes) {
    std::vector<PngShape> shapes;
    for (int depth : {1, 2, 4, 8})
        for (bool transparency : {false, true}) {
            // Indexed and grey pictures at every depth from 1 to 8 bits, each with and without
            // tRNS.
            shapes.push_back({"indexed " + std::to_string(depth), 13, 7, PNG_COLOR_TYPE_PALETTE, depth, transparency});
            shapes.push_back({"grey " + std::to_string(depth), 11, 6, PNG_COLOR_TYPE_GRAY, depth, transparency});
        }
    for (bool transparency : {false, true})
        shapes.push_back({"RGB", 9, 5, PNG_COLOR_TYPE_RGB, 8, transparency});
    shapes.push_back({"grey and alpha", 9, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 8});
    shapes.push_back({"RGBA", 9, 5, PNG_COLOR_TYPE_RGBA, 8});
    shapes.push_back({"indexed, 256 colours, one transparent", 17, 9, PNG_COLOR_TYPE_PALETTE, 8, true});
    // Five colours at 4 bits, so the palette is shorter than the 16 indices the depth allows, and
    // the tRNS has 3 entries.
    shapes.push_back({"indexed 4 with fewer colours than it holds", 10, 4, PNG_COLOR_TYPE_PALETTE, 4, true,
                     PNG_ALL_FILTERS, 6, 8192, 5});
    for (int colour : {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGBA}) {
        shapes.push_back({"1 by 1", 1, 1, colour, 8});
        // 3001 pixels along one side: 12,004-byte RGBA rows in the wide case, 3001 rows in the
        // tall one.
        shapes.push_back({"wide", 3001, 2, colour, 8});
        shapes.push_back({"tall", 2, 3001, colour, 8});
    }
    const std::vector<std::pair<std::string, int>> filters = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},
                                                              {"up", PNG_FILTER_UP},     {"average", PNG_FILTER_AVG},
                                                              {"Paeth", PNG_FILTER_PAETH}};
    // Each filter alone, so every row of these pictures uses that one filter.
    for (const auto& [name, filter] : filters) {
        shapes.push_back({"RGB, filter " + name, 31, 9, PNG_COLOR_TYPE_RGB, 8, false, filter});
        shapes.push_back({"indexed 2, filter " + name, 31, 9, PNG_COLOR_TYPE_PALETTE, 2, false, filter});
        shapes.push_back({"grey and alpha, filter " + name, 31, 9, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, filter});
    }
    // Level 0 gives stored deflate blocks; 1 and 9 give compressed ones.
    for (int level : {0, 1, 9}) shapes.push_back({"level " + std::to_string(level), 200, 150, PNG_COLOR_TYPE_RGBA, 8, false, PNG_ALL_FILTERS, level});
    // 100-byte IDAT chunks split the 200 by 150 picture's data over many chunks.
    shapes.push_back({"many image data chunks", 200, 150, PNG_COLOR_TYPE_PALETTE, 8, true, PNG_ALL_FILTERS, 6, 100});
    for (const PngShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ExpectSamePicture(WriteWithLibpng(shape));
    }
}

// ---- Files laid out chunk by chunk ----

void Put32(Bytes& out, uint32_t v) {
    // PNG stores numbers big-endian: 0x01020304 is written 1, 2, 3, 4.
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A chunk is length, four-letter type, data and a CRC over type and data; the length does not
// count the type or the CRC.
Bytes Chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // zlib's crc32 of no bytes (a null pointer) is its starting value, not
    // the CRC so far.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
    Put32(out, uint32_t(crc));
    return out;
}

// IHDR's 13 bytes: width, height, depth, colour type, compression and filter method 0, and the
// interlace method.
Bytes HeaderChunk(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes data;
    Put32(data, width);
    Put32(data, height);
    data.insert(data.end(), {depth, colour, 0, 0, interlace});
    return Chunk("IHDR", data);
}

// A zlib stream at level 9, as IDAT needs.
Bytes Compressed(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The PNG signature followed by the chunks as given, with no checks, so a case can leave a chunk
// out or put chunks out of order.
Bytes Png(const std::vector<Bytes>& chunks) {
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// Rows of `rowBytes` bytes, each after filter byte `filter`.
Bytes FilteredRows(size_t rowBytes, uint32_t height, uint8_t filter = 0) {
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        out.push_back(filter);
        for (size_t x = 0; x < rowBytes; ++x) out.push_back(uint8_t(x * 5 + y));
    }
    return out;
}

// Three bytes per colour: 256 colours make 768 bytes of PLTE data.
Bytes Palette(int colours) {
    Bytes out;
    for (int k = 0; k < colours; ++k) out.insert(out.end(), {uint8_t(k), uint8_t(k * 3), uint8_t(255 - k)});
    return out;
}

// IEND has no data; one copy serves every case.
const Bytes kIend = Chunk("IEND", {});

// An 8 by 4 indexed picture as the exports write it, with `extra` chunks
// before its image data.
Bytes IndexedPng(const std::vector<Bytes>& extra = {}, const Bytes& imageData = Compressed(FilteredRows(8, 4))) {
    // 8 by 4 pixels, 8 bits deep, colour type 3 (indexed), with a full 256-colour palette.
    std::vector<Bytes> chunks = {HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(256))};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back(Chunk("IDAT", imageData));
    chunks.push_back(kIend);
    return Png(chunks);
}

TEST(PagePngReader, ReadsUnusualLayoutsAsTheDesktopDoes) {
    Bytes damagedText = Chunk("tEXt", {'a', 0, 'b'});
    // Flipping the last byte changes only the CRC, leaving the tEXt chunk's contents intact.
    damagedText.back() ^= 1;
    Bytes damagedTransparency = Chunk("tRNS", {0, 0, 0});
    // Flipping the last byte spoils only the tRNS chunk's CRC.
    damagedTransparency.back() ^= 1;
    const Bytes rows = FilteredRows(8, 4);
    const Bytes compressed = Compressed(rows);
    struct Case {
        std::string name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"a 1-bit picture with 256 colours",
         Png({HeaderChunk(16, 2, 1, 3), Chunk("PLTE", Palette(256)), Chunk("IDAT", Compressed(FilteredRows(2, 2))), kIend})},
        {"transparency for more colours than the palette has",
         Png({HeaderChunk(16, 2, 1, 3), Chunk("PLTE", Palette(2)), Chunk("tRNS", {1, 2, 3}),
              Chunk("IDAT", Compressed(FilteredRows(2, 2))), kIend})},
        {"transparency before the palette",
         Png({HeaderChunk(8, 4, 8, 3), Chunk("tRNS", {1}), Chunk("PLTE", Palette(256)), Chunk("IDAT", compressed), kIend})},
        {"two transparency chunks", IndexedPng({Chunk("tRNS", {1}), Chunk("tRNS", {2, 3})})},
        {"a transparency chunk failing its CRC", IndexedPng({damagedTransparency})},
        {"ancillary chunks, one failing its CRC", IndexedPng({damagedText, Chunk("prVt", {1, 2, 3}), Chunk("gAMA", {0, 0, 0xB1, 0x8F})})},
        {"a palette in an RGB picture",
         Png({HeaderChunk(2, 4, 8, 2), Chunk("PLTE", Palette(4)), Chunk("IDAT", Compressed(FilteredRows(6, 4))), kIend})},
        {"a grey transparent colour beyond the depth",
         Png({HeaderChunk(8, 4, 8, 0), Chunk("tRNS", {0x12, 0x05}), Chunk("IDAT", compressed), kIend})},
        {"an RGB transparent colour of the wrong size",
         Png({HeaderChunk(2, 4, 8, 2), Chunk("tRNS", {0, 0}), Chunk("IDAT", Compressed(FilteredRows(6, 4))), kIend})},
        {"transparency with alpha",
         Png({HeaderChunk(2, 4, 8, 6), Chunk("tRNS", {0, 0, 0, 0, 0, 0}), Chunk("IDAT", Compressed(FilteredRows(8, 4))), kIend})},
        {"no end chunk", Png({HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(256)), Chunk("IDAT", compressed)})},
        {"image data split anywhere",
         Png({HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(256)), Chunk("IDAT", Bytes(compressed.begin(), compressed.begin() + 1)),
              Chunk("IDAT", {}), Chunk("IDAT", Bytes(compressed.begin() + 1, compressed.end())), kIend})},
        {"indices beyond the palette",
         Png({HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(3)), Chunk("IDAT", compressed), kIend})},
    };
    // Every case must be read without complaint by both readers and give the same picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSamePicture(c.file);
    }
}

TEST(PagePngReader, RefusesDamagedAndHostileFiles) {
    const Bytes rows = FilteredRows(8, 4);
    const Bytes compressed = Compressed(rows);
    const Bytes good = IndexedPng();
    // Takes the file by value, so each case flips bit 4 of its own copy.
    auto flipped = [](Bytes file, size_t at) {
        file[at] ^= 0x10;
        return file;
    };
    // The IDAT offset in IndexedPng(): the 8-byte signature, the 25-byte header chunk (12 bytes of
    // length, type and CRC plus 13 of data), then the palette chunk's 12 plus 768. Offsets such as
    // idatAt + 8 + 3 land in the IDAT data.
    const size_t idatAt = 8 + 25 + 12 + 768;
    Bytes rowsShort = rows;
    // 35 of the 36 bytes the 8 by 4 picture needs, one filter byte per row included.
    rowsShort.pop_back();
    Bytes rowsLong = rows;
    rowsLong.push_back(0);
    Bytes badAdler = compressed;
    badAdler.back() ^= 1;
    Bytes badHeader = compressed;
    // The low four bits of the first zlib byte give the method; 9 there is not deflate's 8.
    badHeader[0] = 0x79;
    Bytes hugeChunk = Chunk("tEXt", {'a', 0});
    // The length becomes 0x7F000002: within PNG's limit of 2^31 − 1 but longer than the whole
    // file.
    hugeChunk[0] = 0x7F;
    Bytes outOfRange = Chunk("tEXt", {'a', 0});
    // The length becomes 0xFF000002, above the 2^31 − 1 that PNG allows a chunk to declare.
    outOfRange[0] = 0xFF;
    // The desktop's words exactly, where the page must judge as it does.
    const std::string same = "=";
    struct Case {
        std::string name;
        Bytes file;
        std::string words;  // in the page's refusal, or `same`
        // Left at its defaults except in the cases that test the size checks.
        SizeLimits limits = {};
    };
    // Header CRC flips byte 18 (signature, then IHDR's length and type, then the third width
    // byte). Palette CRC flips the sixth palette data byte. "Image data cut" ends five bytes into
    // the IDAT data. A first limit of 4 is set against the 8 by 4 picture.
    const std::vector<Case> cases = {
        {"no signature", Bytes(good.begin() + 1, good.end()), same},
        {"only a signature", Bytes(good.begin(), good.begin() + 8), "cut short"},
        {"header CRC", flipped(good, 8 + 8 + 2), "CRC"},
        {"palette CRC", flipped(good, 8 + 25 + 8 + 5), "CRC"},
        {"image data CRC", flipped(good, idatAt + 8 + 3), "CRC"},
        {"an empty image data chunk failing its CRC",
         Png({HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(256)), Chunk("IDAT", Bytes(compressed.begin(), compressed.begin() + 1)),
              flipped(Chunk("IDAT", {}), 9), Chunk("IDAT", Bytes(compressed.begin() + 1, compressed.end())), kIend}), "CRC"},
        {"image data cut", Bytes(good.begin(), good.begin() + idatAt + 8 + 5), "cut short"},
        {"image data too short", IndexedPng({}, Compressed(rowsShort)), "holds 35 bytes of the 36"},
        {"image data too long", IndexedPng({}, Compressed(rowsLong)), "more than the 36 bytes"},
        {"a bad zlib header", IndexedPng({}, badHeader), "zlib header"},
        {"a bad Adler-32", IndexedPng({}, badAdler), "Adler-32"},
        {"compressed data cut inside its chunk", IndexedPng({}, Bytes(compressed.begin(), compressed.end() - 6)), "cut short"},
        {"a filter type PNG does not have", IndexedPng({}, Compressed(FilteredRows(8, 4, 5))), "filter type"},
        {"a size over the limits", Png({HeaderChunk(100000, 100000, 8, 3), kIend}), same},
        {"a colour size over the limits", Png({HeaderChunk(20, 20, 8, 6), kIend}), same, SizeLimits{UINT32_MAX, 1000, 1000}},
        {"an indexed size within them", Png({HeaderChunk(20, 20, 8, 3), kIend}), "ends (IEND)", SizeLimits{UINT32_MAX, 1000, 1000}},
        {"a chunk name that is not letters", IndexedPng({Chunk("tR S", {1})}), "four letters"},
        {"a side over a sheet's limit", good, same, SizeLimits{4}},
        {"a size the file cannot hold", Png({HeaderChunk(8000, 8000, 8, 3), Chunk("PLTE", Palette(2)), Chunk("IDAT", compressed), kIend}), same},
        {"a chunk longer than the file", IndexedPng({hugeChunk}), "cut short"},
        {"a chunk length out of range", IndexedPng({outOfRange}), "declares"},
        {"no pixels", Png({HeaderChunk(0, 4, 8, 3), kIend}), "no pixels"},
        {"a colour type at a depth it cannot have", Png({HeaderChunk(8, 4, 4, 2), kIend}), "colour type 2 at 4 bits"},
        {"no header first", Png({Chunk("PLTE", Palette(2)), HeaderChunk(8, 4, 8, 3), kIend}), "header chunk"},
        {"no palette", Png({HeaderChunk(8, 4, 8, 3), Chunk("IDAT", compressed), kIend}), "palette chunk is missing"},
        {"an unknown critical chunk", IndexedPng({Chunk("QUUX", {})}), "QUUX"},
        {"no image data", Png({HeaderChunk(8, 4, 8, 3), Chunk("PLTE", Palette(2)), kIend}), "ends (IEND) before its image data"},
        {"16-bit samples", Png({HeaderChunk(8, 4, 16, 2), Chunk("IDAT", compressed), kIend}), "16-bit PNG files cannot be read in this page; save the frame as an 8-bit PNG"},
        {"interlaced", Png({HeaderChunk(8, 4, 8, 3, 1), Chunk("PLTE", Palette(2)), Chunk("IDAT", compressed), kIend}), "interlaced PNG files cannot be read in this page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceImage page;
        // Set beforehand, so the check that Width is 0 shows that a refusal resets the output
        // rather than leaving it untouched.
        page.Width = 99;
        const std::string problem = tessaron::web::DecodePng(c.file, c.limits, page);
        // Either the desktop's text exactly, or a phrase the page's refusal has to contain.
        if (c.words == same) {
            SourceImage desktop;
            EXPECT_EQ(problem, tessaron::import::ReadPng(c.file, c.limits, desktop));
        } else {
            EXPECT_NE(problem.find(c.words), std::string::npos) << problem;
        }
        // Every case must be refused, with no size and no pixels left behind.
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(page.Width, 0u);
        EXPECT_TRUE(page.Pixels.empty());
    }
}

TEST(PagePngReader, RandomDamageIsRefusedOrReadAsTheDesktopReadsIt) {
    // Bytes changed anywhere in a file: the page refuses it, or reads what
    // the desktop reads (the CRCs make a wrong picture next to impossible).
    const Bytes good = WriteWithLibpng({"base", 40, 30, PNG_COLOR_TYPE_PALETTE, 4, true});
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes file = good;
        // Each round replaces one byte at a random place with a random value.
        file[random() % file.size()] = uint8_t(random());
        // Every third round also cuts the file to a random shorter length.
        if (round % 3 == 0) file.resize(random() % file.size());
        SourceImage page, desktop;
        // Refusals pass; only files the page accepts are checked against the desktop.
        if (!tessaron::web::DecodePng(file, {}, page).empty()) continue;
        // A file the page accepts but the desktop refuses fails the test, as does any difference
        // in pixels or palette.
        ASSERT_EQ(tessaron::import::ReadPng(file, {}, desktop), "") << "round " << round;
        ASSERT_TRUE(page.Pixels == desktop.Pixels && page.Palette == desktop.Palette) << "round " << round;
    }
}

}  // namespace
