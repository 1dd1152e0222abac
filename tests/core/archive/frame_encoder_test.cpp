// The encoder is checked through the core's decoder (pixels come back
// unchanged) and through a strict walk of the spans that the lenient
// decoder would not insist on: every row ends exactly where the next one
// begins, and the line table has its canonical form.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"
#include "support/fixtures.h"

namespace tessaron::writer {
namespace {

using Bytes = std::vector<uint8_t>;

// Walks row `row` of the record strictly: returns the number of span bytes
// it uses, or a description of what is wrong with it.
struct RowWalk {
    // Stays 0 when the walk runs out of span data.
    size_t used = 0;
    std::string error;
};

// Each span is a skip byte and then a count byte. With `runs`, an odd count is a run of count >> 1
// copies of one value byte, and an even one gives count >> 1 literals. A skip must land exactly on
// the width to end the row. Example at width 4 with runs: the bytes 0, 7, 9, 1 are a run of three
// 9s and then a skip of 1 to x = 4, using 4 bytes.
RowWalk WalkRow(const Bytes& data, size_t start, uint32_t width, bool runs) {
    RowWalk walk;
    size_t p = start;
    uint32_t x = 0;
    auto need = [&](size_t n) {
        if (p + n > data.size()) walk.error = "row reads past the span data";
        return walk.error.empty();
    };
    while (x < width) {
        if (!need(1)) return walk;
        x += data[p++];
        // A skip that overshoots the width would still decode, but it is not the canonical form.
        if (x >= width) {
            if (x > width) walk.error = "skip passes the width";
            break;
        }
        if (!need(1)) return walk;
        const uint32_t c = data[p++];
        uint32_t n = runs ? c >> 1 : c;
        if (runs && (c & 1)) {
            if (!need(1)) return walk;
            ++p;
        } else {
            if (!need(n)) return walk;
            p += n;
        }
        x += n;
        if (x > width) walk.error = "span runs past the row";
    }
    walk.used = p - start;
    return walk;
}

// Rows are walked end to end from the start of the span data, so no bytes may lie between rows or
// after the last one.
void ExpectCanonicalRecord(const Bytes& record, uint32_t width, uint32_t height, Coding coding) {
    // The header and one 4-byte line-table entry per row must be present before anything is read
    // at fixed offsets.
    ASSERT_GE(record.size(), kFrameHeaderSize + 4 * size_t(height));
    EXPECT_EQ(ReadLE32(&record[8]), uint32_t(coding));
    EXPECT_EQ(ReadLE32(&record[12]), width);
    EXPECT_EQ(ReadLE32(&record[16]), height);
    const size_t dataStart = kFrameHeaderSize + 4 * size_t(height);
    const Bytes data(record.begin() + long(dataStart), record.end());
    size_t rowStart = 0;
    for (uint32_t i = 0; i < height; ++i) {
        const size_t entryAt = kFrameHeaderSize + 4 * size_t(i);
        // Each entry holds the distance from the entry itself to its row. For example, entry 1
        // sits at 32, the span data starts at 40 and the row is at 1, so the entry holds 40 + 1 -
        // 32 = 9.
        ASSERT_EQ(ReadLE32(&record[entryAt]), dataStart + rowStart - entryAt) << "row " << i;
        const RowWalk walk = WalkRow(data, rowStart, width, coding != Coding::Plain);
        ASSERT_EQ(walk.error, "") << "row " << i;
        rowStart += walk.used;
    }
    EXPECT_EQ(rowStart, data.size()) << "bytes left after the last row";
}

// The layout is checked before the pixels, so a record that decodes correctly but is not canonical
// still fails.
void ExpectRoundTrip(const FrameImage& picture, Coding coding) {
    const Bytes record = EncodeFrame(picture, coding);
    ExpectCanonicalRecord(record, picture.Width(), picture.Height(), coding);
    FrameImage decoded;
    ASSERT_TRUE(testing::DecodeRecord(record, decoded));
    EXPECT_EQ(decoded.Width(), picture.Width());
    EXPECT_EQ(decoded.Height(), picture.Height());
    EXPECT_TRUE(decoded == picture);
}

TEST(FrameEncoder, RandomPicturesComeBackUnchangedInBothCodings) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 400; ++i) {
        // Every fourth picture is wide, so gaps and stretches pass 255.
        const FrameImage picture = testing::RandomPicture(rng, i % 4 == 0 ? 700 : 90, 40);
        for (Coding coding : {Coding::Plain, Coding::Runs}) {
            SCOPED_TRACE("picture " + std::to_string(i) + ", " + std::to_string(picture.Width()) + "x" +
                         std::to_string(picture.Height()) + ", coding " +
                         std::to_string(uint32_t(coding)));
            ExpectRoundTrip(picture, coding);
            // Stops at the first failure instead of repeating it for hundreds of pictures.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
        }
    }
}

