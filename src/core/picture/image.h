// An 8-bit frame image with the sprite palette as its colour table, and its
// Windows BMP form.  It is the one picture of palette indices: decoded
// frames, the PNG, GIF and sheet writers, the import and the frame encoder
// all read and write their pixels through it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/picture/palette.h"

namespace tessaron {

constexpr uint32_t kBmpPixelOffset = 14 + 40 + 4 * 256;  // 1078

class FrameImage {
public:
    FrameImage();  // 0 by 0, colour table from SpritePalette
    // `width` by `height` pixels, every one `fill`; colour table from
    // SpritePalette.
    FrameImage(uint32_t width, uint32_t height, uint8_t fill);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    void SetWidth(uint32_t width);
    void SetHeight(uint32_t height);
    // SetWidth then SetHeight in one step: the same image in the end, without
    // a pixel area of the new width and the old height on the way (from
    // 1 x 16384 to 16384 x 1 that would be 16384 x 16384 for a moment).
    void SetSize(uint32_t width, uint32_t height);
    // Bytes per stored row: the width rounded up to a multiple of 4.
    uint32_t Stride() const { return (width_ + 3) & ~3u; }

    // Row `row` (0 is the top row).  Rows lie bottom row first in memory,
    // each padded with zeros to Stride().
    uint8_t* ScanLine(uint32_t row);
    const uint8_t* ScanLine(uint32_t row) const;
    // The pixel in column `x` of row `y` (0, 0 is the top left).
    uint8_t& At(uint32_t x, uint32_t y) { return ScanLine(y)[x]; }
    uint8_t At(uint32_t x, uint32_t y) const { return ScanLine(y)[x]; }

    // Same size, pixels and colour table.
    bool operator==(const FrameImage&) const = default;

    // The colour table: entry k is blue, green, red, 0 of the palette's
    // entry k (SpritePalette unless SetColours chose another).
    const std::array<uint8_t, 1024>& ColourTable() const { return colourTable_; }
    void SetColours(const TLogPalette& palette);

    // The whole BMP file (empty for a 0-wide or 0-high image).
    std::vector<uint8_t> EncodeBmp() const;
    // Writes EncodeBmp() to `path` through a temporary file and a rename, so
    // that a failed write leaves neither a partial file nor a lost original.
    // Throws EFCreateError or EWriteError.
    void SaveToFile(const std::string& path) const;

    // Header (14 + 40 bytes) and colour table, i.e. everything before the rows.
    void EncodeBmpPrefix(uint8_t* out /* kBmpPixelOffset bytes */) const;
    // The pixel rows exactly as stored in the file.
    const std::vector<uint8_t>& Bits() const { return bits_; }

private:
    void Resize(uint32_t width, uint32_t height);
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> bits_;
    std::array<uint8_t, 1024> colourTable_{};
};

// A new image with no pixels, ready for FillFrameImage.
std::unique_ptr<FrameImage> NewFrameImage();

}  // namespace tessaron
