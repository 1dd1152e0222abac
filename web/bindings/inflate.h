// The page's own zlib stream reader for PNG data (the page has no zlib):
// stored, fixed and dynamic Huffman blocks, with the stream's header and
// Adler-32 checked.  It writes into a buffer the caller sized from what the
// image declares, so a stream that would make more is refused, never
// followed into more memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessaron::web {

// Inflates the zlib stream `stream` into `out`.  Returns an empty string,
// with `written` set to the bytes made, or why the stream cannot be read
// ("its compressed data ...", to follow "the file is damaged: ").  Bytes
// after the stream's Adler-32 are ignored.
std::string ZlibInflate(std::span<const uint8_t> stream, std::span<uint8_t> out, size_t& written);

}  // namespace tessaron::web
