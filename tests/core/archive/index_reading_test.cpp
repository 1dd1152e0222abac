// Indexing reads the archive in large windows, and a pipe or a device is
// read into memory first.  The index must be exactly what reading each
// block's header and frame table on its own gives, whatever the layout:
// bodies far apart, tables wider than a window, bodies in any order,
// shared, or cut short by the end of the file.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/archive/index_reader.h"
#include "core/wording/fault.h"
#include "support/archive_builder.h"
#include "support/bytes.h"
#include "support/fixtures.h"

namespace tessaron {
namespace {

using testing::Bytes;

// What reading one block at a time from the bytes gives: the blocks read
// whole, in order, and whether every block was.
struct PlainIndex {
    bool Complete = false;
    std::vector<uint32_t> Entries;
    std::vector<TFlxEntry> Blocks;
    std::vector<std::array<uint8_t, kBlockHeaderSize>> Headers;
    std::vector<std::vector<TFrameEntry>> Frames;
};

PlainIndex ReadBlockByBlock(const Bytes& file) {
    PlainIndex index;
    if (file.size() <= kFlxHeaderSize) return index;
    const uint64_t count = ReadLE32(file.data() + kFlxCountOffset);
    if (kFlxHeaderSize + count * kTableEntrySize > file.size()) return index;
    std::vector<TFlxEntry> blocks;
    for (uint32_t e = 0; e < count; ++e) {
        const uint8_t* entry = file.data() + kFlxHeaderSize + kTableEntrySize * e;
        const TFlxEntry read{ReadLE32(entry), ReadLE32(entry + 4)};
        if (read.IsEmpty()) continue;
        index.Entries.push_back(e);
        blocks.push_back(read);
    }
    for (const TFlxEntry& block : blocks) {
        if (uint64_t(block.Offset) + kBlockHeaderSize > file.size()) return index;
        std::array<uint8_t, kBlockHeaderSize> header;
        std::copy_n(file.data() + block.Offset, kBlockHeaderSize, header.begin());
        const uint32_t frames = ReadLE16(header.data() + 4);
        const uint64_t table = uint64_t(block.Offset) + kBlockHeaderSize;
        if (table + uint64_t(frames) * kTableEntrySize > file.size()) return index;
        std::vector<TFrameEntry> read(frames);
        for (uint32_t f = 0; f < frames; ++f) {
            read[f].Offset = ReadLE32(file.data() + table + 8 * f) & kFrameOffsetMask;
            read[f].Size = ReadLE32(file.data() + table + 8 * f + 4);
        }
        index.Blocks.push_back(block);
        index.Headers.push_back(header);
        index.Frames.push_back(std::move(read));
    }
    index.Complete = true;
    return index;
}

// How a generated archive is laid out.
struct LayoutCase {
    const char* what;
    uint32_t blocks;
    uint32_t maxFrames;     // frames per block: 0 to this
    uint32_t minGap, maxGap;  // bytes between one body and the next
    bool reversed = false;  // bodies laid out last entry first
    bool shared = false;    // every third entry names an earlier entry's body
};

// An archive of `c.blocks` blocks with an empty entry before every fifth,
// frame tables of random values (bit 31 set in some offsets), and nothing
// else in the bodies: the index reads no records.
Bytes Generate(const LayoutCase& c, uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t low, uint32_t high) { return low + uint32_t(rng() % (uint64_t(high) - low + 1)); };
    std::vector<Bytes> bodies;
    for (uint32_t b = 0; b < c.blocks; ++b) {
        Bytes body = {uint8_t(b), uint8_t(b >> 8), 0xA5, 0x5A};
        const uint32_t frames = pick(0, c.maxFrames);
        testing::PutU16(body, uint16_t(frames));
        for (uint32_t f = 0; f < frames; ++f) {
            testing::PutU32(body, rng() | (f % 7 == 3 ? 0x80000000u : 0));
            testing::PutU32(body, rng() % 5000);
        }
        bodies.push_back(std::move(body));
    }
    std::vector<uint32_t> entryOfBlock;
    const uint32_t entries = c.blocks + c.blocks / 5;
    Bytes file = testing::FlxHeader(entries);
    file.resize(kFlxHeaderSize + size_t(entries) * kTableEntrySize);
    std::vector<uint32_t> bodyOffset(c.blocks);
    for (uint32_t i = 0; i < c.blocks; ++i) {
        const uint32_t b = c.reversed ? c.blocks - 1 - i : i;
        file.resize(file.size() + pick(c.minGap, c.maxGap), 0xEE);
        bodyOffset[b] = uint32_t(file.size());
        file.insert(file.end(), bodies[b].begin(), bodies[b].end());
    }
    uint32_t entry = 0;
    for (uint32_t b = 0; b < c.blocks; ++b, ++entry) {
        if (b % 5 == 4) ++entry;  // an empty entry: offset and size 0
        const uint32_t body = c.shared && b % 3 == 2 ? b / 2 : b;
        testing::SetU32(file, kFlxHeaderSize + kTableEntrySize * entry, bodyOffset[body]);
        testing::SetU32(file, kFlxHeaderSize + kTableEntrySize * entry + 4, uint32_t(bodies[body].size()));
    }
    return file;
}

class IndexReadingTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::string path = dir.File("archive.flx");
};

