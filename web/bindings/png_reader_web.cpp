// The page reads PNG frame files and sheets with its own decoder, as the
// module has no libpng.
#include "core/import/picture_readers.h"
#include "png_decoder.h"

#include <vector>

namespace tessaron::import {

// The page's decoder takes the file's bytes whole; the import has checked
// the file's size against kMaxInputFile before.
std::string ReadPng(SizedStream file, const SizeLimits& limits, SourceImage& image) {
    std::vector<uint8_t> bytes(size_t(file.Size));
    file.Stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.Stream.gcount()));
    return web::DecodePng(bytes, limits, image);
}

}  // namespace tessaron::import
