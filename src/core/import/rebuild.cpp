#include "core/import/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron::import {

const char* OutcomeName(FrameOutcome::Kind kind) {
    switch (kind) {
    case FrameOutcome::Kind::Replaced: return "replaced";
    case FrameOutcome::Kind::Added: return "added";
    case FrameOutcome::Kind::Unchanged: return "unchanged";
    }
    return "";
}
namespace {

constexpr uint32_t kFrameFlagBit = ~kFrameOffsetMask;

std::string Name(uint32_t entry, uint32_t frame) { return "frame " + FrameRowName(entry, frame); }

// Why the archive cannot be read where its index says it can: the system's
// reason, or (errno 0) a file that is shorter than when it was indexed.
std::string ReadFailure(int error) {
    return error != 0 ? std::string("cannot be read: ") + std::strerror(error) : "changed while it was being read";
}

bool SamePixels(const Spr& stored, const FrameImage& picture) {
    const bool storedEmpty = stored.Pixels.empty(), pictureEmpty = picture.Width() == 0 || picture.Height() == 0;
    if (storedEmpty || pictureEmpty) return storedEmpty && pictureEmpty;
    if (stored.Width() != picture.Width() || stored.Height() != picture.Height()) return false;
    const uint32_t width = picture.Width();
    for (uint32_t y = 0; y < picture.Height(); ++y)
        if (std::memcmp(stored.Pixels.data() + size_t(y) * width, picture.ScanLine(y), width) != 0) return false;
    return true;
}

}  // namespace

std::optional<uint64_t> SpoolInMemory::Keep(std::span<const uint8_t> record) {
    const uint64_t offset = bytes_.size();
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    return offset;
}

bool SpoolInMemory::Read(uint64_t offset, std::span<uint8_t> out) const {
    if (!RangeFits(offset, out.size(), bytes_.size())) return false;
    std::copy_n(bytes_.begin() + long(offset), out.size(), out.begin());
    return true;
}

bool ArchiveInMemory::Read(uint64_t position, std::span<uint8_t> out) const {
    if (!RangeFits(position, out.size(), bytes_.size())) {
        errno = 0;
        return false;
    }
    std::copy_n(bytes_.begin() + long(position), out.size(), out.begin());
    return true;
}

ArchiveInFile::ArchiveInFile(const TFile& file) : file_(file) { size_ = uint64_t(std::max<int64_t>(file.Length(), 0)); }

bool ArchiveInFile::Read(uint64_t position, std::span<uint8_t> out) const {
    errno = 0;
    if (!RangeFits(position, out.size(), size_)) return false;
    const int64_t got = file_.ReadAt(out.data(), out.size(), position);
    if (got >= 0) errno = 0;  // ended early: the file is shorter than when it was indexed
    return got == int64_t(out.size());
}

ArchiveRebuild::ArchiveRebuild(const ArchiveBytes& bytes, const TArchive& index, CodingChoice coding,
                               RecordSpool& spool)
    : bytes_(bytes), index_(index), coding_(coding), spool_(spool) {
    for (uint32_t b = 0; b < index.BlockCount(); ++b) blockOfEntry_[index.BlockEntry(b)] = b;
}

std::optional<uint32_t> ArchiveRebuild::BlockOf(uint32_t entry) const {
    const auto it = blockOfEntry_.find(entry);
    if (it == blockOfEntry_.end()) return std::nullopt;
    return it->second;
}

