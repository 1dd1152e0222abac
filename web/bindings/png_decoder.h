// The page's PNG reader, without libpng: what the desktop's ReadPng gives
// for 8-bit (and lower) non-interlaced files, with the same limits and
// refusals of hostile files.  Kept apart from ReadPng so that a native build
// can set the two side by side.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/import/picture_readers.h"

namespace tessaron::web {

// As import::ReadPng: fills `image` and returns an empty string, or returns
// why the file cannot be read.  16-bit and interlaced files, which need
// libpng's conversions, are refused with the way round.
std::string DecodePng(std::span<const uint8_t> file, const import::SizeLimits& limits, import::SourceImage& image);

}  // namespace tessaron::web