// The index equals the block-by-block reading, for whole archives and for
// the same archives cut short at various points.
TEST_F(IndexReadingTest, EqualsReadingBlockByBlock) {
    const LayoutCase cases[] = {
        {"small blocks packed together", 3000, 3, 0, 0},
        {"blocks far apart", 40, 4, 150000, 300000},
        {"bodies around the edges of a window", 200, 2, 65500, 65560},
        {"frame tables wider than a window", 6, 20000, 0, 100},
        {"bodies in reverse order", 500, 5, 0, 3000, true},
        {"entries sharing bodies", 500, 5, 0, 3000, false, true},
        {"no frames at all", 1000, 0, 0, 10},
    };
    for (const LayoutCase& c : cases) {
        const Bytes whole = Generate(c, c.blocks);
        std::vector<size_t> lengths = {whole.size()};
        std::mt19937 rng(c.blocks);
        for (int i = 0; i < 6; ++i) lengths.push_back(kFlxHeaderSize + 1 + rng() % (whole.size() - kFlxHeaderSize));
        for (size_t length : lengths) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(length) + " of " + std::to_string(whole.size()) +
                         " bytes");
            const Bytes file(whole.begin(), whole.begin() + length);
            testing::WriteBytes(path, file);
            TArchive archive;
            const bool loaded = archive.OpenArchive(path);
            const PlainIndex expected = ReadBlockByBlock(file);
            ASSERT_EQ(loaded, expected.Complete);
            if (!loaded) {
                const FaultKind kind = archive.LastError().Kind;
                EXPECT_TRUE(kind == FaultKind::EntryTableCut || kind == FaultKind::BlockCut) << int(kind);
            }
            // Blocks read whole before a failure are as complete as in a success.
            const size_t read = expected.Blocks.size();
            ASSERT_LE(read, archive.BlockInfos().size());
            for (size_t b = 0; b < read; ++b) {
                EXPECT_EQ(archive.BlockEntry(uint32_t(b)), expected.Entries[b]);
                EXPECT_EQ(archive.Block(uint32_t(b)).Offset, expected.Blocks[b].Offset);
                EXPECT_EQ(archive.Block(uint32_t(b)).Size, expected.Blocks[b].Size);
                const TSBInfo& info = archive.BlockInfo(uint32_t(b));
                EXPECT_TRUE(std::equal(expected.Headers[b].begin(), expected.Headers[b].end(), info.BlockHeader));
                ASSERT_EQ(info.Frames.size(), expected.Frames[b].size());
                for (size_t f = 0; f < info.Frames.size(); ++f) {
                    EXPECT_EQ(info.Frames[f].Offset, expected.Frames[b][f].Offset);
                    EXPECT_EQ(info.Frames[f].Size, expected.Frames[b][f].Size);
                }
            }
            if (loaded) {
                EXPECT_EQ(archive.BlockCount(), read);
            } else if (archive.LastError().Kind == FaultKind::BlockCut) {
                EXPECT_FALSE(archive.BlockInfo(uint32_t(read)).FramesRead);
            }
        }
    }
}

// Writes `bytes` into a pipe from another thread; the read end is open as
// /proc/self/fd/N, a name any program can be given.
class PipeSource {
public:
    explicit PipeSource(Bytes bytes) : bytes_(std::move(bytes)) {
        if (::pipe2(fds_, O_CLOEXEC) != 0) return;
        writer_ = std::thread([this] {
            size_t done = 0;
            while (done < bytes_.size()) {
                const ssize_t put = ::write(fds_[1], bytes_.data() + done, bytes_.size() - done);
                if (put <= 0) break;
                done += size_t(put);
            }
            ::close(fds_[1]);
        });
    }
    ~PipeSource() {
        if (writer_.joinable()) writer_.join();
        if (fds_[0] >= 0) ::close(fds_[0]);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fds_[0]); }
    int ReadEnd() const { return fds_[0]; }

