// Indexed 8-bit PNG files in the sprite palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/picture/image.h"
#include "core/picture/palette.h"

namespace tessaron {

struct PngOptions {
    // Marks the background index (0x44) fully transparent through the
    // palette's transparency chunk; nothing else changes.
    bool TransparentBackground = false;
    // The colours of the PNG's palette.
    const TLogPalette* Palette = &SpritePalette;
};

// The PNG file of `picture`'s rows (bit depth 8, colour type palette, the
// 256 colours of options.Palette), written here chunk by chunk; only the
// compression comes from the platform (png_deflate.h).  Throws
// std::runtime_error for a picture with no pixels (PNG has no empty images)
// or when the compression fails.
std::vector<uint8_t> EncodePng(const FrameImage& picture, const PngOptions& options = {});

// The CRC-32 a PNG chunk ends with, of its type and data.
uint32_t Crc32(std::span<const uint8_t> data);

// Writes EncodePng() to `path` through a temporary file and a rename.
// Throws EFCreateError / EWriteError like the BMP writer.
void SavePng(const std::string& path, const FrameImage& picture, const PngOptions& options = {});

}  // namespace tessaron