// A record the index places outside the file is damaged: it is left empty,
// and the frame is made anew.  One inside the file that cannot be read is
// not: the system failed or the file changed, and the import stops rather
// than put a made-up record in its place.
std::optional<ImportError> ArchiveRebuild::StoredRecord(uint32_t block, uint32_t frame,
                                                        std::optional<std::vector<uint8_t>>& record) const {
    record.reset();
    const FrameLocation at = index_.Locate(block, frame);
    if (!RangeFits(at.Position, at.Size, bytes_.Size())) return std::nullopt;
    std::vector<uint8_t> bytes(at.Size);
    if (!bytes_.Read(at.Position, bytes)) {
        const int error = errno;
        const std::string frameName = Name(index_.BlockEntry(block), frame);
        if (error == 0)
            return ImportError{{}, frameName + ": its record of " + std::to_string(at.Size) + " bytes at offset " +
                                       HexNumber(at.Position) + " cannot be read whole: the archive " +
                                       ReadFailure(error) + LeftAsItWas()};
        Fault unreadable;
        unreadable.Kind = FaultKind::RecordUnreadable;
        unreadable.Entry = index_.BlockEntry(block);
        unreadable.Frame = frame;
        unreadable.Offset = at.Position;
        unreadable.Size = at.Size;
        unreadable.Errno = error;
        ImportError failed = FaultError(unreadable, frameName);
        failed.Reason += LeftAsItWas();
        return failed;
    }
    record = std::move(bytes);
    return std::nullopt;
}

// What a message about the archive adds about OUT, which a failed run never
// touches.
std::string ArchiveRebuild::LeftAsItWas() const {
    return spool_.Out().empty() ? std::string() : ", and " + spool_.Out() + " is left as it was";
}

uint64_t ArchiveRebuild::Size() const {
    uint64_t total = 0;
    for (const auto& piece : pieces_) total += piece.Length();
    return total;
}

std::optional<ImportError> ArchiveRebuild::Add(FrameInput input) {
    Fault fault = ImportFaultOf(FaultKind::None, input.Entry, input.Frame);
    if (input.Entry >= kMaxImportEntries) {
        fault.Kind = FaultKind::EntryBeyondImport;
        fault.Count = kMaxImportEntries;
        return ImportFault(input.File, fault);
    }
    if (input.Frame >= kMaxBlockFrames) {
        fault.Kind = FaultKind::FrameBeyondBlock;
        fault.Count = kMaxBlockFrames;
        return ImportFault(input.File, fault);
    }
    const auto [it, fresh] = seen_.emplace(std::pair(input.Entry, input.Frame), input.File);
    if (!fresh) {
        fault.Kind = FaultKind::FrameGivenTwice;
        fault.Path = it->second;
        return ImportFault(input.File, fault);
    }

    const std::optional<uint32_t> block = BlockOf(input.Entry);
    std::vector<uint8_t> record;
    bool unchanged = false;
    if (auto error = MakeRecord(input, block, record, unchanged)) return error;
    if (unchanged) {
        ++counts_.Unchanged;
        if (tell_) tell_({FrameOutcome::Kind::Unchanged, input.File, input.Entry, input.Frame});
        return std::nullopt;
    }
    if (auto error = CheckLimits(input, record.size())) return error;
    const std::optional<uint64_t> kept = spool_.Keep(record);
    if (!kept) {
        fault.Kind = FaultKind::RecordNotKept;
        fault.Errno = errno;
        fault.Path = spool_.Where();
        return ImportFault(spool_.Out(), fault);
    }
    EntryPlan& plan = plans_[input.Entry];
    plan.Frames[input.Frame] = NewFrame{*kept, uint32_t(record.size()), std::move(input.File)};
    plan.NewBytes += record.size();
    newBytes_ += record.size();
    return std::nullopt;
}

// Checked as records come, not once they are all made: new records alone
// beyond what an archive or a block can address end the run at once.
std::optional<ImportError> ArchiveRebuild::CheckLimits(const FrameInput& input, uint64_t recordSize) const {
    if (kFlxHeaderSize + newBytes_ + recordSize > kMaxArchiveSize)
        return ImportFault(input.File, ImportFaultOf(FaultKind::NewRecordsTooLarge, input.Entry, input.Frame));
    const auto plan = plans_.find(input.Entry);
    const std::optional<uint32_t> block = BlockOf(input.Entry);
    uint64_t frames = std::max<uint64_t>(block ? index_.FrameCount(*block) : 0, uint64_t(input.Frame) + 1);
    uint64_t blockBytes = recordSize;
    if (plan != plans_.end()) {
        frames = std::max<uint64_t>(frames, plan->second.Frames.rbegin()->first + 1);
        blockBytes += plan->second.NewBytes;
    }
    if (kBlockHeaderSize + kTableEntrySize * frames + blockBytes > kMaxArchiveSize)
        return ImportFault(input.File, ImportFaultOf(FaultKind::BlockTooLargeWith, input.Entry, input.Frame));
    return std::nullopt;
}

