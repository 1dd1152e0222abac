/*
 * Builds the benchmark archives in memory from pseudo-random sprites, and counts an archive's
 * exported frames back from its bytes. Each generator seeds its own std::mt19937 with a fixed
 * value, so an archive depends only on its arguments. Sprite, SpriteSize and RandomFrame draw from
 * one shared generator in a fixed order, so adding, removing or reordering a draw changes the
 * bytes of every later frame. MakeScaleArchive lays out the header, block table, block bodies and
 * records by hand; the other archives go through writer::ArchiveBuilder.
 */
#include "bench_archive.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"
#include "core/wording/naming.h"
#include "support/archive_builder.h"
#include "support/large_frames.h"

namespace tessaron::bench {
namespace {

using writer::Coding;

enum class Texture { Runs, Literal, Shading };

uint8_t NotBackground(uint32_t v) {
    const auto index = uint8_t(v);
    // Keeps painted pixels apart from the background fill, so the blob's outline is exactly the
    // ellipse. Only the low byte of v counts.
    return index == BackgroundIndex ? uint8_t(BackgroundIndex + 1) : index;
}

// A blob on background: each row has a left and right edge that follow an
// ellipse, and the inside is painted with the texture.
FrameImage Sprite(std::mt19937& rng, uint32_t w, uint32_t h, Texture texture) {
    FrameImage p(w, h, BackgroundIndex);
    // base lies in 16..215, so base plus the shading offsets (at most 7 + 3) stays below 256.
    const uint8_t base = uint8_t(rng() % 200 + 16);
    const double cx = w / 2.0, cy = h / 2.0;
    for (uint32_t y = 0; y < h; ++y) {
        const double dy = (y + 0.5 - cy) / cy;
        // Sampled at the row's centre. With w = h = 10 and y = 0: dy = -0.9, half = 5·sqrt(0.19) ≈
        // 2.18, left = 2 and right = 7, so pixels 2 to 6 are painted. Rows outside the ellipse get
        // half = 0 and stay background.
        const double half = dy * dy < 1 ? cx * std::sqrt(1 - dy * dy) : 0;
        const auto left = uint32_t(std::max(0.0, cx - half));
        const auto right = uint32_t(std::min(double(w), cx + half));
        uint32_t x = left;
        while (x < right) {
            switch (texture) {
            case Texture::Runs: {  // bands of one colour, 4 to 40 pixels long
                // Clamped to right - x so that a band never runs past the row's right edge.
                const uint32_t n = std::min(right - x, uint32_t(rng() % 37 + 4));
                const uint8_t v = NotBackground(base + rng() % 8);
                for (uint32_t i = 0; i < n; ++i) p.At(x + i, y) = v;
                x += n;
                break;
            }
            case Texture::Literal:  // noise
                p.At(x++, y) = NotBackground(rng());
                break;
            case Texture::Shading: {  // a colour ramp changing every 1 to 3 pixels
                const uint32_t n = std::min(right - x, uint32_t(rng() % 3 + 1));
                // x * 8 / w adds 0 to 7 across the row, and y % 4 repeats every four rows.
                const uint8_t v = NotBackground(base + (x * 8 / w) + (y % 4));
                for (uint32_t i = 0; i < n; ++i) p.At(x + i, y) = v;
                x += n;
                break;
            }
            }
        }
    }
    return p;
}

// Most game sprites are small; a few are large.
std::pair<uint32_t, uint32_t> SpriteSize(std::mt19937& rng) {
    const uint32_t pick = rng() % 100;
    auto side = [&](uint32_t lo, uint32_t hi) { return lo + rng() % (hi - lo + 1); };
    // The braced list evaluates the two side() calls left to right, which keeps the draw order
    // fixed. The weights are 2% tiny, 78% small, 18% medium and 2% large.
    if (pick < 2) return {side(1, 2), side(1, 2)};  // tiny: an export leaves these out
    if (pick < 80) return {side(8, 64), side(8, 64)};
    if (pick < 98) return {side(64, 128), side(64, 128)};
    return {side(200, 400), side(200, 320)};
}

std::vector<uint8_t> RandomFrame(std::mt19937& rng) {
    const auto [w, h] = SpriteSize(rng);
    const uint32_t t = rng() % 10;
    // 40% runs, 30% shading and 30% literal; 85% of frames are run-coded.
    const Texture texture = t < 4 ? Texture::Runs : t < 7 ? Texture::Shading : Texture::Literal;
    const Coding coding = rng() % 100 < 85 ? Coding::Runs : Coding::Plain;
    return writer::EncodeFrame(Sprite(rng, w, h, texture), coding);
}

// Small frames for the index-heavy archives.
std::vector<uint8_t> SmallFrame(std::mt19937& rng) {
    const uint32_t w = rng() % 24 + 8, h = rng() % 24 + 8;
    return writer::EncodeFrame(Sprite(rng, w, h, Texture::Runs), Coding::Runs);
}

}  // namespace

std::vector<uint8_t> MakeExportArchive(uint32_t frames, uint32_t seed) {
    std::mt19937 rng(seed);
    writer::ArchiveBuilder builder;
    uint32_t made = 0;
    while (made < frames) {
        // About one block in ten is preceded by an empty table entry.
        if (rng() % 10 == 0) builder.AddEmpty();
        // Clamped to what is left, so the total is exactly `frames`. For example, with frames =
        // 100, made = 70 and a draw of 50, the block gets 30 frames. frames = 0 gives an archive
        // with no blocks.
        const uint32_t count = std::min(frames - made, uint32_t(rng() % 60 + 1));
        std::vector<writer::FrameRecord> block;
        block.reserve(count);
        for (uint32_t i = 0; i < count; ++i) block.emplace_back(RandomFrame(rng));
        builder.AddBlock(std::move(block));
        made += count;
    }
    return builder.Bytes();
}

std::vector<uint8_t> MakeManyBlocksArchive(uint32_t blocks) {
    std::mt19937 rng(7);
    writer::ArchiveBuilder builder;
    for (uint32_t b = 0; b < blocks; ++b) {
        std::vector<writer::FrameRecord> block;
        for (uint32_t i = 0, n = rng() % 2 + 1; i < n; ++i) block.emplace_back(SmallFrame(rng));
        builder.AddBlock(std::move(block));
    }
    return builder.Bytes();
}

std::vector<uint8_t> MakeLargeFramesArchive(uint32_t frames) {
    return writer::SharedLargeFramesBlock(frames).Bytes();
}

std::vector<uint8_t> MakeScaleArchive(uint32_t blocks) {
    std::mt19937 rng(13);
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 16; ++i) records.push_back(SmallFrame(rng));
    // Each body is a block header plus one frame-table row. The bodies follow the header and block
    // table, and the 16 records follow the last body.
    constexpr uint32_t kBodySize = kBlockHeaderSize + kTableEntrySize;
    const uint64_t bodies = kFlxHeaderSize + uint64_t(blocks) * kTableEntrySize;
    const uint64_t pool = bodies + uint64_t(blocks) * kBodySize;
    std::vector<uint8_t> bytes(pool);
    std::fill(bytes.begin() + 12, bytes.begin() + 82, kFlxSignatureByte);
    WriteLE32(bytes.data() + kFlxCountOffset, blocks);
    std::vector<uint64_t> recordAt;
    for (const auto& record : records) {
        recordAt.push_back(bytes.size());
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    // Checked before the loop, because the loop stores offsets as 32-bit values.
    if (bytes.size() > kMaxArchiveSize) throw std::runtime_error("scale archive too large");
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint64_t body = bodies + uint64_t(b) * kBodySize;
        WriteLE32(bytes.data() + kFlxHeaderSize + uint64_t(b) * kTableEntrySize, uint32_t(body));
        WriteLE32(bytes.data() + kFlxHeaderSize + uint64_t(b) * kTableEntrySize + 4, kBodySize);
        WriteLE16(bytes.data() + body + 4, 1);
        // Block b uses record b % 16, so block 17 uses record 1. The stored offset is relative to
        // the block body, not to the file.
        const uint32_t r = b % records.size();
        WriteLE32(bytes.data() + body + kBlockHeaderSize, uint32_t(recordAt[r] - body));
        WriteLE32(bytes.data() + body + kBlockHeaderSize + 4, uint32_t(records[r].size()));
    }
    return bytes;
}

