// The page reads PNG frame files and sheets with its own decoder, as the
// module has no libpng.
#include "core/import/picture_readers.h"
#include "png_decoder.h"

namespace tessaron::import {

std::string ReadPng(std::span<const uint8_t> file, const SizeLimits& limits, SourceImage& image) {
    return web::DecodePng(file, limits, image);
}

}  // namespace tessaron::import
