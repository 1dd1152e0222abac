// Seed inputs for the fuzzers, made with our archive writer: small archives
// in both codings, tiny and empty frames, empty entries and the odd but
// valid layouts an archive may have.
#include <random>

#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/encoders/png_writer.h"
#include "core/modpack/pack.h"
#include "core/files/sha256.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"
#include "deflate.h"
#include "support/archive_builder.h"
#include "targets.h"

namespace tessaron::fuzz {

namespace {

using writer::ArchiveBuilder;
using writer::Coding;
using writer::FrameRecord;

// A picture with background gaps, runs and noise, so that both codings
// produce every kind of span.
FrameImage MixedPicture(uint32_t width, uint32_t height, uint32_t seed) {
    // std::mt19937 is fully specified by the standard, so a given seed yields the same picture on
    // every run and platform.
    std::mt19937 rng(seed);
    FrameImage picture(width, height, BackgroundIndex);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Kinds 0 and 3 leave the background, so about half the pixels are gaps; kind 1 is
            // noise; kind 2 repeats the seed's low byte, which gives the runs.
            const uint32_t kind = rng() % 4;
            if (kind == 1) picture.At(x, y) = uint8_t(rng());
            if (kind == 2) picture.At(x, y) = uint8_t(seed);
        }
    // A long run across a whole row, past the 127-pixel limit of a run.
    if (height > 0) {
        // This overwrites any noise in the last row; only widths above 127, such as the 300x2
        // seeds, actually cross the run limit.
        for (uint32_t x = 0; x < width; ++x) picture.At(x, height - 1) = 0x21;
    }
    return picture;
}

// With the default seed of 1, the 1x1, 0x0, 0x5 and 7x0 seeds share one random stream.
std::vector<uint8_t> Frame(uint32_t width, uint32_t height, Coding coding, uint32_t seed = 1) {
    return writer::EncodeFrame(MixedPicture(width, height, seed), coding);
}

std::vector<uint8_t> Tail(size_t n) { return std::vector<uint8_t>(n, 0); }

// Lays out a PNG chunk: a big-endian data length, the type, the data, then a CRC-32 over the type
// and data but not the length, which is why typeAt is taken after put32. The type must be exactly
// four characters, since the CRC reads 4 bytes.
void PutChunk(std::vector<uint8_t>& out, const std::string& type, const std::vector<uint8_t>& data) {
    auto put32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
    put32(uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(Crc32({out.data() + typeAt, 4 + data.size()}));
}

// A PNG of a colour type our writer does not write: `rows` of `rowBytes`
// bytes behind filter bytes cycling through the five filters.
std::vector<uint8_t> LaidOutPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, size_t rowBytes,
                                const std::vector<uint8_t>& transparency) {
    // The raw bytes are stored unfiltered behind filter types 0 to 4 by row (None, Sub, Up,
    // Average, Paeth, then None again), so a reader must undo every filter. The byte values
    // x*7+y*3 wrap modulo 256.
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(uint8_t(y % 5));
        for (size_t x = 0; x < rowBytes; ++x) rows.push_back(uint8_t(x * 7 + y * 3));
    }
    std::vector<uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
    // The 13-byte IHDR body: big-endian width and height, bit depth, colour type, then
    // compression, filter and interlace methods, all 0, so the file is not interlaced.
    PutChunk(out, "IHDR", {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                           uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                           depth, colour, 0, 0, 0});
    if (!transparency.empty()) PutChunk(out, "tRNS", transparency);
    // All rows go into a single IDAT chunk.
    PutChunk(out, "IDAT", web::ZlibCompress(rows));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

// Eight seeds per coding plus header-only makes 17. The 0x0, 0x5 and 7x0 frames cover empty
// pictures with and without rows.
std::vector<Seed> FrameSeeds() {
    std::vector<Seed> seeds;
    for (Coding coding : {Coding::Plain, Coding::Runs}) {
        const std::string c = coding == Coding::Plain ? "plain" : "runs";
        seeds.push_back({c + "-1x1", Frame(1, 1, coding)});
        seeds.push_back({c + "-4x3", Frame(4, 3, coding, 2)});
        seeds.push_back({c + "-17x9", Frame(17, 9, coding, 3)});
        seeds.push_back({c + "-300x2", Frame(300, 2, coding, 4)});
        seeds.push_back({c + "-0x0", Frame(0, 0, coding)});
        seeds.push_back({c + "-0x5", Frame(0, 5, coding)});
        seeds.push_back({c + "-7x0", Frame(7, 0, coding)});
        seeds.push_back({c + "-background", writer::EncodeFrame(FrameImage(9, 4, BackgroundIndex), coding)});
    }
    // A header of zeros with nothing behind it, not produced by the writer.
    seeds.push_back({"header-only", std::vector<uint8_t>(kFrameHeaderSize, 0)});
    return seeds;
}

std::vector<Seed> ArchiveSeeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const ArchiveBuilder& builder) {
        seeds.push_back({name, builder.Bytes()});
    };
    const std::vector<uint8_t> oneByte = Tail(1);

    add("no-entries", ArchiveBuilder().AppendTail(oneByte));
    add("empty-entries", ArchiveBuilder().AddEmpty(3));
    for (Coding coding : {Coding::Plain, Coding::Runs}) {
        const std::string c = coding == Coding::Plain ? "plain" : "runs";
        add(c + "-one-frame", ArchiveBuilder().AddBlock({Frame(6, 5, coding)}));
        add(c + "-two-blocks", ArchiveBuilder()
                                   .AddEmpty()
                                   .AddBlock({Frame(3, 2, coding), Frame(8, 8, coding, 5)})
                                   .AddEmpty(2)
                                   .AddBlock({Frame(12, 4, coding, 6)}));
        add(c + "-tiny-and-empty-frames",
            ArchiveBuilder().AddBlock({Frame(1, 1, coding), Frame(0, 0, coding), Frame(0, 3, coding),
                                       std::vector<uint8_t>{}, Frame(2, 2, coding, 7)}));
    }
    add("block-without-frames", ArchiveBuilder().AddBlock({}).AddBlock({Frame(2, 1, Coding::Runs)}));
    add("bodies-in-reverse", ArchiveBuilder()
                                 .AddBlock({Frame(5, 2, Coding::Plain)})
                                 .AddEmpty()
                                 .AddBlock({Frame(4, 4, Coding::Runs)})
                                 .ReverseBodies());
    FrameRecord flagged(Frame(3, 3, Coding::Runs));
    flagged.OffsetFlags = 0x80000000;
    add("frame-offset-bit-31", ArchiveBuilder().AddBlock({flagged}));
    // Entries placed by hand rather than laid out by the builder: one starting at offset 0 and one
    // of size 0, each followed by zero bytes.
    add("entry-at-offset-0", ArchiveBuilder().AddRawEntry(0, 100).AppendTail(Tail(64)));
    add("entry-of-size-0", ArchiveBuilder().AddRawEntry(136, 0).AppendTail(Tail(6)));
    return seeds;
}

