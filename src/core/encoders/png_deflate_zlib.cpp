// The desktop's PNG compression: zlib, with the settings libpng used for
// palette images (default level and strategy, memory level 8), so that the
// files stay byte for byte those of earlier versions.
#include <zlib.h>

#include <limits>
#include <stdexcept>

#include "core/encoders/png_deflate.h"

namespace tessaron {

std::vector<uint8_t> DeflateForPng(std::span<const uint8_t> data, int windowBits) {
    // One call of deflate takes a uInt's worth; pictures are far smaller
    // (the largest sheet is 2^28 pixels).
    if (data.size() > std::numeric_limits<uInt>::max() / 2)
        throw std::runtime_error("PNG encoding failed: the picture is too large");
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("PNG encoding failed: out of memory");
    std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("PNG encoding failed: zlib stopped");
    return packed;
}

}  // namespace tessaron
