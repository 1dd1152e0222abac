// Which frames a mod changed: two archives compared frame by frame, by the
// bytes of their records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/archive/archive.h"

namespace tessaron::modpack {

enum class ChangeKind { Added, Changed, Removed };

// "added", "changed", "removed": how listings and pack.json mark a change.
const char* ChangeName(ChangeKind kind);

struct FrameChange {
    uint32_t Entry = 0;
    uint32_t Frame = 0;
    ChangeKind Kind = ChangeKind::Changed;
    uint32_t Size = 0;      // of the modded record; of the base record for a removed frame
    std::string BaseSha256;  // of the base record; empty for an added frame
};

// What a read that failed says, from its errno: the system's reason, or
// that the file ended before what it was to read ("cannot be read whole").
std::string Unreadable(int error);

// "3 changed, 1 added and 2 removed frames": how many of each kind.
std::string ChangeCountsText(const std::vector<FrameChange>& changes);

// The frames of `modded` whose records differ from those of `base` at the
// same entry and frame number, those `base` lacks, and those `modded`
// lacks, ordered by entry and frame.  Both archives must hold their frame
// tables.  A record that cannot be read whole makes the comparison fail:
// `problem` then names the frame and the archive, as `names` says it.
struct ArchiveNames {
    std::string Base = "the base archive";
    std::string Modded = "the modded archive";
};
bool CompareArchives(const TArchive& base, const TArchive& modded, std::vector<FrameChange>& changes,
                     std::string& problem, const ArchiveNames& names = {});

// Reads frame records by entry and frame number.
class RecordReader {
public:
    // `archive` must hold its frame tables and outlive the reader.
    explicit RecordReader(const TArchive& archive);
    enum class Result { Read, Missing, Unreadable };
    // The record of frame `frame` of the block of `entry`, read whole into
    // `record`; Missing when the archive has no such frame.
    Result Read(uint32_t entry, uint32_t frame, std::vector<uint8_t>& record) const;

private:
    const TArchive& archive_;
    std::map<uint32_t, uint32_t> blocks_;  // block position by entry number
};

}  // namespace tessaron::modpack
