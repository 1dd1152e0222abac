// The lines an export says: how a frame is named in a problem, why nothing
// matched a selection, and the line that sums up a run.  Plain values in,
// text out, so that the command line, the viewer and the page word the
// same run the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaron {

// "frame 01A-005 (01a_005.bmp)": a frame in a problem line; `file` may be
// a path, only its last part is shown.
std::string FrameLabel(uint32_t entry, uint32_t frame, const std::string& file);

// "frame 01A-005 (01a_005.bmp) skipped: REASON".
std::string FrameSkippedLine(uint32_t entry, uint32_t frame, const std::string& file, const std::string& reason);

// "block of entry 0x1A skipped: REASON": a block none of whose frames could
// be exported, as its frame table could not be read.
std::string BlockSkippedLine(uint32_t entry, const std::string& reason);

// A frame of no pixels: "frame ... : 0 by 7 pixels: written as an empty
// file" when written, or why it was not.
std::string FrameWithoutPixelsLine(uint32_t entry, uint32_t frame, const std::string& file, uint32_t width,
                                   uint32_t height, bool written);

// "no sheet for entry 0x1A (01a.png): WHY", or "no animation" for a GIF.
std::string BlockWithoutFilesLine(uint32_t entry, const std::string& file, const std::string& why);

// "126 files written to out/ (1.2 MB) in 0.21 s": a run that wrote all it
// was asked for.
std::string ExportSummaryLine(uint64_t written, uint64_t bytes, const std::string& folder, double seconds);

// "12 files written, 1 frame skipped, 1 block skipped; stopped at a file
// that could not be written; interrupted": a run that did not.
std::string ExportShortfallLine(uint64_t written, uint64_t skipped, bool writeFailed, bool interrupted,
                                uint64_t blocksSkipped = 0);

// Why a list of entry numbers takes no block of an archive of `entryCount`
// entries: "no block matched --block 1,3: the entries listed are empty".
// `single` is the list's only number when it names one; `namesAnEntry`
// whether it names any entry the archive has.
std::string NoBlockReason(const std::string& listText, uint32_t entryCount, std::optional<uint32_t> single,
                          bool namesAnEntry);

// An entry number named in --block that has no block, while others do:
// "--block names entry 0xFF, which the archive does not have: it has 3
// entries (0x0 to 0x2)", or "..., which is empty".
std::string MissingEntryWarning(uint32_t entry, uint32_t entryCount);

// What the blocks a selection takes hold, to say why no frame matched.
struct NoFrameFacts {
    uint64_t Blocks = 0;        // blocks taken
    uint64_t Frames = 0;        // frames in them, tiny or not
    uint32_t Entry = 0;         // the entry of the last block taken
    uint64_t FramesChosen = 0;  // of those, the frames the frame list takes
    std::string FrameList = "";  // the frame list as given; empty for none
    std::string ShowTinyHint = "--show-tiny";  // how the user asks for tiny frames
};
// "no frame matched: the block of entry 0x1A has no frames".
std::string NoFrameReason(const NoFrameFacts& facts);

// Why a GIF's delay in milliseconds cannot be used: "not a whole number
// from 10 to 655350".
std::string DelayOutOfRange();

// "cannot create folder out: Permission denied".
std::string CannotCreateFolderLine(const std::string& folder, const std::string& reason);

}  // namespace tessaron