// The new record for an input, or `unchanged` when it equals the stored one.
std::optional<ImportError> ArchiveRebuild::MakeRecord(FrameInput& input, std::optional<uint32_t> block,
                                                      std::vector<uint8_t>& record, bool& unchanged) const {
    const bool replaces = block && input.Frame < index_.FrameCount(*block);
    Spr stored;
    bool storedDecoded = false;
    if (replaces) {
        std::optional<std::vector<uint8_t>> bytes;
        if (auto error = StoredRecord(*block, input.Frame, bytes)) return error;
        if (bytes) {
            if (input.IsRecord && *bytes == input.Record) {
                unchanged = true;
                return std::nullopt;
            }
            stored.LoadFromBytes(*bytes);
            storedDecoded = !input.IsRecord && stored.Decode();
        }
    }
    if (input.IsRecord) {
        Spr check;
        check.LoadFromBytes(input.Record);
        if (!check.Decode()) {
            ImportError error = FaultError(check.LastError());
            error.File = input.File;
            error.Reason = "not a frame record that can be decoded: " + error.Reason;
            return error;
        }
        record = std::move(input.Record);
        return std::nullopt;
    }
    if (storedDecoded && SamePixels(stored, input.Pixels)) {
        // Same pixels: at most the header words change, and then only they.
        if (!input.Words || *input.Words == stored.Header.Kept()) {
            unchanged = true;
            return std::nullopt;
        }
        record = stored.Raw;
        const RecordHeader& s = stored.Header;
        WriteRecordHeader(MakeRecordHeader(s.Compression(), s.Width(), s.Height(), *input.Words),
                          std::span<uint8_t, kFrameHeaderSize>(record.data(), kFrameHeaderSize));
        return std::nullopt;
    }

    uint32_t compression = 1;  // runs: new frames, and frames whose record cannot be read
    if (coding_ == CodingChoice::Plain) compression = 0;
    if (coding_ == CodingChoice::Keep && stored.HasRecord()) compression = stored.Compression();
    HeaderWords words;
    if (input.Words) {
        words = *input.Words;
    } else if (stored.HasRecord()) {
        words = stored.Header.Kept();
    }
    // The word is stored as it is; any word but 0 codes runs, as the decoder reads it.
    record = writer::EncodeFrame(input.Pixels, static_cast<writer::Coding>(compression), words);
    return std::nullopt;
}

std::optional<ImportError> ArchiveRebuild::CheckNoGap(uint32_t entry, const EntryPlan& plan) const {
    const std::optional<uint32_t> block = BlockOf(entry);
    uint32_t next = block ? index_.FrameCount(*block) : 0;
    for (const auto& [frame, newFrame] : plan.Frames) {
        if (frame < next) continue;
        if (frame != next) {
            Fault gap = ImportFaultOf(block ? FaultKind::FrameGap : FaultKind::FrameGapNewBlock, entry, frame);
            gap.Count = next;
            return ImportFault(newFrame.File, gap);
        }
        ++next;
    }
    return std::nullopt;
}

