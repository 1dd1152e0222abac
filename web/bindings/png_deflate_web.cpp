// The page's PNG compression: the core writes the PNG chunks, and the zlib
// stream inside comes from the page's own deflate, compiled into the module
// with the rest, so a frame is compressed without leaving WebAssembly.
#include "core/encoders/png_deflate.h"
#include "deflate.h"

namespace tessaron {

// The window is always 32 KiB: the stream's header says so, and every
// reader takes it.
std::vector<uint8_t> DeflateForPng(std::span<const uint8_t> data, int) { return web::ZlibCompress(data); }

}  // namespace tessaron