private:
    Bytes bytes_;
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

Bytes ArchiveWithFrames() {
    writer::ArchiveBuilder builder;
    for (uint8_t b = 0; b < 40; ++b) {
        std::vector<writer::FrameRecord> frames;
        for (uint8_t f = 0; f < 3; ++f) frames.emplace_back(Bytes(3000 + 100 * f, uint8_t(b + f)));
        builder.AddEmpty().AddBlock(std::move(frames));
    }
    return builder.Bytes();  // about 360 KB: more than a pipe holds at once
}

// From a pipe the archive is indexed as from its file, and its frames are
// read from the copy in memory.
TEST_F(IndexReadingTest, APipeIsReadIntoMemory) {
    const Bytes bytes = ArchiveWithFrames();
    testing::WriteBytes(path, bytes);
    TArchive fromFile;
    ASSERT_TRUE(fromFile.OpenArchive(path));

    PipeSource pipe(bytes);
    TArchive fromPipe;
    ASSERT_TRUE(fromPipe.OpenArchive(pipe.Path())) << DescribeFault(fromPipe.LastError());
    EXPECT_EQ(fromPipe.File().Length(), int64_t(bytes.size()));
    ASSERT_EQ(fromPipe.BlockCount(), fromFile.BlockCount());
    for (uint32_t b = 0; b < fromFile.BlockCount(); ++b) {
        EXPECT_EQ(fromPipe.BlockEntry(b), fromFile.BlockEntry(b));
        ASSERT_EQ(fromPipe.FrameCount(b), fromFile.FrameCount(b));
        for (uint32_t f = 0; f < fromFile.FrameCount(b); ++f) {
            Spr expected, got;
            ASSERT_TRUE(fromFile.LoadFrame(b, f, expected));
            ASSERT_TRUE(fromPipe.LoadFrame(b, f, got));
            EXPECT_EQ(got.Raw, expected.Raw);
        }
    }
}

// Pipes and devices that hold no archive get the faults a file would.
TEST_F(IndexReadingTest, PipesAndDevicesThatAreNoArchiveSayWhy) {
    TArchive archive;
    EXPECT_FALSE(archive.OpenArchive("/dev/null"));
    EXPECT_EQ(DescribeFault(archive.LastError()),
              "/dev/null is not an FLX archive: it is 0 bytes long, not longer than the 128-byte header");
    // A device that never ends is refused once its first bytes are read.
    EXPECT_FALSE(archive.OpenArchive("/dev/zero"));
    EXPECT_EQ(DescribeFault(archive.LastError()), "/dev/zero is not an FLX archive: header byte 0xC is 0x0, not 0x1A");

    Bytes cut = testing::FlxHeader(1000);
    cut.resize(300);
    PipeSource pipe(cut);
    EXPECT_FALSE(archive.OpenArchive(pipe.Path()));
    EXPECT_EQ(archive.LastError().Kind, FaultKind::EntryTableCut);
    EXPECT_EQ(archive.LastError().FileSize, 300u);
}

// What arrives beyond the limit is refused, not held.
TEST_F(IndexReadingTest, CopyingStopsAtTheLimit) {
    Bytes bytes = testing::FlxHeader(0);
    bytes.resize(5000);
    for (const auto& [limit, expected] : {std::pair{uint64_t(4999), FaultKind::TooLarge},
                                          std::pair{uint64_t(5000), FaultKind::None}}) {
        PipeSource pipe(bytes);
        TFile file(::fcntl(pipe.ReadEnd(), F_DUPFD_CLOEXEC, 0), false);
        int error = 0;
        EXPECT_EQ(CopyIntoMemory(file, limit, error), expected) << limit;
        if (expected == FaultKind::None) {
            EXPECT_EQ(file.Length(), 5000);
        }
        file.Close();
    }
    Fault tooLarge;
    tooLarge.Kind = FaultKind::TooLarge;
    tooLarge.Path = "-";
    tooLarge.Size = kMaxArchiveSize;
    EXPECT_EQ(DescribeFault(tooLarge), "- is not an FLX archive: it is longer than the 2147483647 bytes an archive may hold");
}

}  // namespace
}  // namespace tessaron