// A block body: the 6-byte header (its first four bytes kept), the frame
// table and the records, new ones and untouched ones (each stored range
// once, so that frames that shared a record still share it).
std::optional<ImportError> ArchiveRebuild::BuildBody(uint32_t entry, const EntryPlan& plan,
                                                     std::vector<uint8_t>& head, std::vector<ArchivePiece>& records,
                                                     uint64_t& length) const {
    const std::optional<uint32_t> block = BlockOf(entry);
    const uint32_t storedCount = block ? index_.FrameCount(*block) : 0;
    const uint32_t count = std::max(storedCount, plan.Frames.rbegin()->first + 1);
    head.assign(kBlockHeaderSize + size_t(kTableEntrySize) * count, 0);
    if (block) std::memcpy(head.data(), index_.BlockInfo(*block).BlockHeader, 4);
    WriteLE16(&head[4], uint16_t(count));
    length = head.size();
    // Records follow the table in frame order; a range that continues the
    // one before is one piece with it.
    auto append = [&](ArchivePiece::From source, uint64_t from, uint32_t size) {
        if (!records.empty() && records.back().Source == source &&
            records.back().Offset + records.back().Size == from)
            records.back().Size += size;
        else
            records.push_back({{}, source, from, size});
        length += size;
    };

    std::map<std::pair<uint64_t, uint32_t>, uint32_t> placed;  // stored range -> offset in the body
    for (uint32_t f = 0; f < count; ++f) {
        uint32_t flags = 0;
        uint32_t offset = uint32_t(length);
        uint32_t size = 0;
        if (const auto it = plan.Frames.find(f); it != plan.Frames.end()) {
            size = it->second.Size;
            append(ArchivePiece::From::Spool, it->second.SpoolOffset, size);
        } else {
            const FrameLocation at = index_.Locate(*block, f);
            if (!RangeFits(at.Position, at.Size, bytes_.Size())) {
                Fault outside;
                outside.Kind = FaultKind::RecordOutsideFile;
                outside.Entry = entry;
                outside.Frame = f;
                outside.Offset = at.Position;
                outside.Size = at.Size;
                outside.FileSize = bytes_.Size();
                return FaultError(outside, Name(entry, f), "so its block cannot be rewritten");
            }
            size = at.Size;
            const auto [where, fresh] = placed.emplace(std::pair(at.Position, at.Size), offset);
            if (fresh)
                append(ArchivePiece::From::Archive, at.Position, at.Size);
            else
                offset = where->second;
        }
        if (f < storedCount) {
            const uint64_t tableAt = uint64_t(index_.Block(*block).Offset) + kBlockHeaderSize + kTableEntrySize * f;
            uint8_t stored[4];
            if (!bytes_.Read(tableAt, stored)) return ImportError{{}, ReadFailure(errno) + LeftAsItWas()};
            flags = ReadLE32(stored) & kFrameFlagBit;
        }
        if (length > kMaxArchiveSize) return ImportFault({}, ImportFaultOf(FaultKind::BlockTooLarge, entry));
        WriteLE32(&head[kBlockHeaderSize + kTableEntrySize * f], offset | flags);
        WriteLE32(&head[kBlockHeaderSize + kTableEntrySize * f + 4], size);
    }
    return std::nullopt;
}

namespace {

// The bytes a block's index points at: its header and frame table, and its
// records.
template <class Visit>
void ForEachRange(const TArchive& index, uint32_t block, Visit visit) {
    const uint64_t offset = index.Block(block).Offset;
    visit(offset, offset + kBlockHeaderSize + uint64_t(kTableEntrySize) * index.FrameCount(block));
    for (uint32_t f = 0; f < index.FrameCount(block); ++f) {
        const FrameLocation at = index.Locate(block, f);
        visit(at.Position, at.Position + at.Size);
    }
}

}  // namespace

