// The page's PNG compression: the core writes the PNG chunks, and the zlib
// stream inside comes from the page's own deflate (fflate's zlibSync,
// handed to the module as Module.zlibSync), which has no window setting.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "core/encoders/png_deflate.h"

// Compresses `size` bytes at `data` into a zlib stream in memory taken with
// malloc; its length goes to `*outSize`.  Null when the page gave no zlib or
// the memory could not be had.
EM_JS(uint8_t*, web_zlib_compress, (const uint8_t* data, size_t size, size_t* outSize), {
    if (!Module['zlibSync']) return 0;
    const packed = Module['zlibSync'](HEAPU8.subarray(data, data + size), {level: 6});
    const out = _malloc(packed.length);
    if (!out) return 0;
    HEAPU8.set(packed, out);
    HEAPU32[outSize >> 2] = packed.length;
    return out;
});

namespace tessaron {

std::vector<uint8_t> DeflateForPng(std::span<const uint8_t> data, int) {
    size_t packedSize = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> packed(web_zlib_compress(data.data(), data.size(), &packedSize),
                                                         &std::free);
    if (!packed) throw std::runtime_error("PNG encoding failed: the page could not compress the picture");
    return std::vector<uint8_t>(packed.get(), packed.get() + packedSize);
}

}  // namespace tessaron
