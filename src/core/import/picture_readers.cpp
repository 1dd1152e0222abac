/*
 * Reads uncompressed 8-bit BMP files into a SourceImage and checks declared sizes against
 * SizeLimits; the in-memory overloads wrap the bytes in a stream and call the stream readers.
 * ReadBmp takes the fixed 54 bytes of headers and checks them, and every offset, against the
 * file's size before allocating anything. It then only moves forward through the colour table and
 * the pixel rows. CheckSize is the gate a declared size passes before storage is reserved for its
 * pixels.
 */
#include "core/import/picture_readers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/archive/records.h"
#include "core/limits.h"

namespace tessaron::import {

std::string CheckSize(uint64_t width, uint64_t height, const SizeLimits& limits, uint32_t bytesPerPixel) {
    // The byte budget divided by the pixel's width also caps the pixel count; with the default
    // MaxBytes of four times MaxPixels, both 1 and 4 bytes a pixel give MaxPixels, and a lower
    // MaxBytes tightens RGBA first.
    const uint64_t maxPixels = std::min(limits.MaxPixels, limits.MaxBytes / bytesPerPixel);
    if (width <= limits.MaxSide && height <= limits.MaxSide && width * height <= maxPixels) return {};
    // The side is named only when a side limit is set; the default UINT32_MAX leaves it out of the
    // message.
    const std::string side = limits.MaxSide < UINT32_MAX ? std::to_string(limits.MaxSide) + " a side or " : "";
    return "it declares " + std::to_string(width) + " by " + std::to_string(height) + " pixels, more than " + side +
           std::to_string(maxPixels) + " in all" +
           (bytesPerPixel > 1 ? " in colour" : "") + " can be taken";
}

std::string ReadPng(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image) {
    MemoryReadBuffer bytes(file);
    std::istream stream(&bytes);
    return ReadPng(SizedStream{stream, file.size()}, limits, image);
}

// ---- BMP ----

namespace {

constexpr size_t kBmpFileHeader = 14;

int32_t ReadSigned32(const uint8_t* p) { return int32_t(ReadLE32(p)); }

}  // namespace

// Read front to back: the headers and the colour table are checked
// against the file's size before the rows are read, straight into the
// picture, so the file costs nothing beyond it.
std::string ReadBmp(SizedStream file, const SizeLimits& limits, SourceImage& image) {
    // The image is reset first, so no return leaves an earlier image's contents in it.
    image = SourceImage{};
    image.Indexed = true;
    // An empty file gives an indexed 0 by 0 image with no palette.
    if (file.Size == 0) return {};
    std::array<uint8_t, kBmpFileHeader + 40> head{};
    file.Stream.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    const size_t got = size_t(file.Stream.gcount());
    // A file that is too short or does not start with "BM" is told apart from a BMP whose headers
    // are cut short.
    if (got < 2 || head[0] != 'B' || head[1] != 'M') return "not a BMP file (it does not start with \"BM\")";
    if (got < head.size()) return "the BMP file is cut short: its headers are incomplete";
    const uint8_t* info = head.data() + kBmpFileHeader;
    const uint32_t infoSize = ReadLE32(info);
    // Headers under 40 bytes lack the fields read below, which go up to byte 36; longer headers
    // are read by their first 40 bytes, and the rest is skipped.
    if (infoSize < 40)
        return "its BMP header of " + std::to_string(infoSize) + " bytes is of an old kind that is not read";
    const int32_t width = ReadSigned32(info + 4), height = ReadSigned32(info + 8);
    const uint16_t bits = ReadLE16(info + 14);
    const uint32_t compression = ReadLE32(info + 16);
    uint32_t colours = ReadLE32(info + 32);
    if (bits != 8)
        return "it has " + std::to_string(bits) + " bits per pixel; only 8-bit BMPs (one palette index a pixel) are read";
    if (compression != 0)
        return "it is compressed (compression " + std::to_string(compression) + "); only uncompressed BMPs are read";
    // A negative height means the rows are stored top down; INT32_MIN is refused because its
    // negation does not fit in 32 bits.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return "it declares a size of " + std::to_string(width) + " by " + std::to_string(height) + " pixels";
    const bool topDown = height < 0;
    const uint32_t rows = uint32_t(topDown ? -int64_t(height) : height);
    if (std::string problem = CheckSize(uint32_t(width), rows, limits); !problem.empty()) return problem;
    // A count of 0 in the header means the full 256 entries.
    if (colours == 0) colours = 256;
    if (colours > 256) return "its colour table claims " + std::to_string(colours) + " colours, more than 256";

    const uint64_t tableAt = kBmpFileHeader + uint64_t(infoSize);
    if (tableAt + 4 * uint64_t(colours) > file.Size) return "the BMP file is cut short: its colour table is incomplete";
    // Rows are padded to four bytes: a width of 5 gives a stride of 8, so 3 bytes are skipped
    // after each row.
    const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
    const uint64_t pixelsAt = ReadLE32(head.data() + 10);
    const uint64_t tableEnd = tableAt + 4 * uint64_t(colours);
    // Requiring the pixels to start after the table keeps pixelsAt − tableEnd, skipped below, from
    // going negative.
    if (pixelsAt < tableEnd)
        return "its pixels are said to start at byte " + std::to_string(pixelsAt) +
               ", inside its headers and colour table, which end at byte " + std::to_string(tableEnd);
    // Once pixelsAt ≤ Size, the subtraction compares stride·rows with what is left of the file
    // without any sum overflowing.
    if (pixelsAt > file.Size || stride * rows > file.Size - pixelsAt)
        return "the BMP file is cut short: " + std::to_string(rows) + " rows of " + std::to_string(stride) +
               " bytes from byte " + std::to_string(pixelsAt) + " do not fit in its " + std::to_string(file.Size) +
               " bytes";

    auto skip = [&](uint64_t bytes) {
        // The gap is skipped in chunks of 2^30 bytes so that each count fits a streamsize, and the
        // loop stops once the stream fails.
        for (; bytes > 0 && file.Stream; bytes -= std::min<uint64_t>(bytes, 1u << 30))
            file.Stream.ignore(std::streamsize(std::min<uint64_t>(bytes, 1u << 30)));
    };
    auto take = [&](uint8_t* out, size_t bytes) { file.Stream.read(reinterpret_cast<char*>(out), std::streamsize(bytes)); };
    // Skips the header bytes beyond the first 40, since head already holds 54 bytes.
    skip(tableAt - head.size());
    std::vector<uint8_t> table(4 * size_t(colours));
    take(table.data(), table.size());
    image.Palette.resize(colours);
    // Table entries are stored blue, green, red and a spare byte; alpha is set to 255, so no BMP
    // colour is transparent by its entry.
    for (uint32_t k = 0; k < colours; ++k) image.Palette[k] = {table[4 * k + 2], table[4 * k + 1], table[4 * k], 255};
    skip(pixelsAt - tableEnd);
    image.Width = uint32_t(width);
    image.Height = rows;
    image.Pixels.resize(size_t(image.Width) * rows);
    for (uint32_t stored = 0; stored < rows && file.Stream; ++stored) {
        // A bottom-up file stores the last row first: in a 3-row image, stored row 0 goes to y =
        // 2.
        const uint32_t y = topDown ? stored : rows - 1 - stored;
        take(image.Pixels.data() + size_t(y) * image.Width, image.Width);
        skip(stride - image.Width);
    }
    // A read that falls short of what Size promised leaves the stream failed; the image is then
    // cleared so that nothing partial is returned.
    if (!file.Stream) {
        image = SourceImage{};
        return "the BMP file is cut short";
    }
    return {};
}

std::string ReadBmp(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image) {
    MemoryReadBuffer bytes(file);
    std::istream stream(&bytes);
    return ReadBmp(SizedStream{stream, file.size()}, limits, image);
}

}  // namespace tessaron::import
