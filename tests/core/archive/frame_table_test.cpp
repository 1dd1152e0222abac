// Indexing without holding the frame tables, and reading a table again.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "core/archive/archive.h"
#include "core/archive/archive_layout.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;

// Entry 0: a block of two frames (the second's stored offset has bit 31
// set); entry 1: empty; entry 2: a block of one frame.
Bytes ThreeEntryArchive() {
    Bytes a = testing::FlxHeader(3);
    const uint32_t table = 128, first = table + 24, second = first + 6 + 16 + 8;
    for (uint32_t v : {first, 6u + 16 + 8, 0u, 0u, second, 6u + 8 + 4}) testing::PutU32(a, v);
    // Block at `first`: header, frame table, 8 bytes of frames.
    testing::Append(a, {1, 2, 3, 4});
    testing::PutU16(a, 2);
    testing::PutU32(a, 22);
    testing::PutU32(a, 5);
    testing::PutU32(a, 27u | 0x80000000u);
    testing::PutU32(a, 3);
    testing::Append(a, {9, 9, 9, 9, 9, 8, 8, 8});
    // Block at `second`.
    testing::Append(a, {0, 0, 0, 0});
    testing::PutU16(a, 1);
    testing::PutU32(a, 14);
    testing::PutU32(a, 4);
    testing::Append(a, {7, 7, 7, 7});
    return a;
}

bool SameTable(std::span<const TFrameEntry> a, std::span<const TFrameEntry> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Offset != b[i].Offset || a[i].Size != b[i].Size) return false;
    return true;
}

TEST(ArchiveFrameTables, NotHeldButCheckedAndReadAgain) {
    testing::ScratchDir dir;
    const std::string path = dir.File("a.flx");
    testing::WriteBytes(path, ThreeEntryArchive());
    TArchive held, streamed;
    ASSERT_TRUE(held.OpenArchive(path));
    ASSERT_TRUE(streamed.OpenArchive(path, TArchive::FrameTables::Drop));

    ASSERT_EQ(streamed.BlockCount(), 2u);
    EXPECT_EQ(streamed.BlockEntry(1), 2u);
    for (uint32_t b = 0; b < 2; ++b) {
        EXPECT_TRUE(streamed.BlockInfo(b).FramesRead);
        EXPECT_TRUE(streamed.BlockInfo(b).Frames.empty());
        EXPECT_EQ(streamed.BlockInfo(b).FrameCount(), held.BlockInfo(b).FrameCount());
        std::vector<TFrameEntry> again, heldAgain;
        ASSERT_TRUE(streamed.ReadFrameTable(b, again));
        ASSERT_TRUE(held.ReadFrameTable(b, heldAgain));
        EXPECT_TRUE(SameTable(again, held.BlockInfo(b).Frames)) << "block " << b;
        EXPECT_TRUE(SameTable(heldAgain, held.BlockInfo(b).Frames)) << "block " << b;
    }
    std::vector<TFrameEntry> table;
    ASSERT_TRUE(streamed.ReadFrameTable(0, table));
    EXPECT_EQ(table[1].Offset, 27u);  // bit 31 is not part of the offset
    // The shared position is where indexing left it.
    EXPECT_EQ(streamed.File().Position(), held.File().Position());
}

// The index keeps the tables of many blocks together in chunks: tables
// larger than a chunk, tables that end a chunk and empty ones all read
// back as the file holds them, and stay so while later blocks are added
// and after another archive was open.
TEST(ArchiveFrameTables, HeldTablesOfEverySizeMatchTheFile) {
    const std::vector<uint32_t> frameCounts = {1, 65535, 0, 3, 40000, 40000, 65534, 2, 1};
    ArchiveLayout layout;
    for (uint32_t count : frameCounts) {
        std::vector<std::vector<uint8_t>> records;
        for (uint32_t f = 0; f < count; ++f) records.push_back(std::vector<uint8_t>(1 + f % 5, uint8_t(f)));
        layout.AddBlock(std::move(records)).AddEmpty();
    }
    testing::ScratchDir dir;
    const std::string path = dir.File("many.flx"), other = dir.File("other.flx");
    testing::WriteBytes(path, layout.Bytes());
    testing::WriteBytes(other, ThreeEntryArchive());

    TArchive archive;
    ASSERT_TRUE(archive.OpenArchive(other));
    ASSERT_TRUE(archive.OpenArchive(path));
    ASSERT_EQ(archive.BlockCount(), frameCounts.size());
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        EXPECT_EQ(archive.BlockEntry(b), 2 * b);
        ASSERT_EQ(archive.FrameCount(b), frameCounts[b]) << "block " << b;
        std::vector<TFrameEntry> fromFile;
        ASSERT_TRUE(archive.ReadFrameTable(b, fromFile));
        EXPECT_TRUE(SameTable(fromFile, archive.BlockInfo(b).Frames)) << "block " << b;
        for (uint32_t f = 0; f < archive.FrameCount(b); f += 997)
            EXPECT_EQ(archive.Frame(b, f).Size, 1 + f % 5) << "block " << b << " frame " << f;
    }
}

TEST(ArchiveFrameTables, ATableCutShortLaterCannotBeRead) {
    testing::ScratchDir dir;
    const std::string path = dir.File("a.flx");
    const Bytes bytes = ThreeEntryArchive();
    testing::WriteBytes(path, bytes);
    TArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, TArchive::FrameTables::Drop));
    // The file loses the second block's table after indexing.
    std::filesystem::resize_file(path, bytes.size() - 10);
    std::vector<TFrameEntry> table;
    EXPECT_TRUE(archive.ReadFrameTable(0, table));
    EXPECT_FALSE(archive.ReadFrameTable(1, table));
}

}  // namespace
}  // namespace tessaron
