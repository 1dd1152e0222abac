#include "core/archive/archive.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/archive/frame.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;
using testing::FlxHeader;
using testing::PutU16;
using testing::PutU32;

// Records what indexing tells its listener: "started", then "block B E"
// for each block B of entry E; `tree` is what a viewer's tree would show
// (the path once started, then each block's entry number as it is shown).
class RecordingListener : public IndexListener {
public:
    explicit RecordingListener(std::string path = {}) : path_(std::move(path)) {}
    std::vector<std::string> steps;
    std::vector<std::string> tree;

    void IndexStarted() override {
        steps.push_back("started");
        tree.push_back(path_);
    }
    bool BlockFound(uint32_t block, uint32_t entry) override {
        steps.push_back("block " + std::to_string(block) + " " + std::to_string(entry));
        tree.push_back(BlockItemText(entry));
        return stopAfter_ == 0 || --stopAfter_ > 0;
    }
    // BlockFound answers false for the n-th block.
    void StopAfter(uint32_t blocks) { stopAfter_ = blocks; }

private:
    std::string path_;
    uint32_t stopAfter_ = 0;
};

// An archive laid out by hand: header, entry table, then the given bodies at
// the offsets the entries name.
struct Layout {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    Bytes tail;  // bytes after the entry table
};

Bytes Build(const Layout& l) {
    Bytes b = FlxHeader(uint32_t(l.entries.size()));
    for (auto [offset, size] : l.entries) {
        PutU32(b, offset);
        PutU32(b, size);
    }
    b.insert(b.end(), l.tail.begin(), l.tail.end());
    return b;
}

// A block body: frame count and frame table (offset, size) pairs.
Bytes Block(const std::vector<std::pair<uint32_t, uint32_t>>& frames) {
    Bytes b = {0xDE, 0xAD, 0xBE, 0xEF};
    PutU16(b, uint16_t(frames.size()));
    for (auto [offset, size] : frames) {
        PutU32(b, offset);
        PutU32(b, size);
    }
    return b;
}

class IndexTest : public ::testing::Test {
protected:
    bool Open(const Bytes& bytes) {
        testing::WriteBytes(path, bytes);
        listener = RecordingListener(path);
        return archive.OpenArchive(path, listener);
    }
    testing::ScratchDir dir;
    std::string path = dir.File("shapes.flx");
    RecordingListener listener;
    TArchive archive;
};

TEST_F(IndexTest, HeaderChecks) {
    struct Case { const char* what; Bytes file; bool opens; };
    auto withByte = [](size_t at, uint8_t value) {
        Bytes b = FlxHeader(0);
        b.push_back(0);
        b[at] = value;
        return b;
    };
    const Case cases[] = {
        {"exactly 128 bytes, correct header", FlxHeader(0), false},
        {"129 bytes, no entries", withByte(128, 0), true},
        {"empty file", Bytes{}, false},
        {"byte 12 wrong", withByte(12, 0x1B), false},
        {"byte 81 wrong", withByte(81, 0x00), false},
        {"byte 11 is free", withByte(11, 0xFF), true},
        {"byte 82 is free", withByte(82, 0xFF), true},
        {"byte 83 is free", withByte(83, 0xFF), true},
        {"byte 88 is free", withByte(88, 0xFF), true},
        {"byte 127 is free", withByte(127, 0xFF), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.file), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(listener.tree, std::vector<std::string>{path}) << c.what;
            EXPECT_EQ(archive.BlockCount(), 0u) << c.what;
        } else {
            EXPECT_TRUE(listener.tree.empty()) << c.what;
            EXPECT_TRUE(archive.File().IsOpen()) << c.what;  // left open until the next open
        }
    }
}

TEST_F(IndexTest, MissingFileLeavesNothingOpen) {
    EXPECT_FALSE(archive.OpenArchive(dir.File("absent.flx"), listener));
    EXPECT_FALSE(archive.File().IsOpen());
    EXPECT_TRUE(listener.tree.empty());
}

TEST_F(IndexTest, WhatTheListenerHearsOfASuccessfulOpen) {
    Layout l;
    l.entries = {{0, 0}, {0, 0}, {200, 100}, {0, 0}, {300, 6}};
    l.tail = Bytes(200 - 128 - 40, 0);
    Bytes block = Block({{0x80000010, 60}, {20, 51}});
    l.tail.insert(l.tail.end(), block.begin(), block.end());
    l.tail.resize(300 - 168, 0);
    Bytes empty = Block({});
    l.tail.insert(l.tail.end(), empty.begin(), empty.end());
    ASSERT_TRUE(Open(Build(l)));

    EXPECT_EQ(listener.steps, (std::vector<std::string>{"started", "block 0 2", "block 1 4"}));

    EXPECT_EQ(archive.BlockCount(), 2u);
    EXPECT_EQ(archive.BlockEntry(0), 2u);
    EXPECT_EQ(archive.BlockEntry(1), 4u);
    EXPECT_EQ(archive.Block(0).Offset, 200u);
    EXPECT_EQ(archive.BlockInfo(0).FrameCount(), 2);
    EXPECT_EQ(archive.BlockInfo(0).BlockHeader[0], 0xDE);
    EXPECT_EQ(archive.BlockInfo(0).Frames[0].Offset, 0x10u);  // bit 31 cleared
    EXPECT_EQ(archive.BlockInfo(0).Frames[1].Size, 51u);
    EXPECT_EQ(archive.Locate(0, 0).Position, 216u);
    EXPECT_TRUE(archive.BlockInfo(1).Frames.empty());
    EXPECT_TRUE(archive.BlockInfo(1).FramesRead);
}