std::vector<uint8_t> MakeBigBlockArchive(uint32_t frames) {
    std::mt19937 rng(11);
    // A handful of distinct records repeated: the frame list only reads the
    // frame table, so the records' variety does not matter here.
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 16; ++i) records.push_back(SmallFrame(rng));
    std::vector<writer::FrameRecord> block;
    block.reserve(frames);
    for (uint32_t i = 0; i < frames; ++i) block.emplace_back(records[i % records.size()]);
    writer::ArchiveBuilder builder;
    builder.AddBlock(std::move(block));
    return builder.Bytes();
}

uint32_t VisibleFrames(const std::vector<uint8_t>& archive) {
    const uint32_t entries = ReadLE32(archive.data() + kFlxCountOffset);
    uint32_t visible = 0;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = archive.data() + kFlxHeaderSize + kTableEntrySize * e;
        const uint32_t offset = ReadLE32(entry);
        // A table entry whose offset and size are both zero holds no block, so it is skipped.
        if (offset == 0 && ReadLE32(entry + 4) == 0) continue;
        const uint32_t count = ReadLE16(archive.data() + offset + 4);
        for (uint32_t f = 0; f < count; ++f) {
            // Visibility is judged from the size field of each frame row alone; nothing is
            // decoded.
            const uint32_t size = ReadLE32(archive.data() + offset + kBlockHeaderSize + kTableEntrySize * f + 4);
            if (IsVisibleFrame(size, false)) ++visible;
        }
    }
    return visible;
}

void WriteArchive(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Turns a false result from writer::WriteFileBytes into an exception, so callers need no check
    // of their own.
    if (!writer::WriteFileBytes(path, bytes)) throw std::runtime_error("cannot write " + path);
}

}  // namespace tessaron::bench