TEST(FrameEncoder, EdgePicturesComeBackUnchanged) {
    struct Case {
        const char* name;
        uint32_t width, height;
        uint8_t fill;
    };
    // Widths 255, 256, 127 and 254 sit on the limits of a skip or count byte and of a 7-bit run
    // length.
    const Case cases[] = {
        {"no pixels", 0, 0, 0},
        {"no columns", 0, 5, 0},
        {"no rows", 7, 0, 0},
        {"one pixel", 1, 1, 0x10},
        {"one background pixel", 1, 1, BackgroundIndex},
        {"all background, wider than a skip", 1000, 3, BackgroundIndex},
        {"one colour, wider than any count", 1000, 3, 0x22},
        {"exactly 255 wide", 255, 2, 0x01},
        {"exactly 256 wide background", 256, 2, BackgroundIndex},
        {"exactly 127 wide", 127, 2, 0x05},
        {"exactly 254 wide", 254, 2, 0x05},
    };
    for (const Case& c : cases) {
        for (Coding coding : {Coding::Plain, Coding::Runs}) {
            SCOPED_TRACE(std::string(c.name) + ", coding " + std::to_string(uint32_t(coding)));
            ExpectRoundTrip(FrameImage(c.width, c.height, c.fill), coding);
        }
    }
}

TEST(FrameEncoder, AnyNonzeroCompressionWordMeansRuns) {
    std::mt19937 rng(7);
    FrameImage picture(300, 4, BackgroundIndex);
    testing::FillRandomly(rng, picture);
    // Any nonzero word is coded as runs yet kept as given in the header, so the rest of the record
    // must equal the Runs encoding byte for byte.
    const Bytes record = EncodeFrame(picture, static_cast<Coding>(0x80000000u));
    EXPECT_EQ(ReadLE32(&record[8]), 0x80000000u);
    EXPECT_EQ(record, [&] {
        Bytes b = EncodeFrame(picture, Coding::Runs);
        WriteLE32(&b[8], 0x80000000u);
        return b;
    }());
}

