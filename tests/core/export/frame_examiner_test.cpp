// A listing tells what each frame holds without decoding it.  What it says
// must be exactly what reading the record alone and decoding it says, for
// good records and damaged ones, wherever the records lie in the file.
#include <gtest/gtest.h>

#include <random>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/export/frame_examiner.h"
#include "core/export/plan.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"
#include "support/archive_builder.h"
#include "support/bytes.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

using exports::FrameContents;
using exports::FrameJob;
using writer::Coding;
using writer::EncodeFrame;

// What the export finds: the record read alone and decoded.
FrameContents ReadAndDecode(const TArchive& archive, const FrameJob& job) {
    FrameContents found;
    Spr sprite;
    const auto image = NewFrameImage();
    if (!sprite.LoadAt(archive.File(), job.Where.Position, job.Where.Size) || !sprite.DecodeInto(*image)) {
        found.Why = exports::WithFrame(sprite.LastError(), job);
        return found;
    }
    found.Width = image->Width();
    found.Height = image->Height();
    found.Compression = sprite.Compression();
    return found;
}

void ExpectSameForEveryFrame(const std::string& path, size_t expectedFrames, size_t expectedFaults) {
    TArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path)) << DescribeFault(archive.LastError());
    exports::FrameExaminer examiner(archive);
    size_t frames = 0, faults = 0;
    for (uint32_t b = 0; b < archive.BlockCount(); ++b)
        for (uint32_t f = 0; f < archive.FrameCount(b); ++f) {
            SCOPED_TRACE("block " + std::to_string(b) + " frame " + std::to_string(f));
            const FrameJob job{b, f, archive.BlockEntry(b), archive.Locate(b, f)};
            const FrameContents decoded = ReadAndDecode(archive, job);
            const FrameContents examined = examiner.Examine(job);
            EXPECT_EQ(DescribeFault(examined.Why), DescribeFault(decoded.Why));
            EXPECT_EQ(examined.Why.Kind, decoded.Why.Kind);
            EXPECT_EQ(examined.Width, decoded.Width);
            EXPECT_EQ(examined.Height, decoded.Height);
            EXPECT_EQ(examined.Compression, decoded.Compression);
            ++frames;
            faults += bool(decoded.Why);
        }
    EXPECT_EQ(frames, expectedFrames);
    EXPECT_EQ(faults, expectedFaults);
}

Bytes Picture(std::mt19937& rng, uint32_t width, uint32_t height, Coding coding) {
    FrameImage picture(width, height, BackgroundIndex);
    FillRandomly(rng, picture);
    return EncodeFrame(picture, coding);
}

// Records of every kind that matters to the answer, good and damaged, in
// blocks laid out forwards and backwards, so that they are met out of file
// order and across the edges of the reading windows.
TEST(FrameExaminer, SaysWhatDecodingSays) {
    std::mt19937 rng(21);
    const Bytes full = writer::AssembleRecord(0, 4, 50, std::vector<Bytes>(50));
    writer::FrameRecord pastEnd(Picture(rng, 8, 8, Coding::Runs));
    pastEnd.StoredSize = 1u << 30;
    writer::FrameRecord offsetPastEnd(Picture(rng, 8, 8, Coding::Plain));
    offsetPastEnd.StoredOffset = 0x7FFFFFF0u;
    const std::vector<writer::FrameRecord> damaged = {
        Bytes{},                                             // no bytes at all
        Bytes(full.begin(), full.begin() + 12),              // shorter than its header
        Bytes(full.begin(), full.begin() + 60),              // shorter than its line table
        writer::AssembleRecord(0, 0xFFFFFFF0u, 1, {{255}}),  // too many pixels
        writer::AssembleRecord(1, 0, 3, std::vector<Bytes>(3)),  // no pixels: decodes
        writer::AssembleRecord(0, 7, 0, {}),                 // no rows: decodes
        pastEnd,
        offsetPastEnd,
    };
    writer::ArchiveBuilder builder;
    for (int round = 0; round < 40; ++round) {
        std::vector<writer::FrameRecord> block;
        for (int i = 0; i < 6; ++i)
            block.emplace_back(Picture(rng, rng() % 40 + 1, rng() % 40 + 1, i % 2 ? Coding::Runs : Coding::Plain));
        block.push_back(damaged[size_t(round) % damaged.size()]);
        builder.AddBlock(std::move(block));
    }
    // Records larger than a reading window.
    builder.AddBlock({Picture(rng, 400, 300, Coding::Plain), Picture(rng, 300, 400, Coding::Runs)});
    builder.AddEmpty(3);
    const size_t frames = 40 * 7 + 2;
    const size_t faults = 40 / damaged.size() * 6;  // all but the two that decode
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "bodies last entry first" : "bodies in entry order");
        TempDir dir;
        builder.ReverseBodies(reverse);
        ExpectSameForEveryFrame(WriteArchive(dir, builder), frames, faults);
    }
}

// A file that ends within a record: the record is cut short, the records
// before it are whole.
TEST(FrameExaminer, ARecordCutByTheEndOfTheFile) {
    std::mt19937 rng(5);
    writer::ArchiveBuilder builder;
    builder.AddBlock({Picture(rng, 20, 20, Coding::Runs), Picture(rng, 30, 30, Coding::Plain)});
    Bytes bytes = builder.Bytes();
    bytes.resize(bytes.size() - 10);
    TempDir dir;
    ExpectSameForEveryFrame(WriteFile(dir, "cut.flx", bytes), 2, 1);
}

}  // namespace
}  // namespace tessaron::testing
