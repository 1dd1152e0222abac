// The index of an open FLX archive: header, blocks (the non-empty entries)
// and every block's frame table.  Frame records are read on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/dynamic_array.h"
#include "core/archive/frame_table_store.h"
#include "core/archive/index_listener.h"
#include "core/archive/records.h"
#include "core/files/file.h"
#include "core/wording/fault.h"

namespace tessaron {

struct FrameLocation {
    uint64_t Position = 0;  // absolute file position of the record
    uint32_t Size = 0;      // record length
};

// Whether the file at `path` begins as an archive does: it opens, is a
// file longer than the header, and the header carries the signature.  Only
// the header is read, so a viewer can refuse a file that is no archive
// before it lets go of the one it has open.  A pipe or a device cannot be
// looked at without being used up: it passes, and the open tells.
// FaultKind::None when it passes, else why not, worded as OpenArchive's.
Fault ProbeArchive(const std::string& path);

class IndexReader;

class TArchive {
public:
    TArchive() = default;
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;
    ~TArchive();

    // Whether the frame tables are held once read.  Dropped, every block's
    // table is read and checked as usual but not held (its Frames stay
    // empty), so that the index does not grow with the number of frames:
    // for tools that walk the archive once, reading each table again with
    // ReadFrameTable.
    enum class FrameTables { Keep, Drop };

    // Indexes the archive at `path`, first closing whatever is open, and
    // tells `listener` what it finds.  True when the whole index was read;
    // Loaded() then holds.  Failures (and a listener that stops it) leave
    // the state as far as it had come; LastError() says why.
    bool OpenArchive(const std::string& path, IndexListener& listener, FrameTables tables = FrameTables::Keep);
    bool OpenArchive(const std::string& path, FrameTables tables = FrameTables::Keep);
    // Why the last OpenArchive or LoadFrame failed (FaultKind::None after a
    // success), with the numbers the failed check saw.
    const Fault& LastError() const { return lastError_; }
    // The entry count the header claims.
    uint32_t EntryCount() const;

    // An archive is open and fully indexed.
    bool Loaded() const { return FLoaded; }
    // The open archive; its handle belongs to this index.
    const TFile& File() const { return FFile; }
    // Blocks are the non-empty entries, in archive order.
    uint32_t BlockCount() const { return FBlockCount; }
    // The entry number of block `block`.
    uint32_t BlockEntry(uint32_t block) const { return FBlockIndex[block]; }
    const TFlxEntry& Block(uint32_t block) const { return FBlocks[block]; }
    const TSBInfo& BlockInfo(uint32_t block) const { return FBlockInfo[block]; }
    // Whether the blocks' frame tables are held (FrameTables::Keep).
    bool HoldsFrameTables() const { return holdsFrameTables_; }
    // The whole tables, as far as indexing came.
    const std::vector<TFlxEntry>& Blocks() const { return FBlocks; }
    const std::vector<TSBInfo>& BlockInfos() const { return FBlockInfo; }
    const DynamicArray<uint32_t>& BlockIndex() const { return FBlockIndex; }

    // Forgets the open archive.
    void CloseArchive();

    // Where frame `frame` of block `block` is stored.  Both must be in range.
    FrameLocation Locate(uint32_t block, uint32_t frame) const;
    const TFrameEntry& Frame(uint32_t block, uint32_t frame) const {
        return FBlockInfo[block].Frames[frame];
    }
    uint32_t FrameCount(uint32_t block) const {
        return static_cast<uint32_t>(FBlockInfo[block].Frames.size());
    }

    // Reads block `block`'s frame table from the file again, with positioned
    // reads that leave the shared position alone; false when it cannot be
    // read whole, `why` (when given) then saying why: the system's reason
    // (ReadFailed), or a file cut short since it was indexed (BlockCut).
    // Works whether or not the tables are held.
    bool ReadFrameTable(uint32_t block, std::vector<TFrameEntry>& frames, Fault* why = nullptr) const;

    // Seeks FFile to the frame and loads its record into `sprite` through a
    // copy of the handle (the way the viewer reads a frame).
    bool LoadFrame(uint32_t block, uint32_t frame, class Spr& sprite);

private:
    bool ReadHeader(IndexReader& reader);
    bool ReadEntryTable(IndexReader& reader);
    bool ReadFrameTables(IndexReader& reader, IndexListener& listener, FrameTables tables);
    bool Fail(FaultKind kind, int error = 0);
    bool ReadFailed(FaultKind shortKind, int error);

    bool FLoaded = false;
    TFile FFile;  // does not own its handle; the index closes it
    uint8_t FHeader[kFlxHeaderSize] = {};
    std::vector<TFlxEntry> FBlocks;      // non-empty entries, archive order
    uint32_t FBlockCount = 0;
    std::vector<TSBInfo> FBlockInfo;     // one per block
    FrameTableStore frameTables_;        // what FBlockInfo's Frames point into
    DynamicArray<uint32_t> FBlockIndex;  // entry number of each block
    bool holdsFrameTables_ = true;
    Fault lastError_;
    std::string path_;  // as OpenArchive was given it, for messages
};

}  // namespace tessaron
