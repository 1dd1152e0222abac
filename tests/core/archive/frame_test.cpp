/*
 * Exercises Spr, which holds one stored frame record and decodes its span rows into Pixels.
 * Records come from LoadFromBytes, Load or LoadAt, which also turn the line table into row
 * positions in the span data. Decode then needs a loaded record, and SaveRaw writes Raw back
 * exactly as stored. The cases pin down how skips, literal counts and runs decode, the area limit,
 * and how malformed records stay within the data and the picture.
 */
#include "core/archive/frame.h"

#include <gtest/gtest.h>

#include "core/files/errors.h"
#include "core/picture/palette.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;
using testing::FrameRecord;
using testing::StoredLineOffsets;

// Pixels that a skip passes over keep this value.
constexpr uint8_t B = BackgroundIndex;

// Decodes a one-row frame and returns its pixels.
Bytes DecodeRow(uint32_t compression, uint32_t width, const Bytes& spans) {
    Spr s;
    EXPECT_TRUE(s.LoadFromBytes(FrameRecord(compression, width, 1, StoredLineOffsets({0}), spans)));
    EXPECT_TRUE(s.Decode());
    return s.Pixels;
}

TEST(SprDecode, RowsOfSpans) {
    struct Case { const char* what; uint32_t compression, width; Bytes spans, pixels; };
    // Trace of the second case, at width 6: skip 0, then count 5 is a run of two 9s, skip 2, then
    // count 4 gives the literals 0x0A and 0x0B.
    const Case cases[] = {
        {"plain spans; the row ends at a skip byte that reaches the width", 0, 5,
         {0x01, 0x02, 0x07, 0x08, 0x03}, {B, 0x07, 0x08, B, B}},
        {"a run, a skip and literals", 1, 6,
         {0x00, 0x05, 0x09, 0x02, 0x04, 0x0A, 0x0B}, {0x09, 0x09, B, B, 0x0A, 0x0B}},
        {"count 1 with runs is a run of length 0 that uses up its value", 1, 3,
         {0x00, 0x01, 0x55, 0x01, 0x02, 0x66}, {B, 0x66, B}},
        {"plain count 0 writes nothing; the next byte is a skip", 0, 3,
         {0x00, 0x00, 0x02, 0x01, 0x33}, {B, B, 0x33}},
        {"spans ending exactly at the width read no further byte", 0, 2,
         {0x00, 0x02, 0x01, 0x02}, {0x01, 0x02}},
        {"a first skip of the width or more leaves the row untouched", 0, 4,
         {0x04, 0x02, 0x01, 0x02}, {B, B, B, B}},
        {"a skip of 255 past a narrow row", 1, 3, {0xFF}, {B, B, B}},
        {"long literal counts", 0, 300,
         [] { Bytes b{0x00, 0xFF}; b.insert(b.end(), 255, 0x21); testing::Append(b, {0x00, 45});
              b.insert(b.end(), 45, 0x22); return b; }(),
         [] { Bytes p(255, 0x21); p.insert(p.end(), 45, 0x22); return p; }()},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeRow(c.compression, c.width, c.spans), c.pixels) << c.what;
}

TEST(SprLoad, LineOffsetsBecomePositionsInTheSpanData) {
    Spr s;
    // The entries at 28, 32 and 36 point past the 28-byte header and 12-byte table: 28 + 12 - 40 =
    // 0, 32 + 13 - 40 = 5 and 36 + 14 - 40 = 10, and the data size 20 closes the list.
    ASSERT_TRUE(s.LoadFromBytes(FrameRecord(0, 1, 3, {12, 13, 14}, Bytes(20, 0))));
    EXPECT_EQ(s.DataSize, 20u);
    EXPECT_EQ(s.LineOffsets, (std::vector<uint32_t>{0, 5, 10, 20}));

    // Offsets beyond the span data, and offsets that wrap below zero, are
    // clamped to its end.
    ASSERT_TRUE(s.LoadFromBytes(FrameRecord(0, 1, 3, {100, 200, 10}, Bytes(8, 0))));
    // Entry 1 gives 32 + 200 - 40 = 192 and entry 2 gives 36 + 10 - 40, which is below zero; both
    // become 8.
    EXPECT_EQ(s.LineOffsets, (std::vector<uint32_t>{0, 8, 8, 8}));

    // Raw keeps the record as stored.
    EXPECT_EQ(testing::ReadLE32ForTest(s.Raw.data() + 28), 100u);
}

