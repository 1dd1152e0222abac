/*
 * Holds 8-bit palette-index pixels in exactly the BMP layout, with rows bottom first and padded to
 * Stride(), next to a 1024-byte blue-green-red-0 colour table. Because of that layout, EncodeBmp
 * only writes a header and then copies the table and bits_ as they are. Any change of size goes
 * through Resize, which drops the old pixels.
 */
#include "core/picture/image.h"

#include <cstring>
#include <stdexcept>

#include "core/byte_order.h"
#include "core/files/safe_write.h"

namespace tessaron {

FrameImage::FrameImage() { SetColours(SpritePalette); }

FrameImage::FrameImage(uint32_t width, uint32_t height, uint8_t fill) : FrameImage() {
    Resize(width, height);
    // A 0-wide image has an empty bits_ and no row to fill.
    if (width == 0) return;
    for (uint32_t row = 0; row < height; ++row) std::memset(ScanLine(row), fill, width);
}

void FrameImage::SetColours(const TLogPalette& palette) {
    for (int k = 0; k < 256; ++k) {
        const TPaletteEntry& e = palette.Entries[k];
        colourTable_[4 * k + 0] = e.Blue;
        colourTable_[4 * k + 1] = e.Green;
        colourTable_[4 * k + 2] = e.Red;
        colourTable_[4 * k + 3] = 0;
    }
}

void FrameImage::SetWidth(uint32_t width) {
    // Only a real change of size resizes, since Resize zeroes every pixel.
    if (width != width_) Resize(width, height_);
}

void FrameImage::SetHeight(uint32_t height) {
    if (height != height_) Resize(width_, height);
}

void FrameImage::SetSize(uint32_t width, uint32_t height) {
    if (width != width_ || height != height_) Resize(width, height);
}

// A new size gets a new, zeroed pixel area, so row padding is always zero.
void FrameImage::Resize(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
    // A 5 by 3 image gets a stride of 8, so 24 bytes, all 0.
    bits_.assign(size_t(Stride()) * height_, 0);
}

uint8_t* FrameImage::ScanLine(uint32_t row) {
    // Turns top-down row numbers into bottom-up storage: in a 3-high image, row 0 starts at 2 *
    // Stride().
    return bits_.data() + size_t(height_ - 1 - row) * Stride();
}

const uint8_t* FrameImage::ScanLine(uint32_t row) const {
    return bits_.data() + size_t(height_ - 1 - row) * Stride();
}

void FrameImage::EncodeBmpPrefix(uint8_t* out) const {
    // This count includes the row padding: a 5 by 3 image gives 24, not 15.
    const uint32_t imageSize = uint32_t(bits_.size());
    std::memset(out, 0, kBmpPixelOffset);
    out[0] = 'B';
    out[1] = 'M';
    // The file size is 1078 + imageSize, for example 1102 for a 5 by 3 image. A positive height
    // marks the rows as bottom-up, and compression, at offset 30, stays 0 from the memset.
    WriteLE32(out + 2, kBmpPixelOffset + imageSize);
    WriteLE32(out + 10, kBmpPixelOffset);
    WriteLE32(out + 14, 40);
    WriteLE32(out + 18, width_);
    WriteLE32(out + 22, height_);
    WriteLE16(out + 26, 1);
    WriteLE16(out + 28, 8);
    WriteLE32(out + 34, imageSize);
    WriteLE32(out + 46, 256);
    std::memcpy(out + 54, colourTable_.data(), colourTable_.size());
}

std::vector<uint8_t> FrameImage::EncodeBmp() const {
    // With no pixels there is no valid BMP, so the result is empty rather than a bare header.
    if (width_ == 0 || height_ == 0) return {};
    std::vector<uint8_t> file(kBmpPixelOffset + bits_.size());
    EncodeBmpPrefix(file.data());
    std::memcpy(file.data() + kBmpPixelOffset, bits_.data(), bits_.size());
    return file;
}

void FrameImage::SaveToFile(const std::string& path) const { WriteFileAtomically(path, EncodeBmp()); }

std::unique_ptr<FrameImage> NewFrameImage() { return std::make_unique<FrameImage>(); }

}  // namespace tessaron