// The import's inputs, each behind the byte that chooses its reader: PNGs
// and BMPs of frames, sheet JSON as the exports write it, the archive
// seeds for the rebuild, and a mod pack's pack.json.
std::vector<Seed> ImportSeeds() {
    std::vector<Seed> seeds;
    // FuzzImport takes the kind byte modulo 5, so 0 is PNG, 1 BMP, 2 sheet, 3 rebuild (its default
    // branch) and 4 pack.
    auto add = [&](const std::string& name, uint8_t kind, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> input{kind};
        input.insert(input.end(), bytes.begin(), bytes.end());
        seeds.push_back({name, std::move(input)});
    };
    const FrameImage picture = MixedPicture(7, 5, 9);
    add("png-indexed", 0, EncodePng(picture));
    add("png-transparent", 0, EncodePng(picture, {true}));
    // Grey at depth 4: 9 pixels of 4 bits are 36 bits, rounded up to 5 bytes per row. The tRNS
    // chunk names grey level 3 as one 16-bit big-endian sample.
    add("png-grey-4-transparent", 0, LaidOutPng(9, 5, 4, 0, 5, {0, 3}));
    // RGBA at depth 8: 6 pixels of 4 bytes give 24 bytes per row, with no tRNS.
    add("png-rgba", 0, LaidOutPng(6, 5, 8, 6, 24, {}));
    // RGB at depth 8: 6 pixels of 3 bytes give 18 bytes per row; tRNS holds one 16-bit sample per
    // channel, 7, 14 and 21.
    add("png-rgb-transparent", 0, LaidOutPng(6, 5, 8, 2, 18, {0, 7, 0, 14, 0, 21}));
    add("bmp", 1, picture.EncodeBmp());
    add("bmp-empty", 1, {});
    // The 16x12 size matches the fixed sheet that FuzzSheet reads against. Frame 1 sits at x 6,
    // past frame 0's width of 5 and the gap of 1, with an empty rect but a height of 3.
    const std::string json =
        R"({"entry": 1, "image": "001.png", "width": 16, "height": 12, "gap": 1, "transparent": false, "frames": [)"
        R"({"frame": 0, "rect": {"x": 0, "y": 0, "w": 5, "h": 4}, "width": 5, "height": 4, "compression": 1,)"
        R"( "coding": "runs", "headerWords": {"word0": 1, "word1": 2, "word5": 3, "word6": 4}},)"
        R"({"frame": 1, "rect": {"x": 6, "y": 0, "w": 0, "h": 0}, "width": 0, "height": 3}]})";
    add("sheet", 2, std::vector<uint8_t>(json.begin(), json.end()));
    // Every archive seed is reused under kind 3, with its name prefixed.
    for (const Seed& archive : ArchiveSeeds()) add("rebuild-" + archive.Name, 3, archive.Bytes);
    // A pack of the pack target's archive: frame 001-001 changed, 001-002
    // added, 002-000 removed.
    const std::vector<uint8_t> base = PackFuzzArchive();
    // Size and hash come from the same bytes FuzzPack opens, so the pack fits that archive. There
    // entry 0 is empty, entry 1 holds the 20- and 30-byte records and entry 2 the 10-byte one; the
    // hashes given are those of the records being changed or removed.
    modpack::Pack pack;
    pack.BaseSize = base.size();
    pack.BaseSha256 = Sha256Hex(base);
    pack.Frames = {{1, 1, modpack::ChangeKind::Changed, 0, Sha256Hex(std::vector<uint8_t>(30, 2))},
                   {1, 2, modpack::ChangeKind::Added, 0, ""},
                   {2, 0, modpack::ChangeKind::Removed, 0, Sha256Hex(std::vector<uint8_t>(10, 3))}};
    const std::string packJson = modpack::PackJsonText(pack);
    add("pack", 4, std::vector<uint8_t>(packJson.begin(), packJson.end()));
    return seeds;
}

}  // namespace tessaron::fuzz