TEST_F(IndexTest, OddButValidEntries) {
    // A block at offset 0 reads its header from the start of the file, where
    // bytes 4 and 5 hold the frame count; a block of size 0 is still a block.
    Bytes file = FlxHeader(2);
    file[4] = 1;  // frame count 1 for the block at offset 0
    file[5] = 0;
    PutU32(file, 0);
    PutU32(file, 100);
    PutU32(file, 144);
    PutU32(file, 0);
    Bytes block = Block({});
    file.insert(file.end(), block.begin(), block.end());
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(listener.tree, (std::vector<std::string>{path, "0", "1"}));
    EXPECT_EQ(archive.BlockInfo(0).FrameCount(), 1);
    // The frame table of the block at offset 0 is header bytes 6 to 13.
    EXPECT_EQ(archive.BlockInfo(0).Frames[0].Offset, 0u);
    EXPECT_EQ(archive.BlockInfo(0).Frames[0].Size, 0x1A1A0000u);
}

TEST_F(IndexTest, EntryNumbersAreHexWithoutLeadingZeros) {
    Layout l;
    l.entries.assign(4097, {0, 0});
    const uint32_t body = 128 + 8 * 4097;
    for (uint32_t e : {10u, 255u, 4096u}) l.entries[e] = {body, 6};
    l.tail = Block({});
    ASSERT_TRUE(Open(Build(l)));
    EXPECT_EQ(listener.tree, (std::vector<std::string>{path, "A", "FF", "1000"}));
    EXPECT_EQ(archive.BlockCount(), 3u);
}

TEST_F(IndexTest, FailuresLeaveWhatWasRead) {
    // Each failure is recorded with the block's entry number and offset (or
    // the entry table's end) where the check failed.
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> children;
        FaultKind kind;
        uint32_t entry;
        uint64_t offset;
    };
    auto blocks = [](int good, const Bytes& last) {
        Layout l;
        const uint32_t body = 128 + 8 * uint32_t(good + 1);
        for (int i = 0; i < good; ++i) l.entries.push_back({body, 6});
        l.entries.push_back({body + 6, 100});
        l.tail = Block({});
        l.tail.insert(l.tail.end(), last.begin(), last.end());
        return Build(l);
    };
    Bytes fourTable = Block({{0, 60}, {0, 60}});
    fourTable.resize(fourTable.size() - 3);
    const Case cases[] = {
        {"fourth block's frame table cut short", blocks(3, fourTable), {"0", "1", "2"}, FaultKind::BlockCut, 3, 166},
        {"block header cut short", blocks(1, Bytes{1, 2, 3}), {"0"}, FaultKind::BlockCut, 1, 150},
        {"65535 frames claimed, table cut short", blocks(2, Bytes{0, 0, 0, 0, 0xFF, 0xFF, 1, 2}), {"0", "1"},
         FaultKind::BlockCut, 2, 158},
        {"block beyond the end", [] { Layout l; l.entries = {{0x7FFFFFF0, 6}}; l.tail = Bytes(10, 0);
                                      return Build(l); }(), {}, FaultKind::BlockCut, 0, 0x7FFFFFF0},
        {"entry table cut short", [] { Bytes b = FlxHeader(3); b.resize(128 + 20); return b; }(), {},
         FaultKind::EntryTableCut, 0, 152},
        {"4 billion entries in a small file", [] { Bytes b = FlxHeader(0xFFFFFFFF); b.resize(200); return b; }(), {},
         FaultKind::EntryTableCut, 0, 128 + 8 * uint64_t(0xFFFFFFFF)},
        {"100 million entries in a small file", [] { Bytes b = FlxHeader(100000000); b.resize(200); return b; }(), {},
         FaultKind::EntryTableCut, 0, 128 + 800000000ull},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Open(c.file)) << c.what;
        std::vector<std::string> tree = {path};
        tree.insert(tree.end(), c.children.begin(), c.children.end());
        EXPECT_EQ(listener.tree, tree) << c.what;
        EXPECT_FALSE(archive.Loaded()) << c.what;
        EXPECT_TRUE(archive.File().IsOpen()) << c.what;
        const Fault& fault = archive.LastError();
        EXPECT_EQ(fault.Kind, c.kind) << c.what;
        EXPECT_EQ(fault.Entry, c.entry) << c.what;
        EXPECT_EQ(fault.Offset, c.offset) << c.what;
        EXPECT_EQ(fault.FileSize, c.file.size()) << c.what;
        EXPECT_EQ(fault.Path, path) << c.what;
    }
}

