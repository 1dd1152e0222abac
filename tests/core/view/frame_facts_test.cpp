// The frame list's facts come from a record's header alone; they must say
// what loading the record and looking at it would say.
#include "core/view/frame_facts.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/picture/palette.h"
#include "support/archive_builder.h"
#include "support/bytes.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

using view::FrameFacts;
using view::ReadFrameFacts;
using writer::Coding;

// What loading the record alone says: the fault the facts must match.
Fault LoadFault(const TArchive& archive, const FrameLocation& where) {
    // Loads the record in full, so that its fault can be compared with the one ReadFrameFacts
    // finds from the header alone.
    Spr sprite;
    sprite.LoadAt(archive.File(), where.Position, where.Size);
    return sprite.LastError();
}

// Truncates a record to length bytes, to make one shorter than its header or its line table.
Bytes Cut(Bytes record, size_t length) {
    record.resize(length);
    return record;
}

TEST(FrameFacts, FromTheHeaderAsLoadingWouldFindThem) {
    const FrameImage picture = PictureOf(3, 2, Bytes{1, 2, 3, 4, BackgroundIndex, 6});
    // A stored size of 1 GiB, and in the next record an offset near 2 GiB, put these records well
    // past the end of the small archive.
    writer::FrameRecord pastEnd(writer::EncodeFrame(picture, Coding::Runs));
    pastEnd.StoredSize = 1u << 30;
    writer::FrameRecord offsetPastEnd(writer::EncodeFrame(picture, Coding::Plain));
    offsetPastEnd.StoredOffset = 0x7FFFFFF0u;
    // 65536 x 2048 is more pixels than a frame may have; its line table is whole.
    const Bytes tooLarge = writer::AssembleRecord(0, 65536, 2048, std::vector<Bytes>(2048));

    struct Case { const char* what; writer::FrameRecord record; FaultKind why; uint32_t width, height, compression; };
    // A record cut inside its header still reports width 7 and compression 1 from the bytes it
    // has.
    const Case cases[] = {
        {"plain", writer::EncodeFrame(picture, Coding::Plain), FaultKind::None, 3, 2, 0},
        {"runs", writer::EncodeFrame(picture, Coding::Runs), FaultKind::None, 3, 2, 1},
        {"record past the end of the file", pastEnd, FaultKind::RecordOutsideFile, 0, 0, 0},
        {"record beyond the file", offsetPastEnd, FaultKind::RecordOutsideFile, 0, 0, 0},
        {"shorter than its line table", Cut(writer::EncodeFrame(picture, Coding::Runs), kFrameHeaderSize + 4),
         FaultKind::RecordTooShort, 3, 2, 1},
        {"shorter than its header", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7}, FaultKind::RecordTooShort, 7, 0, 1},
        {"no bytes at all", Bytes{}, FaultKind::RecordTooShort, 0, 0, 0},
        {"more pixels than a frame may have", tooLarge, FaultKind::FrameTooLarge, 65536, 2048, 0},
    };
    // All cases go into block 0 of one archive, so case f is frame f there.
    std::vector<writer::FrameRecord> records;
    for (const Case& c : cases) records.push_back(c.record);
    TempDir dir;
    TArchive archive;
    ASSERT_TRUE(archive.OpenArchive(WriteArchive(dir, writer::ArchiveBuilder().AddBlock(records))));
    // The length is taken once and passed to every call, as for a whole listing.
    const uint64_t length = uint64_t(archive.File().Length());
    for (uint32_t f = 0; f < std::size(cases); ++f) {
        const Case& c = cases[f];
        SCOPED_TRACE(c.what);
        const FrameLocation where = archive.Locate(0, f);
        const FrameFacts facts = ReadFrameFacts(archive.File(), length, where);
        EXPECT_EQ(facts.Why.Kind, c.why);
        // The faults are compared as descriptions, so kind and details must agree with a real
        // load.
        EXPECT_EQ(DescribeFault(facts.Why), DescribeFault(LoadFault(archive, where)));
        // Nothing is read from a record outside the file, so its sizes are not checked.
        if (c.why == FaultKind::RecordOutsideFile) continue;
        EXPECT_EQ(facts.Width, c.width);
        EXPECT_EQ(facts.Height, c.height);
        EXPECT_EQ(facts.Compression, c.compression);
    }
}

// The length is taken once for a whole listing; a file that has shrunk
// since gives a short read, which is a record outside the file.
TEST(FrameFacts, FileShorterThanItsLengthWasTaken) {
    TempDir dir;
    const Bytes record = writer::EncodeFrame(PictureOf(1, 1, Bytes{5}), Coding::Plain);
    TFile file;
    ASSERT_TRUE(file.Open(WriteFile(dir, "record", record), OpenMode::ArchiveRead));
    // The length claims 100 bytes more than the file has; 20 bytes from size - 4 end inside that
    // length but 16 bytes past the real end.
    const FrameFacts facts = ReadFrameFacts(file, record.size() + 100, {record.size() - 4, 20});
    EXPECT_EQ(facts.Why.Kind, FaultKind::RecordOutsideFile);
    // Errno 0 marks a short read, unlike a failed read.
    EXPECT_EQ(facts.Why.Errno, 0);
}

TEST(FrameFacts, ReadFailsWithTheSystemsReason) {
    TempDir dir;
    // A descriptor of a directory makes the read itself fail.
    TFile folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), true);
    ASSERT_TRUE(folder.IsOpen());
    const FrameFacts facts = ReadFrameFacts(folder, 1000, {0, 100});
    EXPECT_EQ(facts.Why.Kind, FaultKind::RecordUnreadable);
    EXPECT_EQ(facts.Why.Errno, EISDIR);
    // The fault keeps the offset and size that were asked for.
    EXPECT_EQ(facts.Why.Offset, 0u);
    EXPECT_EQ(facts.Why.Size, 100u);
}

TEST(FrameFacts, ColumnTexts) {
    FrameFacts unreadable, damaged, plain, runs;
    unreadable.Why.Kind = FaultKind::RecordUnreadable;
    unreadable.Width = 9;  // nothing was read: the sizes are not shown
    damaged.Why.Kind = FaultKind::RecordTooShort;
    damaged.Width = 20, damaged.Height = 30, damaged.Compression = 1;
    plain.Width = 640, plain.Height = 7;
    // Compression 2 is neither 0 nor 1, yet it still shows as runs.
    runs.Width = 1, runs.Height = 65535, runs.Compression = 2;
    FrameFacts outside = unreadable;
    outside.Why.Kind = FaultKind::RecordOutsideFile;
    FrameFacts tooLarge = damaged;
    tooLarge.Why.Kind = FaultKind::FrameTooLarge;

    struct Case { const char* what; FrameFacts facts; const char *width, *height, *coding; };
    // Unreadable and outside-the-file facts show no sizes, while damaged ones still show the
    // header's sizes with "damaged" as their coding.
    const Case cases[] = {
        {"plain", plain, "640", "7", "plain"},
        {"any other compression word is runs", runs, "1", "65535", "runs"},
        {"unreadable", unreadable, "", "", "unreadable"},
        {"outside the file", outside, "", "", "unreadable"},
        {"too short", damaged, "20", "30", "damaged"},
        {"too large", tooLarge, "20", "30", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(view::FactsWidthText(c.facts), c.width);
        EXPECT_EQ(view::FactsHeightText(c.facts), c.height);
        EXPECT_EQ(view::FactsCodingText(c.facts), c.coding);
    }
}

}  // namespace
}  // namespace tessaron::testing
