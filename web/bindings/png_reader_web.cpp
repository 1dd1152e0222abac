// The page has no PNG decoder of its own yet: a PNG frame file or sheet is
// refused by name, and the import writes nothing.
#include "core/import/picture_readers.h"

namespace tessaron::import {

std::string ReadPng(std::span<const uint8_t>, const SizeLimits&, SourceImage& image) {
    image = SourceImage{};
    return "PNG files cannot be read in this page yet; import BMP or raw (.res) frames here, or PNG files with "
           "tessaron-import or the desktop viewer";
}

}  // namespace tessaron::import
