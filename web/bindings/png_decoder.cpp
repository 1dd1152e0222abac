// A PNG file read chunk by chunk: the header judged against the limits
// before anything is reserved, every chunk's length against the file, the
// CRCs of the chunks that make the picture, then the image data inflated
// into exactly the rows the header declares, unfiltered and laid out as
// the desktop's libpng reader lays them out (indices with their palette, or
// RGBA with grey spread to the three colours and a transparent colour as
// alpha 0).
#include "png_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/encoders/png_writer.h"
#include "core/limits.h"
#include "inflate.h"

namespace tessaron::web {

using import::SizeLimits;
using import::SourceImage;

namespace {

// The eight-byte PNG signature; Decode compares the file's first eight bytes with it before
// reading any chunk.
constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
// Where the second chunk starts, 33: the 8-byte signature, the IHDR's length and type (8), its 13
// data bytes and its CRC (4). ReadHeader accepts only a 13-byte first chunk, so the chunk walk can
// start here.
constexpr size_t kHeaderChunkEnd = 8 + 8 + 13 + 4;

// The colour type byte of the header; any other value fails DepthFits and is refused.
enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

const std::string kCutShort = "the PNG file is cut short";

std::string Damaged(const std::string& why) { return "the PNG file is damaged: " + why; }

// PNG stores every number most significant byte first.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// `type` and `data` view the caller's file bytes and live only as long as they do.
struct Chunk {
    std::string_view type;
    std::span<const uint8_t> data;
    size_t end = 0;  // just past its CRC
    // ReadChunk only records this; each caller decides what a bad CRC means. Header, palette and
    // image data refuse it, tRNS is passed over, and other skippable chunks are never checked.
    bool crcGood = false;
    // A chunk whose name starts with a capital cannot be skipped.
    bool Critical() const { return (type[0] & 0x20) == 0; }
};

// The chunk starting at `at`, its length checked against the file.
std::string ReadChunk(std::span<const uint8_t> file, size_t at, Chunk& chunk) {
    // `at` is 8 or a chunk's end that ReadChunk has checked against the file, so this subtraction
    // cannot wrap.
    if (file.size() - at < 8) return kCutShort;
    const uint32_t length = BigEndian32(file.data() + at);
    if (length > kMaxPngNumber) return Damaged("a chunk declares " + std::to_string(length) + " bytes");
    // The length plus its 4-byte CRC is compared in 64 bits, so a length near the limit cannot
    // overflow. For example, at 33 with length 10 the file must hold at least 33 + 8 + 14 = 55
    // bytes.
    if (file.size() - at - 8 < uint64_t(length) + 4) return kCutShort;
    chunk.type = std::string_view(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    for (char letter : chunk.type)
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
            return Damaged("a chunk's name is not four letters");
    chunk.data = file.subspan(at + 8, length);
    // Four bytes of length, four of name, the data and four of CRC: a chunk at 33 with 10 data
    // bytes ends at 55.
    chunk.end = at + 12 + length;
    // The CRC covers the name and the data but not the length.
    chunk.crcGood = Crc32(file.subspan(at + 4, 4 + size_t(length))) == BigEndian32(file.data() + at + 8 + length);
    return {};
}

struct Header {
    uint32_t Width = 0, Height = 0;
    uint8_t Depth = 0, Colour = 0, Interlace = 0;

    // Indexed and grey images both fall to the default and take one sample a pixel.
    uint32_t Channels() const {
        switch (Colour) {
            case kRgb: return 3;
            case kGreyAlpha: return 2;
            case kRgba: return 4;
            default: return 1;
        }
    }
    uint64_t BitsPerPixel() const { return uint64_t(Depth) * Channels(); }
    // Rounded up to whole bytes: 5 pixels of grey at 2 bits are 10 bits, which is 2 bytes, and 3
    // RGBA pixels at 8 bits are 12 bytes.
    uint64_t RowBytes() const { return (uint64_t(Width) * BitsPerPixel() + 7) / 8; }
    // Bytes between a pixel and the one the filters compare it with.
    size_t FilterStep() const { return std::max<size_t>(1, BitsPerPixel() / 8); }
};

// The colour type and bit depth pairs PNG allows. An unknown colour type gives false, so
// ReadHeader reports it as a bad depth for that type.
bool DepthFits(uint8_t colour, uint8_t depth) {
    switch (colour) {
        case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case kIndexed: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case kRgb:
        case kGreyAlpha:
        case kRgba: return depth == 8 || depth == 16;
        default: return false;
    }
}

std::string ReadHeader(const Chunk& chunk, Header& header) {
    if (chunk.type != "IHDR") return Damaged("it does not start with its header chunk (IHDR)");
    if (chunk.data.size() != 13) return Damaged("its header chunk has " + std::to_string(chunk.data.size()) + " bytes");
    if (!chunk.crcGood) return Damaged("its header chunk fails its CRC check");
    const uint8_t* d = chunk.data.data();
    // Width at bytes 0–3, height at 4–7, depth at 8, colour at 9 and interlace at 12. Bytes 10 and
    // 11, the compression and filter methods, are checked separately below.
    header = {BigEndian32(d), BigEndian32(d + 4), d[8], d[9], d[12]};
    if (header.Width == 0 || header.Height == 0) return Damaged("its header declares no pixels");
    if (header.Width > kMaxPngNumber || header.Height > kMaxPngNumber)
        return Damaged("its header declares a side longer than PNG allows");
    if (!DepthFits(header.Colour, header.Depth))
        return Damaged("its header declares colour type " + std::to_string(header.Colour) + " at " +
                       std::to_string(header.Depth) + " bits");
    if (d[10] != 0 || d[11] != 0) return Damaged("its header declares a compression or filter method PNG does not have");
    if (header.Interlace > 1) return Damaged("its header declares an interlace method PNG does not have");
    return {};
}

// What libpng needs to convert and this reader does not do.
std::string RefuseUnreadable(const Header& header) {
    // The header has already passed ReadHeader. These valid files are refused with the way round,
    // not reported as damaged.
    if (header.Depth == 16)
        return "16-bit PNG files cannot be read in this page; save the frame as an 8-bit PNG, or import it with "
               "tessaron-import";
    if (header.Interlace)
        return "interlaced PNG files cannot be read in this page; save the frame without interlacing, or import it "
               "with tessaron-import";
    return {};
}

// `least` is the inflated size the rows need, which is checked before the rows buffer is reserved.
// For example, 1000 rows of 3000 bytes need 3,001,000 bytes, so the bytes left must be at least
// 3,001,000 / kMaxDeflateRatio.
std::string CheckPlausible(const Header& header, uint64_t bytesLeft) {
    const uint64_t least = uint64_t(header.Height) * (header.RowBytes() + 1);  // a filter byte a row
    if (least / kMaxDeflateRatio <= bytesLeft) return {};
    return "it declares " + std::to_string(header.Width) + " by " + std::to_string(header.Height) +
           " pixels, but its remaining " + std::to_string(bytesLeft) + " bytes cannot hold that many";
}

// The chunks before the image data, as libpng takes them: the palette is
// required for an indexed image and taken as far as its bit depth reaches;
// a transparency chunk that does not fit the image is passed over.
struct Extras {
    // RGBA entries with alpha 255 until TakeTransparency lowers them.
    std::vector<std::array<uint8_t, 4>> Palette;
    bool HasPalette = false;
    // A view into the file's tRNS data, read by TransparentColour for grey and RGB images.
    std::span<const uint8_t> Transparency;
    bool HasTransparency = false;
};

// The CRC is checked even when the palette would be ignored, so a damaged PLTE is refused for any
// colour type.
std::string TakePalette(const Chunk& chunk, const Header& header, Extras& extras) {
    if (!chunk.crcGood) return Damaged("its palette chunk fails its CRC check");
    if (header.Colour != kIndexed) return {};  // a suggestion for viewers only
    if (extras.HasPalette) return Damaged("it has two palette chunks");
    if (chunk.data.empty() || chunk.data.size() % 3 != 0 || chunk.data.size() > 256 * 3)
        return Damaged("its palette chunk has " + std::to_string(chunk.data.size()) + " bytes");
    // Entries past what the depth can index are dropped: 16 entries in a 2-bit image keep 4.
    const size_t count = std::min<size_t>(chunk.data.size() / 3, size_t(1) << header.Depth);
    extras.Palette.resize(count);
    for (size_t k = 0; k < count; ++k)
        extras.Palette[k] = {chunk.data[3 * k], chunk.data[3 * k + 1], chunk.data[3 * k + 2], 255};
    extras.HasPalette = true;
    return {};
}

// A transparency chunk that cannot be used is passed over without an error: a bad CRC, a second
// tRNS, or a size that does not suit the colour type. Grey needs 2 bytes and RGB needs 6. Indexed
// needs a palette already read and at most one byte for each of its entries. Grey with alpha and
// RGBA never take one.
void TakeTransparency(const Chunk& chunk, const Header& header, Extras& extras) {
    if (!chunk.crcGood || extras.HasTransparency) return;
    const size_t size = chunk.data.size();
    const bool fits = header.Colour == kGrey      ? size == 2
                      : header.Colour == kRgb     ? size == 6
                      : header.Colour == kIndexed ? extras.HasPalette && size > 0 && size <= extras.Palette.size()
                                                  : false;
    if (!fits) return;
    extras.Transparency = chunk.data;
    extras.HasTransparency = true;
    // Only the first `size` palette entries get their alpha from the chunk; the rest stay opaque.
    if (header.Colour == kIndexed)
        for (size_t k = 0; k < size; ++k) extras.Palette[k][3] = chunk.data[k];
}

// Walks the chunks up to the first image data chunk, whose place it
// returns in `imageDataAt`.
std::string ReadUpToImageData(std::span<const uint8_t> file, const Header& header, Extras& extras,
                              size_t& imageDataAt) {
    // The loop ends only by returning. Each chunk ends at least 12 bytes past its start, so the
    // walk always moves on.
    for (size_t at = kHeaderChunkEnd;;) {
        Chunk chunk;
        if (std::string problem = ReadChunk(file, at, chunk); !problem.empty()) return problem;
        if (chunk.type == "IDAT") {
            // An indexed image's palette must come before its first image data chunk.
            if (header.Colour == kIndexed && !extras.HasPalette) return Damaged("its palette chunk is missing");
            imageDataAt = at;
            return {};
        }
        if (chunk.type == "PLTE") {
            if (std::string problem = TakePalette(chunk, header, extras); !problem.empty()) return problem;
        } else if (chunk.type == "tRNS") {
            TakeTransparency(chunk, header, extras);
        } else if (chunk.type == "IHDR") {
            return Damaged("it has a second header chunk (IHDR)");
        } else if (chunk.type == "IEND") {
            return Damaged("it ends (IEND) before its image data");
        } else if (chunk.Critical()) {
            return Damaged("it has a chunk of an unknown kind (" + std::string(chunk.type) + ") that cannot be skipped");
        }
        at = chunk.end;
    }
}

// The data of the run of image data chunks starting at `at`, each one's
// CRC checked.
std::string GatherImageData(std::span<const uint8_t> file, size_t at, std::vector<uint8_t>& data) {
    // Image data chunks that follow one another are joined into one zlib stream. The walk stops at
    // the first chunk of another kind, so nothing after it, IEND included, is read.
    for (;;) {
        Chunk chunk;
        if (std::string problem = ReadChunk(file, at, chunk); !problem.empty()) return problem;
        if (!chunk.crcGood) return Damaged("an image data chunk fails its CRC check");
        data.insert(data.end(), chunk.data.begin(), chunk.data.end());
        at = chunk.end;
        // The chunk after the last image data chunk is never needed.
        if (file.size() - at < 8 || std::memcmp(file.data() + at + 4, "IDAT", 4) != 0) return {};
    }
}

// Picks whichever neighbour is nearest to left + up − upLeft, with ties going to left, then up.
// For example, left 10, up 20, upLeft 15 give p = 15 and distances 5, 5, 0, so upLeft is chosen.
uint8_t Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int toLeft = std::abs(p - left), toUp = std::abs(p - up), toUpLeft = std::abs(p - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return uint8_t(left);
    return uint8_t(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter in place; rows are `rowBytes` long after their
// filter byte.
std::string Unfilter(std::span<uint8_t> rows, size_t rowBytes, size_t step, uint32_t height) {
    // Null for the first row, so the lambdas below read the row above as zeros.
    const uint8_t* previous = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        // Each row is a filter byte followed by `rowBytes` bytes, so the stride is rowBytes + 1.
        uint8_t* row = rows.data() + size_t(y) * (rowBytes + 1);
        const uint8_t filter = row[0];
        uint8_t* r = row + 1;
        auto up = [&](size_t x) { return previous ? previous[x] : 0; };
        auto left = [&](size_t x) { return x >= step ? r[x - step] : 0; };
        auto upLeft = [&](size_t x) { return previous && x >= step ? previous[x - step] : 0; };
        switch (filter) {
            case 0: break;
            case 1:
                // Bytes before `step` have no left neighbour (0), so they stay as they are.
                for (size_t x = step; x < rowBytes; ++x) r[x] = uint8_t(r[x] + r[x - step]);
                break;
            case 2:
                // On the first row the row above is zeros, so Up changes nothing.
                if (previous)
                    for (size_t x = 0; x < rowBytes; ++x) r[x] = uint8_t(r[x] + previous[x]);
                break;
            case 3:
                // The lambdas give int, so 255 + 255 is halved without wrapping.
                for (size_t x = 0; x < rowBytes; ++x) r[x] = uint8_t(r[x] + ((left(x) + up(x)) >> 1));
                break;
            case 4:
                for (size_t x = 0; x < rowBytes; ++x) r[x] = uint8_t(r[x] + Paeth(left(x), up(x), upLeft(x)));
                break;
            default: return Damaged("row " + std::to_string(y) + " has a filter type PNG does not have");
        }
        // The next row is compared with this row's bytes after unfiltering, as the filters
        // require.
        previous = r;
    }
    return {};
}

// Sample `x` of a row of samples of `depth` bits (1 to 8), the first in the
// high bits.
uint8_t Sample(const uint8_t* row, size_t x, uint32_t depth) {
    // For example, at depth 2, sample 5 starts at bit 10: byte 1, shift 8 − 2 − 2 = 4, mask 3.
    if (depth == 8) return row[x];
    const size_t bit = x * depth;
    const uint32_t shift = 8 - depth - bit % 8;
    return uint8_t((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

// A transparent colour's samples as they compare with the file's: only
// the bits of the image's depth count.
std::array<uint16_t, 3> TransparentColour(const Header& header, const Extras& extras) {
    // The file gives 16-bit values, and only 8-bit and lower depths reach here. At depth 4 the
    // mask is 0xF. Grey uses only the first value, and the values are compared with raw samples
    // before any scaling.
    const uint16_t mask = uint16_t((1u << header.Depth) - 1);
    std::array<uint16_t, 3> colour{};
    for (size_t k = 0; k < extras.Transparency.size() / 2 && k < 3; ++k)
        colour[k] = uint16_t((extras.Transparency[2 * k] << 8 | extras.Transparency[2 * k + 1]) & mask);
    return colour;
}

void LayOut(std::span<const uint8_t> rows, const Header& header, const Extras& extras, SourceImage& image) {
    const size_t rowBytes = header.RowBytes(), width = header.Width;
    const bool indexed = header.Colour == kIndexed;
    // One byte a pixel for indexed images, otherwise four (RGBA).
    image.Pixels.resize(width * header.Height * (indexed ? 1 : 4));
    const std::array<uint16_t, 3> transparent = TransparentColour(header, extras);
    // Spreads a grey of `Depth` bits over 0–255: the factor is 255 at 1 bit, 85 at 2, 17 at 4 and
    // 1 at 8, so grey 2 at depth 2 becomes 170.
    const uint8_t greyScale = uint8_t(255 / ((1u << header.Depth) - 1));
    uint8_t* out = image.Pixels.data();
    for (uint32_t y = 0; y < header.Height; ++y) {
        const uint8_t* row = rows.data() + size_t(y) * (rowBytes + 1) + 1;
        for (size_t x = 0; x < width; ++x) {
            switch (header.Colour) {
                case kIndexed: *out++ = Sample(row, x, header.Depth); break;
                case kGrey: {
                    const uint8_t grey = Sample(row, x, header.Depth);
                    // The transparent grey is matched against the unscaled sample.
                    const bool clear = extras.HasTransparency && grey == transparent[0];
                    out = std::fill_n(out, 3, uint8_t(grey * greyScale));
                    *out++ = clear ? 0 : 255;
                    break;
                }
                case kGreyAlpha:
                    // Only 8-bit grey with alpha gets here, two bytes a pixel.
                    out = std::fill_n(out, 3, row[2 * x]);
                    *out++ = row[2 * x + 1];
                    break;
                case kRgb: {
                    const uint8_t* p = row + 3 * x;
                    const bool clear = extras.HasTransparency && p[0] == transparent[0] && p[1] == transparent[1] &&
                                       p[2] == transparent[2];
                    out = std::copy_n(p, 3, out);
                    *out++ = clear ? 0 : 255;
                    break;
                }
                // RGBA at 8 bits, copied as it is.
                default: out = std::copy_n(row + 4 * x, 4, out); break;
            }
        }
    }
    if (indexed) image.Palette = extras.Palette;
}

std::string Decode(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image) {
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin()))
        return "not a PNG file (its signature is missing)";
    // The size the header declares is judged first, in the desktop
    // reader's words, whatever the rest of the file holds.
    if (file.size() >= 26 && std::memcmp(file.data() + 12, "IHDR", 4) == 0)
        if (std::string problem = import::CheckSize(BigEndian32(file.data() + 16), BigEndian32(file.data() + 20),
                                                    limits, file[25] == kIndexed ? 1 : 4);
            !problem.empty())
            return problem;
    // The first chunk starts right after the signature and must be the header.
    Chunk first;
    if (std::string problem = ReadChunk(file, 8, first); !problem.empty()) return problem;
    Header header;
    if (std::string problem = ReadHeader(first, header); !problem.empty()) return problem;
    if (std::string problem = RefuseUnreadable(header); !problem.empty()) return problem;

    Extras extras;
    size_t imageDataAt = 0;
    if (std::string problem = ReadUpToImageData(file, header, extras, imageDataAt); !problem.empty()) return problem;
    // The bytes left are counted from the first image data chunk's data to the file's end, chunks
    // after it included.
    if (std::string problem = CheckPlausible(header, file.size() - imageDataAt - 8); !problem.empty()) return problem;

    std::vector<uint8_t> compressed;
    if (std::string problem = GatherImageData(file, imageDataAt, compressed); !problem.empty()) return problem;
    const size_t rowBytes = header.RowBytes();
    // The buffer is exactly Height × (RowBytes + 1), and the inflated stream must fill it
    // completely.
    std::vector<uint8_t> rows(size_t(header.Height) * (rowBytes + 1));
    size_t written = 0;
    if (std::string problem = ZlibInflate(compressed, rows, written); !problem.empty()) return Damaged(problem);
    if (written != rows.size())
        return Damaged("its image data holds " + std::to_string(written) + " bytes of the " +
                       std::to_string(rows.size()) + " its rows need");
    // Releases the compressed copy before LayOut reserves the pixels, so the two are not held at
    // the same time.
    compressed = {};
    if (std::string problem = Unfilter(rows, rowBytes, header.FilterStep(), header.Height); !problem.empty())
        return problem;
    image.Width = header.Width;
    image.Height = header.Height;
    image.Indexed = header.Colour == kIndexed;
    LayOut(rows, header, extras, image);
    return {};
}

}  // namespace

// `image` is reset before and after a failure, so a caller never sees part of a decode.
std::string DecodePng(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image) {
    image = SourceImage{};
    std::string problem = Decode(file, limits, image);
    if (!problem.empty()) image = SourceImage{};
    return problem;
}

}  // namespace tessaron::web
