// The archive with some frames replaced or added, laid out so that every
// byte that does not have to change stays as it was: blocks without changes
// keep their bodies where they are, a block with changes gets a new body
// after the old end of the file (its header's first word and its untouched
// records' bytes kept, its frame table written anew), and the header keeps
// its uninterpreted bytes.  Old bodies of changed blocks that end the file
// are dropped, so that importing into the same block again replaces the
// body the last import appended.  Importing frames equal to the stored ones
// therefore gives the archive back byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/archive/archive.h"
#include "core/import/import_types.h"
#include "core/limits.h"

namespace tessaron::import {

// The coding of a changed frame's new record: that of the record it
// replaces (new frames: runs), or one for all.
enum class CodingChoice { Keep, Plain, Runs };

// What the new archive does with one frame a file brought.
struct FrameOutcome {
    enum class Kind { Replaced, Added, Unchanged };
    Kind What = Kind::Unchanged;
    std::string File;
    uint32_t Entry = 0, Frame = 0;
};

// "replaced", "added", "unchanged".
const char* OutcomeName(FrameOutcome::Kind kind);

struct RebuildCounts {
    size_t Replaced = 0;    // stored frames given new records
    size_t Added = 0;       // frames added after a block's last one (new blocks' too)
    size_t BlocksMade = 0;  // entries that had no block
    size_t Unchanged = 0;   // inputs equal to the stored frame
};


// Where the rebuild reads the archive: the file itself, read as needed, or
// its bytes in memory.
class ArchiveBytes {
public:
    virtual ~ArchiveBytes() = default;
    virtual uint64_t Size() const = 0;
    // Fills `out` from `position` on; false when not all of it is there,
    // errno then holding the system's reason, or 0 when the bytes are not
    // (or no longer) in the file.
    virtual bool Read(uint64_t position, std::span<uint8_t> out) const = 0;
};

class ArchiveInMemory : public ArchiveBytes {
public:
    explicit ArchiveInMemory(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(uint64_t position, std::span<uint8_t> out) const override;

private:
    std::span<const uint8_t> bytes_;
};

class ArchiveInFile : public ArchiveBytes {
public:
    // The file's length is taken once: what the index was read from.
    explicit ArchiveInFile(const TFile& file);
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t position, std::span<uint8_t> out) const override;

private:
    const TFile& file_;
    uint64_t size_ = 0;
};

// Where the rebuild keeps new records from the moment they are made until
// the new archive is written, so that memory holds one frame at a time
// however many an import brings.
class RecordSpool {
public:
    // `out` is the file the records are kept for, named when one cannot be
    // kept.
    explicit RecordSpool(std::string out = {}) : out_(std::move(out)) {}
    virtual ~RecordSpool() = default;
    const std::string& Out() const { return out_; }
    // Appends a record; its offset in the spool, or nothing when it cannot
    // be kept (errno telling why).
    virtual std::optional<uint64_t> Keep(std::span<const uint8_t> record) = 0;
    // Fills `out` from `offset` on; false when it cannot.
    virtual bool Read(uint64_t offset, std::span<uint8_t> out) const = 0;
    // Where the records are kept, for a message ("a scratch file in /tmp").
    virtual std::string Where() const = 0;

private:
    std::string out_;
};

class SpoolInMemory : public RecordSpool {
public:
    std::optional<uint64_t> Keep(std::span<const uint8_t> record) override;
    bool Read(uint64_t offset, std::span<uint8_t> out) const override;
    std::string Where() const override { return "memory"; }

private:
    std::vector<uint8_t> bytes_;
};

// One piece of the new archive: bytes the rebuild holds, or a range of the
// archive or of the spool to be copied as it is.
struct ArchivePiece {
    enum class From { Held, Archive, Spool };
    std::span<const uint8_t> Bytes;  // Held
    From Source = From::Held;
    uint64_t Offset = 0;             // the range, from the archive or the spool
    uint64_t Size = 0;
    uint64_t Length() const { return Source == From::Held ? Bytes.size() : Size; }
};

class ArchiveRebuild {
public:
    // `bytes` is the whole archive file and `index` its index, opened with
    // the frame tables held; both must outlive the rebuild, as must `spool`.
    ArchiveRebuild(const ArchiveBytes& bytes, const TArchive& index, CodingChoice coding, RecordSpool& spool);

    // Takes what one file brings for one frame.  A frame equal to the stored
    // one is counted and dropped; any other is encoded (or, for a record,
    // checked) at once and put in the spool.  Fails for a second input for
    // the same frame, for a record that cannot be decoded, for entry or
    // frame numbers beyond what an archive can hold, for a block or an
    // archive that the new records alone would take beyond 2 GiB, and when
    // the spool cannot keep the record.
    std::optional<ImportError> Add(FrameInput input);

    // Lays out the new archive.  Fails for frames that would leave a gap
    // after a block's last frame, for an entry table that cannot grow, for
    // untouched records of a changed block that lie outside the file, and
    // for an archive beyond 2 GiB.
    std::optional<ImportError> Finish();

    // Called for every frame once its fate is known: an unchanged one as it
    // is taken, the others by Finish, block after block.
    void TellFrames(std::function<void(const FrameOutcome&)> tell) { tell_ = std::move(tell); }

    // After a successful Finish: the new archive, as pieces to be written in
    // order (ranges of the archive and of the spool, and bytes held here).
    const std::vector<ArchivePiece>& Pieces() const { return pieces_; }
    uint64_t Size() const;
    const RebuildCounts& Counts() const { return counts_; }

private:
    struct NewFrame {
        uint64_t SpoolOffset = 0;  // the record, in the spool
        uint32_t Size = 0;
        std::string File;
    };
    struct EntryPlan {
        std::map<uint32_t, NewFrame> Frames;  // by frame number
        uint64_t NewBytes = 0;                // their records' bytes
    };

    std::optional<uint32_t> BlockOf(uint32_t entry) const;
    std::optional<ImportError> StoredRecord(uint32_t block, uint32_t frame,
                                            std::optional<std::vector<uint8_t>>& record) const;
    std::string LeftAsItWas() const;
    std::optional<ImportError> MakeRecord(FrameInput& input, std::optional<uint32_t> block,
                                          std::vector<uint8_t>& record, bool& unchanged) const;
    std::optional<ImportError> CheckLimits(const FrameInput& input, uint64_t recordSize) const;
    std::optional<ImportError> CheckNoGap(uint32_t entry, const EntryPlan& plan) const;
    uint64_t KeptEnd() const;
    std::optional<ImportError> BuildBody(uint32_t entry, const EntryPlan& plan, std::vector<uint8_t>& head,
                                         std::vector<ArchivePiece>& records, uint64_t& length) const;

    const ArchiveBytes& bytes_;
    const TArchive& index_;
    CodingChoice coding_;
    RecordSpool& spool_;
    std::unordered_map<uint32_t, uint32_t> blockOfEntry_;
    std::map<std::pair<uint32_t, uint32_t>, std::string> seen_;  // every frame given, with its file
    std::map<uint32_t, EntryPlan> plans_;                       // entries with new records
    RebuildCounts counts_;
    std::function<void(const FrameOutcome&)> tell_;
    uint64_t newBytes_ = 0;  // the new records' bytes so far
    std::deque<std::vector<uint8_t>> owned_;
    std::vector<ArchivePiece> pieces_;
};

}  // namespace tessaron::import
