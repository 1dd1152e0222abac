// What the frame list shows of a frame without decoding it: its size and
// coding as its record's header gives them, or why the record cannot be
// read or decoded.  Only the 28-byte header is read, so a block of 65,535
// frames lists as fast as its rows are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "core/archive/archive.h"
#include "core/wording/fault.h"

namespace tessaron::view {

struct FrameFacts {
    Fault Why;  // FaultKind::None when the header was read and allows decoding
    uint32_t Width = 0, Height = 0, Compression = 0;
};

// Reads the header of the record at `where` with one positioned read (the
// file's shared position is left alone).  A record that does not lie
// within the file's `fileLength` bytes, cannot be read, or whose header
// rules decoding out (RecordFault) gives Why; nothing else is reserved or
// read.
FrameFacts ReadFrameFacts(const TFile& file, uint64_t fileLength, const FrameLocation& where);

// The texts of the list's "Width", "Height" and "Coding" columns: decimal
// sizes, and "plain" or "runs" as the listing of tessaron-export names the
// coding.  A frame that cannot be read gives "" for the sizes and
// "unreadable"; one whose header rules decoding out keeps its sizes and
// gives "damaged".
std::string FactsWidthText(const FrameFacts& facts);
std::string FactsHeightText(const FrameFacts& facts);
std::string FactsCodingText(const FrameFacts& facts);

}  // namespace tessaron::view