// Where the kept part of the file may end: the old bodies of changed blocks
// at the end of the file are dropped, as long as no other block points into
// them, so that importing into the same block again and again does not
// grow the archive each time.  Everything before stays.
uint64_t ArchiveRebuild::KeptEnd() const {
    std::vector<std::pair<uint64_t, uint64_t>> changed;  // ranges of the blocks that get new bodies
    uint64_t usedByOthers = 0;
    for (uint32_t b = 0; b < index_.BlockCount(); ++b) {
        const bool replaced = plans_.count(index_.BlockEntry(b)) > 0;
        ForEachRange(index_, b, [&](uint64_t start, uint64_t end) {
            if (replaced)
                changed.emplace_back(start, end);
            else
                usedByOthers = std::max(usedByOthers, end);
        });
    }
    // Walk back from the end of the file over ranges of changed blocks, the
    // one that ends last first.
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    uint64_t cut = bytes_.Size();
    for (const auto& [start, end] : changed) {
        if (end < cut) break;
        cut = std::min(cut, start);
    }
    return std::min<uint64_t>(std::max(cut, usedByOthers), bytes_.Size());
}

std::optional<ImportError> ArchiveRebuild::Finish() {
    pieces_.clear();
    owned_.clear();
    const uint32_t storedEntries = index_.EntryCount();
    const uint64_t oldTableEnd = kFlxHeaderSize + uint64_t(kTableEntrySize) * storedEntries;
    std::vector<uint8_t>& table = owned_.emplace_back(oldTableEnd);
    if (!bytes_.Read(0, table)) return ImportError{{}, ReadFailure(errno)};
    uint32_t entries = storedEntries;
    for (const auto& [entry, plan] : plans_) {
        if (auto error = CheckNoGap(entry, plan)) return error;
        entries = std::max(entries, entry + 1);
    }
    const uint64_t newTableEnd = kFlxHeaderSize + uint64_t(kTableEntrySize) * entries;
    const uint64_t shift = newTableEnd - oldTableEnd;

    // Header and entry table; bodies behind the table move by `shift`.
    table.resize(newTableEnd, 0);
    WriteLE32(&table[kFlxCountOffset], entries);
    for (uint32_t b = 0; b < index_.BlockCount() && shift > 0; ++b) {
        const uint32_t entry = index_.BlockEntry(b);
        if (plans_.count(entry)) continue;  // gets a new body anyway
        const uint32_t offset = index_.Block(b).Offset;
        if (offset < oldTableEnd) {
            Fault inTheWay = ImportFaultOf(FaultKind::EntryTableCannotGrow, entry);
            inTheWay.Offset = offset;
            inTheWay.Count = entries;
            return ImportFault({}, inTheWay);
        }
        WriteLE32(&table[kFlxHeaderSize + kTableEntrySize * entry], uint32_t(offset + shift));
    }
    pieces_.push_back({table});
    const uint64_t keep = std::max(KeptEnd(), oldTableEnd);
    pieces_.push_back({{}, ArchivePiece::From::Archive, oldTableEnd, keep - oldTableEnd});

    uint64_t end = keep + shift;
    for (const auto& [entry, plan] : plans_) {
        std::vector<uint8_t>& head = owned_.emplace_back();
        std::vector<ArchivePiece> records;
        uint64_t length = 0;
        if (auto error = BuildBody(entry, plan, head, records, length)) return error;
        if (end + length > kMaxArchiveSize) return ImportFault({}, ImportFaultOf(FaultKind::ArchiveTooLarge));
        WriteLE32(&table[kFlxHeaderSize + kTableEntrySize * entry], uint32_t(end));
        WriteLE32(&table[kFlxHeaderSize + kTableEntrySize * entry + 4], uint32_t(length));
        end += length;
        pieces_.push_back({head});
        pieces_.insert(pieces_.end(), records.begin(), records.end());

        const std::optional<uint32_t> block = BlockOf(entry);
        const uint32_t storedCount = block ? index_.FrameCount(*block) : 0;
        if (!block) ++counts_.BlocksMade;
        for (const auto& [frame, made] : plan.Frames) {
            const bool replaced = frame < storedCount;
            ++(replaced ? counts_.Replaced : counts_.Added);
            if (tell_)
                tell_({replaced ? FrameOutcome::Kind::Replaced : FrameOutcome::Kind::Added, made.File, entry, frame});
        }
    }
    return std::nullopt;
}

}  // namespace tessaron::import
