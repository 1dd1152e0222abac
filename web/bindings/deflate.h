// The page's own zlib stream writer for PNG data: greedy LZ77 matching over
// a 32 KiB window with the fixed Huffman codes, all in WebAssembly.  It
// compresses less tightly than zlib's default, but it costs no call out of
// the module and reserves nothing beyond its output and one hash table, so
// thousands of small frames pack as fast as a few large ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaron::web {

// `data` as a complete zlib stream (header, deflate blocks, Adler-32).
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);

// The check a zlib stream ends with.
uint32_t Adler32(std::span<const uint8_t> data);

}  // namespace tessaron::web
