// What the import tests share: running both programs in-process, writing
// PNG and BMP files of every kind the import reads, generated archives with
// the odd layouts real ones have, and reading an archive's records back.
#pragma once

#include <png.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/archive/frame_encoder.h"
#include "programs/tessaron-export/cli_test_util.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"

namespace tessaron::testing {

using Bytes = std::vector<uint8_t>;

// tessaron-import run in-process.
CliResult RunImporter(const std::vector<std::string>& args);

// A PNG of any colour type and depth; `samples` holds the rows as libpng
// takes them (packed, 16-bit samples big-endian).
struct TestPng {
    uint32_t Width = 0, Height = 0;
    int ColourType = PNG_COLOR_TYPE_PALETTE;
    int BitDepth = 8;
    Bytes Samples;
    std::vector<png_color> Palette;  // palette images
    Bytes Alpha;                     // their tRNS entries
};
Bytes EncodeTestPng(const TestPng& png);
// The picture's colours in the sprite palette as 8-bit RGBA (alpha 255).
TestPng RgbaPng(const FrameImage& picture);
// The picture as an indexed PNG in the sprite palette.
TestPng IndexedPng(const FrameImage& picture);

// An uncompressed 8-bit BMP of the picture, with the first `colours`
// colours of the sprite palette, rows bottom-up or top-down.
Bytes EncodeTestBmp(const FrameImage& picture, uint32_t colours = 256, bool topDown = false);

// Every frame record of an archive file by (entry, frame); nothing when
// the archive cannot be indexed or a record cannot be read.
using Records = std::map<std::pair<uint32_t, uint32_t>, Bytes>;
std::optional<Records> ReadRecords(const std::string& archive);
// A record decoded; fails the test when it cannot be.
FrameImage Decoded(const Bytes& record);
uint32_t CompressionOf(const Bytes& record);

// A random archive shaped to try the rebuild: empty entries, blocks of
// frames of random sizes in both codings with header words, records with
// padding after their rows, frames sharing one record, offsets with bit 31
// set, tiny records, uninterpreted header and block header bytes filled,
// bodies in reverse order and bytes after the last body.
writer::ArchiveBuilder RandomArchive(std::mt19937& rng);

}  // namespace tessaron::testing
