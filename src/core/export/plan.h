// What an export takes: which blocks, which of their frames, in which
// format, into which folder.  The one place that applies the rule hiding
// tiny frames to an export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archive.h"
#include "core/archive/records.h"
#include "core/export/selection.h"
#include "core/picture/palette.h"

namespace tessaron::exports {

enum class ExportFormat {
    Bmp,    // 8-bit BMP of the decoded frame
    Raw,    // the record exactly as stored (.res)
    Png,    // indexed 8-bit PNG in the sprite palette
    Sheet,  // one PNG sheet and its JSON per block
    Gif,    // one animated GIF per block
};

struct FormatOptions {
    ExportFormat Format = ExportFormat::Bmp;
    bool Transparent = false;  // PNG and sheets: index 0x44 transparent
    // The colours of every colour table written: BMP, PNG, sheet.
    TLogPalette Palette = SpritePalette;
    unsigned DelayMs = 100;  // GIF: between two frames (stored in hundredths of a second)
};

// Everything a run is asked to do.
struct ExportRequest {
    // Block positions (not entry numbers), in the order to export; every
    // block when not given.
    std::optional<std::vector<uint32_t>> Blocks;
    // Frame numbers to take from each chosen block, in this order; the
    // visible frames when not given.
    std::optional<std::vector<uint32_t>> Frames;
    // Of those blocks and frames, the ones whose entry and frame numbers
    // this takes.
    Selection Choice;
    // Of those, only these frames by (entry, frame) number, when given.
    std::optional<std::set<std::pair<uint32_t, uint32_t>>> OnlyFrames;
    bool ShowTiny = false;
    // How the user shows tiny frames, for the reason a block without visible
    // frames is given ("see --show-tiny"); nothing is said when empty.
    std::string ShowTinyHint;
    FormatOptions Format;
    std::string Folder;  // ends in a separator
};

// One frame to export, and where its record lies.
struct FrameJob {
    uint32_t Block = 0;  // position among the blocks
    uint32_t Frame = 0;  // position in the block's frame table
    uint32_t Entry = 0;  // the block's entry number in the archive
    FrameLocation Where;
};

// `fault` said of the job's frame: its entry and frame numbers filled in.
Fault WithFrame(Fault fault, const FrameJob& job);

// The blocks of a request, each listed on demand: a block's frame table is
// taken from the index when held, or read again from the file (so that a
// run's memory need not grow with the archive).  The plan keeps its own
// copy of the request; the archive must outlive it.
class ExportPlan {
public:
    ExportPlan(const TArchive& archive, ExportRequest request);

    size_t BlockCount() const { return blocks_.size(); }
    uint32_t Block(size_t index) const { return blocks_[index]; }
    // The frames to export of the index-th block, in order.  A table that
    // cannot be read any more gives none.
    std::vector<FrameJob> Frames(size_t index) const;
    // The same into `jobs`, whose room is used again block after block;
    // when the table cannot be read any more, none, and why (else a fault
    // of kind None).
    Fault Frames(size_t index, std::vector<FrameJob>& jobs) const;
    // How many frames the whole run takes; `unreadable`, when given, counts
    // the blocks whose table cannot be read any more.
    size_t FrameCount(size_t* unreadable = nullptr) const;

    const ExportRequest& Request() const { return request_; }
    // Where the files go: a program may make the folder only once the plan
    // shows there is something to write.  Ends in a separator.
    void SetFolder(std::string folder) { request_.Folder = std::move(folder); }
    const TArchive& Archive() const { return archive_; }

private:
    const TArchive& archive_;
    ExportRequest request_;
    std::vector<uint32_t> blocks_;
};

// The frames of a table that are listed and exported: every frame with
// `showTiny`, otherwise those larger than TinySpriteMaxSize.
std::vector<uint32_t> VisibleFrames(std::span<const TFrameEntry> table, bool showTiny);

// The block whose archive entry number is `entry`, if that entry is a block.
std::optional<uint32_t> FindBlockByEntry(const TArchive& archive, uint32_t entry);

}  // namespace tessaron::exports