// A few exact encodings pin down the forms the other tests only imply.
TEST(FrameEncoder, RowEncodings) {
    const uint8_t G = BackgroundIndex;
    struct Case {
        const char* name;
        Coding coding;
        Bytes row;
        Bytes spans;
    };
    // With runs, a count byte is length << 1 | 1 for a run and length << 1 for literals. So 7 is a
    // run of 3, 4 is two literals and 9 is a run of 4.
    const Case cases[] = {
        {"empty row", Coding::Plain, {}, {}},
        {"background only: one skip reaching the width", Coding::Plain, {G, G, G}, {3}},
        {"trailing background ends with a skip", Coding::Plain, {G, 7, 8, G, G}, {1, 2, 7, 8, 2}},
        {"spans ending at the width end the row", Coding::Plain, {7, 8}, {0, 2, 7, 8}},
        {"a run of three is a run", Coding::Runs, {9, 9, 9, G}, {0, 7, 9, 1}},
        {"two equal pixels stay literals", Coding::Runs, {9, 9, G, G, 10, 11},
         {0, 4, 9, 9, 2, 4, 10, 11}},
        {"literals then a run", Coding::Runs, {1, 2, 5, 5, 5, 5}, {0, 4, 1, 2, 0, 9, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeRow(c.row, c.coding), c.spans);
    }
}

TEST(FrameEncoder, LongStretchesAreSplitAtTheCodingLimits) {
    const uint8_t G = BackgroundIndex;
    // A 600-pixel gap before one pixel: two empty spans of skip 255, then 90.
    Bytes row(601, G);
    row[600] = 3;
    // Runs stores the literal count 1 as 1 << 1 = 2. No skip follows, because the pixel ends the
    // row at 601.
    EXPECT_EQ(EncodeRow(row, Coding::Plain), (Bytes{255, 0, 255, 0, 90, 1, 3}));
    EXPECT_EQ(EncodeRow(row, Coding::Runs), (Bytes{255, 0, 255, 0, 90, 2, 3}));

    // 300 pixels of one colour: runs of 127, 127 and 46.
    const Bytes run(300, 0x21);
    // The counts are 255 = 127 << 1 | 1 twice and 93 = 46 << 1 | 1, each after a skip of 0.
    EXPECT_EQ(EncodeRow(run, Coding::Runs), (Bytes{0, 255, 0x21, 0, 255, 0x21, 0, 93, 0x21}));

    // 300 literals: counts of 255 and 45 in plain spans, 127, 127, 46 with runs.
    Bytes noise(300);
    // Alternating values never repeat, so no run can form and the whole row is literals.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i % 2 ? 1 : 2);
    const Bytes plain = EncodeRow(noise, Coding::Plain);
    ASSERT_EQ(plain.size(), 2 + 255 + 2 + 45u);
    EXPECT_EQ(plain[1], 255);
    EXPECT_EQ(plain[2 + 255], 0);
    EXPECT_EQ(plain[2 + 255 + 1], 45);
    const Bytes runs = EncodeRow(noise, Coding::Runs);
    ASSERT_EQ(runs.size(), 3 * 2 + 300u);
    // The literal counts are 254 = 127 << 1 and 92 = 46 << 1. Each span takes 2 + 127 bytes, which
    // places the later count bytes.
    EXPECT_EQ(runs[1], 254);
    EXPECT_EQ(runs[2 + 127 + 1], 254);
    EXPECT_EQ(runs[2 * (2 + 127) + 1], 92);
}

TEST(FrameEncoder, HeaderCarriesTheFourUninterpretedWords) {
    const FrameImage picture(2, 1, 5);
    const Bytes record = EncodeFrame(picture, Coding::Plain, {0x11, 0x22, 0x55, 0x66});
    // Words 2 to 4 hold the coding, width and height, so the given words land in words 0, 1, 5 and
    // 6.
    EXPECT_EQ(ReadLE32(&record[0]), 0x11u);
    EXPECT_EQ(ReadLE32(&record[4]), 0x22u);
    EXPECT_EQ(ReadLE32(&record[20]), 0x55u);
    EXPECT_EQ(ReadLE32(&record[24]), 0x66u);
}

TEST(FrameEncoder, LineTableHoldsDistancesFromEachEntry) {
    // Rows of 1, 4 and 2 bytes: entries 12, 9 and 9 (4 * Height, then the
    // distance from each entry to its row).
    const Bytes record = AssembleRecord(0, 9, 3, {{9}, {0, 2, 7, 7}, {1, 0}});
    ASSERT_EQ(record.size(), 28 + 12 + 7u);
    EXPECT_EQ(ReadLE32(&record[28]), 12u);
    EXPECT_EQ(ReadLE32(&record[32]), 9u);
    EXPECT_EQ(ReadLE32(&record[36]), 9u);
    Spr sprite;
    ASSERT_TRUE(sprite.LoadFromBytes(record));
    // Loading turns the entries back into span positions and ends the list with the data size.
    EXPECT_EQ(sprite.LineOffsets, (std::vector<uint32_t>{0, 1, 5, 7}));
}

TEST(FrameEncoder, RejectsARowCountThatIsNotTheHeight) {
    // A height of 2 with spans for only one row must throw.
    EXPECT_THROW(AssembleRecord(0, 1, 2, {{1}}), std::invalid_argument);
}

}  // namespace
}  // namespace tessaron::writer
