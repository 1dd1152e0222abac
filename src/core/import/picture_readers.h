// Reading the images a modder brings back: 8-bit BMP files (as the exports
// write them, or any uncompressed 8-bit BMP) and PNG files (indexed, grey or
// RGB, with or without alpha, read with libpng).  The pixels come out as the
// file holds them, palette indices or RGBA; palette_mapping.h turns them into
// sprite palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/archive/frame.h"
#include "core/files/read_stream.h"

namespace tessaron::import {

// An image as its file holds it.
struct SourceImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Indexed: one byte a pixel, an index into Palette.  Otherwise four
    // bytes a pixel: red, green, blue, alpha.
    bool Indexed = false;
    std::vector<std::array<uint8_t, 4>> Palette;  // red, green, blue, alpha per index
    std::vector<uint8_t> Pixels;
};

// The largest image a reader takes; checked against the declared size
// before anything is reserved for the pixels.
struct SizeLimits {
    // A frame is limited by its pixel count alone, as the decoder limits it.
    uint32_t MaxSide = UINT32_MAX;
    uint64_t MaxPixels = kMaxFramePixels;
    // What the pixels may take as read: an RGBA image takes four bytes a
    // pixel, so it may have a quarter of the pixels of an indexed one.
    uint64_t MaxBytes = kMaxFramePixels * 4;
};

// Each reader fills `image` and returns an empty string, or returns why the
// file cannot be read (worded to follow the file's name and a colon).
//
// An empty BMP file is a frame without pixels (0 by 0): the exports write
// one for such a frame.
//
// Each reads the file from the stream as it decodes it, and holds only the
// picture: what the file holds beyond the pixels costs nothing.  (The bytes
// of a file in memory are read as a stream over them.)
std::string ReadBmp(SizedStream file, const SizeLimits& limits, SourceImage& image);
std::string ReadBmp(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image);
std::string ReadPng(SizedStream file, const SizeLimits& limits, SourceImage& image);
std::string ReadPng(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image);

// "W by H pixels, more than ..." when the size passes the limits for
// pixels of `bytesPerPixel` bytes; empty otherwise.
std::string CheckSize(uint64_t width, uint64_t height, const SizeLimits& limits, uint32_t bytesPerPixel = 1);

}  // namespace tessaron::import