// Files that are no archive at all: the fault says why, with the system's
// reason where there is one, and a later success clears it.
TEST_F(IndexTest, FilesThatAreNoArchiveSayWhy) {
    EXPECT_FALSE(archive.OpenArchive(dir.File("absent.flx")));
    EXPECT_EQ(archive.LastError().Kind, FaultKind::CannotOpen);
    EXPECT_EQ(DescribeFault(archive.LastError()), "cannot open " + dir.File("absent.flx") + ": No such file or directory");

    EXPECT_FALSE(archive.OpenArchive(dir.Path().string()));
    EXPECT_EQ(archive.LastError().Kind, FaultKind::IsFolder);
    EXPECT_FALSE(archive.OpenArchive("/dev/null"));
    EXPECT_EQ(archive.LastError().Kind, FaultKind::TooShort);  // a device is read as it comes: nothing

    EXPECT_FALSE(Open(FlxHeader(0)));  // exactly 128 bytes
    EXPECT_EQ(DescribeFault(archive.LastError()),
              path + " is not an FLX archive: it is 128 bytes long, not longer than the 128-byte header");
    Bytes bad = FlxHeader(0);
    bad.push_back(0);
    bad[40] = 0x1B;
    EXPECT_FALSE(Open(bad));
    EXPECT_EQ(DescribeFault(archive.LastError()), path + " is not an FLX archive: header byte 0x28 is 0x1B, not 0x1A");

    bad[40] = 0x1A;
    ASSERT_TRUE(Open(bad));
    EXPECT_FALSE(archive.LastError());
}

// Opens with the address space limited to 1 GiB; exits 0 when the open fails.
void OpenWithAddressSpaceLimit(const std::string& path) {
    rlimit limit{1ull << 30, 1ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    TArchive a;
    std::_Exit(a.OpenArchive(path) ? 1 : 0);
}

TEST_F(IndexTest, HugeCountsFailWithoutReservingMemory) {
    // With the address space limited, reserving a table for the claimed count
    // would throw; the count is checked against the file first.
    Bytes b = FlxHeader(0xFFFFFFFF);
    b.resize(200);
    testing::WriteBytes(path, b);
    EXPECT_EXIT(OpenWithAddressSpaceLimit(path), ::testing::ExitedWithCode(0), "");
}

TEST_F(IndexTest, ASecondOpenStartsByClosing) {
    Layout l;
    l.entries = {{136, 6}};
    l.tail = Block({});
    ASSERT_TRUE(Open(Build(l)));
    EXPECT_FALSE(archive.OpenArchive(dir.File("absent.flx")));
    EXPECT_FALSE(archive.Loaded());
    EXPECT_EQ(archive.BlockCount(), 0u);
    EXPECT_TRUE(archive.Blocks().empty());
    EXPECT_TRUE(archive.BlockInfos().empty());
}

TEST_F(IndexTest, AListenerThatSaysStopEndsIndexingUnloaded) {
    Layout l;
    l.entries = {{152, 6}, {152, 6}, {152, 6}};
    l.tail = Block({});
    testing::WriteBytes(path, Build(l));
    listener.StopAfter(2);
    EXPECT_FALSE(archive.OpenArchive(path, listener));
    EXPECT_EQ(listener.steps, (std::vector<std::string>{"started", "block 0 0", "block 1 1"}));
    EXPECT_FALSE(archive.Loaded());
    EXPECT_EQ(archive.LastError().Kind, FaultKind::IndexingStopped);
    EXPECT_EQ(DescribeFault(archive.LastError()), "indexing " + path + " was stopped");
}

TEST_F(IndexTest, LoadFrameFollowsTheTables) {
    const Bytes record = testing::FrameRecord(0, 2, 1, {4}, {0x00, 0x02, 0x31, 0x32});
    Layout l;
    l.entries = {{0, 0}, {144, 0}};
    l.tail = Block({{0x80000000 | 20, uint32_t(record.size())}});
    l.tail.resize(20, 0);
    l.tail.insert(l.tail.end(), record.begin(), record.end());
    ASSERT_TRUE(Open(Build(l)));
    Spr s;
    ASSERT_TRUE(archive.LoadFrame(0, 0, s));
    EXPECT_EQ(s.Raw, record);
    ASSERT_TRUE(s.Decode());
    EXPECT_EQ(s.Pixels, (Bytes{0x31, 0x32}));
    EXPECT_TRUE(archive.File().IsOpen());
}

}  // namespace
}  // namespace tessaron
