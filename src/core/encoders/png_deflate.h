// The compression step of the PNG writer, the one part of a PNG that each
// platform supplies: zlib on the desktop (png_deflate_zlib.cpp), the page's
// own deflate in the browser (the web bindings).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaron {

// A zlib stream (RFC 1950) of `data` at the default level (6), with a
// window of 2^windowBits bytes (9..15) where the compressor lets one choose
// it.  Throws std::runtime_error when the data cannot be compressed.
std::vector<uint8_t> DeflateForPng(std::span<const uint8_t> data, int windowBits);

}  // namespace tessaron
