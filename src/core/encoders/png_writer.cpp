#include "core/encoders/png_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/encoders/png_deflate.h"
#include "core/files/safe_write.h"
#include "core/picture/palette.h"

namespace tessaron {

uint32_t Crc32(std::span<const uint8_t> data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// The compressed rows go out in IDAT chunks of this size, the last one
// shorter, as libpng wrote them: files stay byte for byte those of earlier
// versions.
constexpr size_t kIdatChunkSize = 8192;
// Images of at most this many filtered bytes get a window that just covers
// them, and a zlib header that says so.
constexpr uint64_t kSmallImageBytes = 16384;

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Length, type, data and the CRC of type and data.
void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    PutBigEndian32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    PutBigEndian32(out, Crc32({out.data() + typeAt, 4 + size}));
}

// The size of the filtered rows as the window choice counts it: large
// pictures count as "large" whatever their size.
uint64_t FilteredSizeForWindow(const FrameImage& picture) {
    if (picture.Width() >= 32768 || picture.Height() >= 32768) return 0xFFFFFFFFu;
    return (uint64_t(picture.Width()) + 1) * picture.Height();
}

// The smallest window (at least 2^9) whose half still exceeds the data and
// a little of lookahead; 2^15 for anything over 16 KiB.
int WindowBitsFor(uint64_t size) {
    int bits = 15;
    if (size <= kSmallImageBytes) {
        uint64_t halfWindow = uint64_t(1) << (bits - 1);
        while (size + 262 <= halfWindow) {
            halfWindow >>= 1;
            --bits;
        }
    }
    return bits < 9 ? 9 : bits;
}

// Rewrites the zlib header of a small image's stream to declare the
// smallest window that covers the data (never less than the data, so any
// compressor's stream stays valid), with its check bits made again.
void TightenZlibHeader(std::vector<uint8_t>& stream, uint64_t size) {
    if (size > kSmallImageBytes || stream.size() < 2) return;
    unsigned cmf = stream[0];
    if ((cmf & 0x0F) != 8 || (cmf & 0xF0) > 0x70) return;
    unsigned info = cmf >> 4;
    unsigned halfWindow = 1u << (info + 7);
    if (size > halfWindow) return;
    do {
        halfWindow >>= 1;
        --info;
    } while (info > 0 && size <= halfWindow);
    cmf = (cmf & 0x0F) | (info << 4);
    stream[0] = static_cast<uint8_t>(cmf);
    unsigned flags = stream[1] & 0xE0;
    flags += 0x1F - ((cmf << 8) + flags) % 0x1F;
    stream[1] = static_cast<uint8_t>(flags);
}

// The rows top to bottom, each behind filter byte 0 (none): palette
// indices gain nothing from the other filters.
std::vector<uint8_t> FilteredRows(const FrameImage& picture) {
    std::vector<uint8_t> rows;
    rows.reserve((size_t(picture.Width()) + 1) * picture.Height());
    for (uint32_t y = 0; y < picture.Height(); ++y) {
        rows.push_back(0);
        const uint8_t* row = picture.ScanLine(y);
        rows.insert(rows.end(), row, row + picture.Width());
    }
    return rows;
}

void AppendHeader(std::vector<uint8_t>& file, const FrameImage& picture) {
    std::vector<uint8_t> header;
    PutBigEndian32(header, picture.Width());
    PutBigEndian32(header, picture.Height());
    header.insert(header.end(), {8, 3, 0, 0, 0});  // depth 8, palette, deflate, filter set 0, no interlace
    AppendChunk(file, "IHDR", header.data(), header.size());
}

void AppendPalette(std::vector<uint8_t>& file, const TLogPalette& palette) {
    std::array<uint8_t, 256 * 3> colours;
    for (size_t k = 0; k < 256; ++k) {
        const TPaletteEntry& e = palette.Entries[k];
        colours[3 * k] = e.Red;
        colours[3 * k + 1] = e.Green;
        colours[3 * k + 2] = e.Blue;
    }
    AppendChunk(file, "PLTE", colours.data(), colours.size());
}

// Alpha for indices 0..0x44, the background fully transparent; indices
// past the table are opaque.
void AppendTransparency(std::vector<uint8_t>& file) {
    std::array<uint8_t, BackgroundIndex + 1> alpha;
    alpha.fill(255);
    alpha[BackgroundIndex] = 0;
    AppendChunk(file, "tRNS", alpha.data(), alpha.size());
}

void AppendImageData(std::vector<uint8_t>& file, const FrameImage& picture) {
    const uint64_t sizeForWindow = FilteredSizeForWindow(picture);
    std::vector<uint8_t> stream = DeflateForPng(FilteredRows(picture), WindowBitsFor(sizeForWindow));
    TightenZlibHeader(stream, sizeForWindow);
    for (size_t at = 0; at < stream.size(); at += kIdatChunkSize)
        AppendChunk(file, "IDAT", stream.data() + at, std::min(kIdatChunkSize, stream.size() - at));
}

}  // namespace

std::vector<uint8_t> EncodePng(const FrameImage& picture, const PngOptions& options) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::runtime_error("PNG encoding failed: a PNG image cannot be empty");
    if (picture.Width() > 0x7FFFFFFFu || picture.Height() > 0x7FFFFFFFu)
        throw std::runtime_error("PNG encoding failed: a PNG image is at most 2^31 - 1 pixels wide and high");
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendHeader(file, picture);
    AppendPalette(file, *options.Palette);
    if (options.TransparentBackground) AppendTransparency(file);
    AppendImageData(file, picture);
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

void SavePng(const std::string& path, const FrameImage& picture, const PngOptions& options) {
    const std::vector<uint8_t> file = EncodePng(picture, options);
    WriteFileAtomically(path, std::span<const uint8_t>(file));
}

}  // namespace tessaron