TEST(SprDecode, MultipleRowsTopRowFirst) {
    // Two rows of width 3; row 0 always starts at the start of the span data.
    const Bytes spans = {0x01, 0x01, 0x10, 0x05, /* row 1: */ 0x00, 0x03, 0x20, 0x21, 0x22};
    Spr s;
    ASSERT_TRUE(s.LoadFromBytes(FrameRecord(0, 3, 2, StoredLineOffsets({0, 4}), spans)));
    ASSERT_TRUE(s.Decode());
    EXPECT_EQ(s.Pixels, (Bytes{B, 0x10, B, 0x20, 0x21, 0x22}));
}

TEST(SprDecode, EmptyFrames) {
    for (auto [w, h] : {std::pair{0u, 0u}, {0u, 5u}, {7u, 0u}}) {
        Spr s;
        // A zero width or height gives no pixels, and decoding succeeds with no span data at all.
        ASSERT_TRUE(s.LoadFromBytes(FrameRecord(0, w, h, std::vector<uint32_t>(h, 4 * h), {})));
        EXPECT_TRUE(s.Decode()) << w << "x" << h;
        EXPECT_TRUE(s.Pixels.empty());
    }
}

// Width and Height are 32-bit numbers: only the area is limited, so long
// strips decode whatever their longer side, and headers claiming more than
// the area limit are refused before anything is reserved.
TEST(SprDecode, OnlyTheAreaIsLimited) {
    struct Case { const char* what; uint32_t width, height; bool decodes; };
    const Case cases[] = {
        {"a wide strip", 20000, 2, true},
        {"a tall strip", 1, 100000, true},
        {"the widest frame: one row of the whole area", uint32_t(kMaxFramePixels), 1, true},
        {"one pixel over the area in a single row", uint32_t(kMaxFramePixels) + 1, 1, false},
        {"a long side over a short one, over the area", 1u << 20, 65, false},
        {"4 billion wide, no rows", 0xFFFFFFFF, 0, true},
    };
    for (const Case& c : cases) {
        const uint32_t rows = c.height;
        Bytes spans;
        // Each row takes four bytes in runs coding: skip 0, count 3 (a run of one pixel of value
        // r), then a skip of 255 that leaves pixel 1 as background.
        for (uint32_t r = 0; r < rows; ++r) testing::Append(spans, {0x00, 0x03, uint8_t(r), 0xFF});
        std::vector<uint32_t> starts(rows);
        for (uint32_t r = 0; r < rows; ++r) starts[r] = 4 * r;
        Spr s;
        ASSERT_TRUE(s.LoadFromBytes(FrameRecord(1, c.width, c.height, StoredLineOffsets(starts), spans))) << c.what;
        ASSERT_EQ(s.Decode(), c.decodes) << c.what;
        if (!c.decodes) {
            EXPECT_TRUE(s.Pixels.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(s.Pixels.size(), size_t(c.width) * c.height) << c.what;
        // Each row starts with one pixel of its own number, then background.
        for (uint32_t r = 0; r < std::min<uint32_t>(rows, 3); ++r) {
            EXPECT_EQ(s.Pixels[size_t(r) * c.width], uint8_t(r)) << c.what;
            if (c.width > 1) {
                EXPECT_EQ(s.Pixels[size_t(r) * c.width + 1], B) << c.what;
            }
        }
    }
}

TEST(SprDecode, NothingWithoutARecord) {
    Spr s;
    EXPECT_FALSE(s.HasRecord());
    // With no record, SaveRaw returns false instead of throwing for the bad path.
    EXPECT_FALSE(s.Decode());
    EXPECT_FALSE(s.SaveRaw("/nonexistent-folder/never.res"));
}

TEST(SprDecode, HostileRecordsStayInBounds) {
    struct Case { const char* what; Bytes record; bool decodes; Bytes pixels; };
    // In the span-past-the-last-row case, both rows start at 0. Row 0 skips 1 and writes the
    // literals 1 and 2 across into row 1, and 3 and 4 fall past the picture; row 1 then skips 1
    // and writes 1, giving B, 1, 2, 1. In the next case, a run of three 9s from x = 1 also fills
    // row 1, and row 1's own data, a skip of 2, passes the width.
    const Case cases[] = {
        {"record shorter than its header", Bytes(27, 0), false, {}},
        {"empty record", Bytes{}, false, {}},
        {"line table longer than the record",
         [] { Bytes r = FrameRecord(0, 2, 1000, {}, {}); return r; }(), false, {}},
        {"absurd width", FrameRecord(0, 0xFFFFFFFF, 1, {4}, {0x00, 0x01, 0x05}), false, {}},
        {"absurd area", FrameRecord(0, 16384, 16384, [] {
             return std::vector<uint32_t>(16384, 0); }(), {}), false, {}},
        {"literals running past the end of the data", FrameRecord(0, 6, 1, {4}, {0x00, 0x05, 0x01, 0x02}),
         true, {0x01, 0x02, B, B, B, B}},
        {"a count byte missing at the end of the data", FrameRecord(0, 6, 1, {4}, {0x01}),
         true, {B, B, B, B, B, B}},
        {"a run value missing at the end of the data", FrameRecord(1, 6, 1, {4}, {0x00, 0x07}),
         true, {B, B, B, B, B, B}},
        {"a span past the end of the last row", FrameRecord(0, 2, 2, StoredLineOffsets({0, 0}),
         {0x01, 0x04, 0x01, 0x02, 0x03, 0x04}), true, {B, 0x01, 0x02, 0x01}},
        {"a run past the end of a row continues into the next", FrameRecord(1, 2, 2,
         StoredLineOffsets({0, 5}), {0x01, 0x07, 0x09, 0x02, 0x00, 0x02}), true, {B, 0x09, 0x09, 0x09}},
        {"row offsets beyond the data", FrameRecord(0, 2, 2, {8, 0x7FFFFFFF}, {0x00, 0x02, 0x05, 0x06}),
         true, {0x05, 0x06, B, B}},
    };
    for (const Case& c : cases) {
        Spr s;
        ASSERT_TRUE(s.LoadFromBytes(c.record)) << c.what;
        // Raw is kept as given even when Decode later refuses the record.
        EXPECT_EQ(s.Raw, c.record) << c.what;  // held exactly as stored
        EXPECT_EQ(s.Decode(), c.decodes) << c.what;
        if (c.decodes) {
            EXPECT_EQ(s.Pixels, c.pixels) << c.what;
        }
    }
}

TEST(SprLoad, ReadsThroughACopyOfTheHandle) {
    testing::ScratchDir dir;
    const Bytes record = FrameRecord(0, 1, 1, {4}, {0x00, 0x01, 0x2A});
    Bytes file = {0xAA, 0xBB};
    file.insert(file.end(), record.begin(), record.end());
    testing::WriteBytes(dir.File("f"), file);

    TFile archive;
    ASSERT_TRUE(archive.Open(dir.File("f"), OpenMode::ArchiveRead));
    ASSERT_TRUE(archive.Seek(2));
    Spr s;
    // Load reads from the handle's current position, 2, and leaves the handle open with its
    // position just past the record.
    ASSERT_TRUE(s.Load(archive, uint32_t(record.size())));
    EXPECT_TRUE(archive.IsOpen());
    EXPECT_EQ(archive.Position(), int64_t(file.size()));
    EXPECT_EQ(s.Raw, record);
    ASSERT_TRUE(s.Decode());
    EXPECT_EQ(s.Pixels, Bytes{0x2A});

    // A record that would run past the end of the file fails and holds nothing.
    ASSERT_TRUE(archive.Seek(2));
    Spr past;
    // One byte more than the file holds after position 2.
    EXPECT_FALSE(past.Load(archive, uint32_t(record.size() + 1)));
    EXPECT_FALSE(past.HasRecord());
    EXPECT_FALSE(past.Decode());
    EXPECT_FALSE(past.SaveRaw(dir.File("never.res")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("never.res")));

    // A size near 4 GiB fails at once, without reserving it.
    Spr huge;
    // A size near 4 GiB is refused whether it is read at the current position or at a given one,
    // while the same handle still loads the real size with LoadAt.
    EXPECT_FALSE(huge.Load(archive, 0xFFFFFFF0u));
    EXPECT_FALSE(huge.LoadAt(archive, 2, 0xFFFFFFF0u));
    EXPECT_TRUE(huge.LoadAt(archive, 2, uint32_t(record.size())));
    EXPECT_EQ(huge.Raw, record);
}

TEST(SprSaveRaw, WritesTheRecordAsStoredAndReplaces) {
    testing::ScratchDir dir;
    const std::string path = dir.File("01a_005.res");
    // A longer existing file must be fully replaced: the result equals the shorter record, with no
    // bytes left over.
    testing::WriteBytes(path, Bytes(500, 0xCD));
    for (const Bytes& record : {FrameRecord(1, 4, 2, {999, 5}, {0x00, 0x09, 0x44}), Bytes(10, 0x5A)}) {
        Spr s;
        ASSERT_TRUE(s.LoadFromBytes(record));
        EXPECT_TRUE(s.SaveRaw(path));
        EXPECT_EQ(testing::ReadBytes(path), record);
    }
    Spr s;
    ASSERT_TRUE(s.LoadFromBytes(Bytes(40, 1)));
    // A record that is present but cannot be written throws EFCreateError, whose message names the
    // path and the system error text.
    try {
        s.SaveRaw(dir.File("missing/x.res"));
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.File("missing/x.res") + ": No such file or directory");
    }
}

}  // namespace
}  // namespace tessaron
