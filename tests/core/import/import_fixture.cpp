/*
 * Test helpers for the importer. RunImporter calls the importer's entry point with in-memory
 * output streams. EncodeTestPng and EncodeTestBmp build image files as byte vectors, and RgbaPng
 * and IndexedPng turn a FrameImage into PNG input through SpritePalette. ReadRecords pulls every
 * frame record back out of an archive file. RandomArchive fills a builder with randomized blocks,
 * odd flags, padded records and header patches.
 */
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"
#include "programs/tessaron-import/command_line.h"

namespace tessaron::testing {

CliResult RunImporter(const std::vector<std::string>& args) {
    // The program name takes argv[0], so args become argv[1] onward; the c_str pointers stay valid
    // because args outlives the Main call.
    std::vector<const char*> argv{"tessaron-import"};
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    CliResult r;
    r.status = importer::Main(int(argv.size()), argv.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

namespace {

// libpng write callback: the io pointer is the Bytes given to png_set_write_fn, and each chunk is
// appended to it.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// Samples per pixel; palette and grey types fall through to 1.
int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

}  // namespace

Bytes EncodeTestPng(const TestPng& p) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any write error; the helper records a non-fatal test failure and
    // returns empty bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test PNG";
        return {};
    }
    png_set_write_fn(png, &file, Append, NoFlush);
    png_set_IHDR(png, info, p.Width, p.Height, p.BitDepth, p.ColourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.Palette.empty()) png_set_PLTE(png, info, p.Palette.data(), int(p.Palette.size()));
    if (!p.Alpha.empty()) png_set_tRNS(png, info, p.Alpha.data(), int(p.Alpha.size()), nullptr);
    png_write_info(png, info);
    // Bits per row rounded up to whole bytes, e.g. width 5 RGBA at 8 bits gives 160 bits, so 20
    // bytes. Samples must hold Height rows packed at exactly this stride.
    const size_t rowBytes = (size_t(p.Width) * Channels(p.ColourType) * p.BitDepth + 7) / 8;
    for (uint32_t y = 0; y < p.Height; ++y) png_write_row(png, p.Samples.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

TestPng RgbaPng(const FrameImage& picture) {
    // Each palette index is expanded through SpritePalette in top-down order, with alpha fixed at
    // 255.
    TestPng png{picture.Width(), picture.Height(), PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}};
    for (uint8_t index : TopDownPixels(picture)) {
        const TPaletteEntry& e = SpritePalette.Entries[index];
        png.Samples.insert(png.Samples.end(), {e.Red, e.Green, e.Blue, 255});
    }
    return png;
}

TestPng IndexedPng(const FrameImage& picture) {
    // Samples are the raw indices, and the PLTE copies every SpritePalette entry.
    TestPng png{picture.Width(), picture.Height(), PNG_COLOR_TYPE_PALETTE, 8, TopDownPixels(picture), {}, {}};
    for (const TPaletteEntry& e : SpritePalette.Entries) png.Palette.push_back(png_color{e.Red, e.Green, e.Blue});
    return png;
}

Bytes EncodeTestBmp(const FrameImage& picture, uint32_t colours, bool topDown) {
    const uint32_t width = picture.Width(), height = picture.Height();
    // BMP rows are padded to a multiple of 4 bytes, e.g. width 5 is stored as 8.
    const uint32_t stride = (width + 3) & ~3u;
    // A 14-byte file header, a 40-byte info header, then 4 bytes per colour-table entry; 256
    // colours puts pixels at 1078.
    const uint32_t pixelsAt = 14 + 40 + 4 * colours;
    Bytes bmp(pixelsAt + size_t(stride) * height, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    WriteLE32(&bmp[2], uint32_t(bmp.size()));
    WriteLE32(&bmp[10], pixelsAt);
    WriteLE32(&bmp[14], 40);
    WriteLE32(&bmp[18], width);
    // A negative height marks top-down row order; it is stored as its two's-complement bit
    // pattern.
    WriteLE32(&bmp[22], topDown ? uint32_t(-int32_t(height)) : height);
    WriteLE16(&bmp[26], 1);
    WriteLE16(&bmp[28], 8);
    // Offset 46 holds the used-colour count. Compression at 30 and each entry's fourth byte stay
    // zero from the fill.
    WriteLE32(&bmp[46], colours);
    for (uint32_t k = 0; k < colours; ++k) {
        const TPaletteEntry& e = SpritePalette.Entries[k];
        bmp[54 + 4 * k] = e.Blue;
        bmp[55 + 4 * k] = e.Green;
        bmp[56 + 4 * k] = e.Red;
    }
    for (uint32_t y = 0; y < height && width > 0; ++y) {
        // Bottom-up files store the last scan line first.
        const uint32_t stored = topDown ? y : height - 1 - y;
        std::copy_n(picture.ScanLine(y), width, bmp.begin() + pixelsAt + long(stored) * stride);
    }
    return bmp;
}

// Returns nullopt if the archive will not open or any record reads short. Keys use the block's
// entry value, not its loop index.
std::optional<Records> ReadRecords(const std::string& path) {
    TArchive archive;
    if (!archive.OpenArchive(path)) return std::nullopt;
    Records records;
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        for (uint32_t f = 0; f < archive.FrameCount(b); ++f) {
            const FrameLocation at = archive.Locate(b, f);
            Bytes record(at.Size);
            if (archive.File().ReadAt(record.data(), record.size(), at.Position) != int64_t(at.Size)) return std::nullopt;
            records[{archive.BlockEntry(b), f}] = std::move(record);
        }
    }
    return records;
}

FrameImage Decoded(const Bytes& record) {
    FrameImage picture;
    // A decode failure is only recorded, so the test goes on with whatever picture holds.
    EXPECT_TRUE(DecodeRecord(record, picture));
    return picture;
}

// The compression word is the little-endian value at bytes 8 to 11; records shorter than 12 bytes
// report 0.
uint32_t CompressionOf(const Bytes& record) { return record.size() >= 12 ? ReadLE32(&record[8]) : 0; }

writer::ArchiveBuilder RandomArchive(std::mt19937& rng) {
    // Uniform in [0, n-1], so n must be at least 1.
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    writer::ArchiveBuilder builder;
    const uint32_t entries = 1 + below(8);
    for (uint32_t e = 0; e < entries; ++e) {
        if (below(4) == 0) {
            builder.AddEmpty();
            continue;
        }
        std::vector<writer::FrameRecord> frames;
        std::vector<uint32_t> offsets;  // of each frame from the block's start, as laid out
        const uint32_t count = below(6);
        // The first record starts after the block header and a table of count entries.
        uint32_t at = kBlockHeaderSize + kTableEntrySize * count;
        for (uint32_t f = 0; f < count; ++f) {
            const FrameImage picture = RandomPicture(rng, 40, 30);
            const HeaderWords words{below(1000), below(3), below(100), uint32_t(rng())};
            writer::FrameRecord frame(writer::EncodeFrame(
                picture, below(2) ? writer::Coding::Runs : writer::Coding::Plain, words));
            // About one record in four gets 1 to 20 bytes of random trailing padding.
            if (below(4) == 0) frame.Bytes.resize(frame.Bytes.size() + 1 + below(20), uint8_t(below(256)));
            if (below(4) == 0) frame.OffsetFlags = 0x80000000u;
            if (f > 0 && below(5) == 0) {  // shares an earlier frame's record
                // The frame reuses an earlier frame's offset and size, yet its own bytes are still
                // laid out and still advance at.
                const uint32_t shared = below(f);
                frame.StoredOffset = offsets[shared];
                frame.StoredSize = uint32_t(frames[shared].Bytes.size());
            }
            offsets.push_back(at);
            at += uint32_t(frame.Bytes.size());
            frames.push_back(std::move(frame));
        }
        writer::BlockOptions options;
        for (auto& b : options.HeaderBytes) b = uint8_t(below(256));
        builder.AddBlock(std::move(frames), options);
    }
    Bytes free(12);
    for (auto& b : free) b = uint8_t(below(256));
    // The same 12 random bytes are patched at header offsets 0 and 100, and may also be appended
    // as a tail.
    builder.PatchHeader(0, free);
    builder.PatchHeader(100, free);
    builder.ReverseBodies(below(2) == 0);
    if (below(2)) builder.AppendTail(free);
    return builder;
}

}  // namespace tessaron::testing
