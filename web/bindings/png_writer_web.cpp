// The PNG writer of the web edition, in place of the libpng one, which has
// no WebAssembly build here: the same files in content (bit depth 8, the
// 256 sprite colours as palette, index 0x44 transparent on request, the
// rows unfiltered), compressed by the page's zlib library (fflate's
// zlibSync, handed to the module as Module.zlibSync).  Only the chunk
// framing and its CRC are written here; the compressed bytes may differ
// from libpng's.
#include <emscripten.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/encoders/png_writer.h"
#include "core/files/safe_write.h"
#include "core/picture/palette.h"

// Compresses `size` bytes at `data` into a zlib stream in memory taken with
// malloc; its length goes to `*outSize`.  Null when the page gave no zlib.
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
namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    PutBE32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBE32(out, Crc32(out.data() + typeAt, 4 + size));
}

}  // namespace

std::vector<uint8_t> EncodePng(const FrameImage& picture, const PngOptions& options) {
    if (picture.Width() == 0 || picture.Height() == 0)
        throw std::runtime_error("PNG encoding failed: a PNG image cannot be empty");

    // The rows, each behind filter byte 0 (none).
    std::vector<uint8_t> rows;
    rows.reserve((size_t(picture.Width()) + 1) * picture.Height());
    for (uint32_t y = 0; y < picture.Height(); ++y) {
        rows.push_back(0);
        const uint8_t* row = picture.ScanLine(y);
        rows.insert(rows.end(), row, row + picture.Width());
    }
    size_t packedSize = 0;
    uint8_t* packed = web_zlib_compress(rows.data(), rows.size(), &packedSize);
    if (!packed) throw std::runtime_error("PNG encoding failed: no compression library in this page");

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBE32(header, picture.Width());
    PutBE32(header, picture.Height());
    header.insert(header.end(), {8, 3, 0, 0, 0});  // depth 8, palette, deflate, no filter set, no interlace
    AppendChunk(file, "IHDR", header.data(), header.size());
    uint8_t colours[256 * 3];
    for (int k = 0; k < 256; ++k) {
        const TPaletteEntry& e = SpritePalette.Entries[k];
        colours[3 * k] = e.Red;
        colours[3 * k + 1] = e.Green;
        colours[3 * k + 2] = e.Blue;
    }
    AppendChunk(file, "PLTE", colours, sizeof colours);
    if (options.TransparentBackground) {
        // Alpha for indices 0..0x44; indices past the table are opaque.
        uint8_t alpha[BackgroundIndex + 1];
        for (auto& a : alpha) a = 255;
        alpha[BackgroundIndex] = 0;
        AppendChunk(file, "tRNS", alpha, sizeof alpha);
    }
    AppendChunk(file, "IDAT", packed, packedSize);
    std::free(packed);
    AppendChunk(file, "IEND", nullptr, 0);
    return file;
}

void SavePng(const std::string& path, const FrameImage& picture, const PngOptions& options) {
    const std::vector<uint8_t> file = EncodePng(picture, options);
    WriteFileAtomically(path, std::span<const uint8_t>(file));
}

}  // namespace tessaron
