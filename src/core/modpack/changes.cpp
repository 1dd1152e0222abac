/*
 * Compares two archives frame by frame by the bytes of their records. CompareArchives maps each
 * archive's blocks by entry number and merges both maps into one map of entries. For each entry,
 * BlockComparison walks the frames up to the larger of the two frame counts and appends an added,
 * removed or changed FrameChange. Because std::map is ordered, the changes come out by entry and
 * then by frame. RecordReader uses the same entry map and ReadAt to fetch single records.
 */
#include "core/modpack/changes.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <map>

#include "core/files/sha256.h"
#include "core/wording/counts.h"
#include "core/wording/fault.h"
#include "core/wording/naming.h"

namespace tessaron::modpack {
namespace {

// Every block's position by its entry number.
std::map<uint32_t, uint32_t> BlocksByEntry(const TArchive& archive) {
    std::map<uint32_t, uint32_t> blocks;
    // emplace keeps the first block found for an entry; a later block with the same entry number
    // is ignored.
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) blocks.emplace(archive.BlockEntry(b), b);
    return blocks;
}

// False with errno saying why: 0 when the file ended first.
bool ReadAt(const TArchive& archive, uint32_t block, uint32_t frame, std::vector<uint8_t>& record) {
    const FrameLocation where = archive.Locate(block, frame);
    record.resize(where.Size);
    // errno is cleared first. A short read that sets no error therefore leaves 0, which Unreadable
    // words as "cannot be read whole".
    errno = 0;
    return archive.File().ReadAt(record.data(), record.size(), where.Position) == int64_t(record.size());
}

// The frames of one block, which either archive may lack (`none`).
class BlockComparison {
public:
    BlockComparison(const TArchive& base, const TArchive& modded, std::vector<FrameChange>& changes,
                    const ArchiveNames& names)
        : base_(base), modded_(modded), changes_(changes), names_(names) {}

    bool Compare(uint32_t entry, const uint32_t* baseBlock, const uint32_t* moddedBlock, std::string& problem) {
        const uint32_t baseCount = baseBlock ? base_.FrameCount(*baseBlock) : 0;
        const uint32_t moddedCount = moddedBlock ? modded_.FrameCount(*moddedBlock) : 0;
        // Frames past the smaller count exist in only one archive and become added or removed.
        for (uint32_t f = 0; f < std::max(baseCount, moddedCount); ++f) {
            FrameChange change;
            change.Entry = entry;
            change.Frame = f;
            if (f < baseCount && !ReadAt(base_, *baseBlock, f, baseRecord_)) {
                problem = "frame " + FrameRowName(entry, f) + " of " + names_.Base + " " + Unreadable(errno);
                return false;
            }
            if (f < moddedCount && !ReadAt(modded_, *moddedBlock, f, moddedRecord_)) {
                problem = "frame " + FrameRowName(entry, f) + " of " + names_.Modded + " " + Unreadable(errno);
                return false;
            }
            // An added frame never reads baseRecord_. That buffer may still hold an earlier
            // frame's bytes, which are not used.
            if (f >= baseCount) {
                change.Kind = ChangeKind::Added;
            } else if (f >= moddedCount) {
                change.Kind = ChangeKind::Removed;
            } else if (baseRecord_ == moddedRecord_) {
                // Identical records make no change. Differing ones keep the default kind, Changed.
                continue;
            }
            // The size is cut to 32 bits. A removed frame has no modded record, so its base
            // record's size is used.
            change.Size = uint32_t(change.Kind == ChangeKind::Removed ? baseRecord_.size() : moddedRecord_.size());
            if (change.Kind != ChangeKind::Added) change.BaseSha256 = Sha256Hex(baseRecord_);
            changes_.push_back(std::move(change));
        }
        return true;
    }

private:
    const TArchive& base_;
    const TArchive& modded_;
    std::vector<FrameChange>& changes_;
    const ArchiveNames& names_;
    // Reused for every frame so that each comparison does not allocate afresh.
    std::vector<uint8_t> baseRecord_, moddedRecord_;
};

}  // namespace

const char* ChangeName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Added: return "added";
        case ChangeKind::Changed: return "changed";
        case ChangeKind::Removed: return "removed";
    }
    // Reached only for a value outside the three named kinds.
    return "changed";
}

std::string ChangeCountsText(const std::vector<FrameChange>& changes) {
    size_t counts[3] = {};
    // The kinds' values 0 to 2 index the counts directly.
    for (const FrameChange& change : changes) ++counts[size_t(change.Kind)];
    return std::to_string(counts[size_t(ChangeKind::Changed)]) + " changed, " +
           std::to_string(counts[size_t(ChangeKind::Added)]) + " added and " +
           Plural(counts[size_t(ChangeKind::Removed)], "removed frame");
}

bool CompareArchives(const TArchive& base, const TArchive& modded, std::vector<FrameChange>& changes,
                     std::string& problem, const ArchiveNames& names) {
    changes.clear();
    const std::map<uint32_t, uint32_t> baseBlocks = BlocksByEntry(base);
    const std::map<uint32_t, uint32_t> moddedBlocks = BlocksByEntry(modded);
    std::map<uint32_t, std::pair<const uint32_t*, const uint32_t*>> entries;
    // The pointers point into baseBlocks and moddedBlocks, which outlive every use below. A side
    // that lacks the entry stays null.
    for (const auto& [entry, block] : baseBlocks) entries[entry].first = &block;
    for (const auto& [entry, block] : moddedBlocks) entries[entry].second = &block;
    BlockComparison comparison(base, modded, changes, names);
    for (const auto& [entry, blocks] : entries)
        if (!comparison.Compare(entry, blocks.first, blocks.second, problem)) return false;
    return true;
}

RecordReader::RecordReader(const TArchive& archive) : archive_(archive), blocks_(BlocksByEntry(archive)) {}

std::string Unreadable(int error) {
    return error != 0 ? std::string("cannot be read: ") + std::strerror(error) : "cannot be read whole";
}

RecordReader::Result RecordReader::Read(uint32_t entry, uint32_t frame, std::vector<uint8_t>& record) const {
    const auto block = blocks_.find(entry);
    // Missing covers both an entry with no block and a frame past the block's count.
    if (block == blocks_.end() || frame >= archive_.FrameCount(block->second)) return Result::Missing;
    return ReadAt(archive_, block->second, frame, record) ? Result::Read : Result::Unreadable;
}

}  // namespace tessaron::modpack
