// One frame record: a 28-byte header, a table of line offsets and
// run-length span data, and the frame it decodes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/archive/records.h"
#include "core/files/file.h"
#include "core/wording/fault.h"
#include "core/limits.h"

namespace tessaron {

// Zero bytes that follow the span data in Spr::Data, so that the decoder
// may read a span as whole blocks.
constexpr uint32_t kSpanDataSlack = 2 + 256;

class FrameImage;

class Spr {
public:
    RecordHeader Header;
    std::vector<uint32_t> LineOffsets;  // Height + 1 entries into Data
    std::vector<uint8_t> Data;          // the span data, DataSize bytes and kSpanDataSlack zeros
    uint32_t DataSize = 0;
    std::vector<uint8_t> Pixels;        // Width x Height, top row first
    std::vector<uint8_t> Raw;           // the record exactly as stored
    uint32_t RawSize = 0;

    uint32_t Compression() const { return Header.Compression(); }
    uint32_t Width() const { return Header.Width(); }
    uint32_t Height() const { return Header.Height(); }

    // True while a record is held (Load succeeded).
    bool HasRecord() const { return hasRecord_; }
    // True when the record is long enough for its header and line table.
    bool IsWellFormed() const { return wellFormed_; }
    // True once Decode succeeded.
    bool IsDecoded() const { return decoded_; }
    // Why the last Load failed, or, with a record held, why it cannot be
    // decoded; FaultKind::None when neither.  Entry and frame numbers are
    // left for whoever knows them.
    Fault LastError() const;

    // Reads a record of `size` bytes from the file's current position through
    // the given copy of the handle.  Fails, reserving nothing, when the record
    // would run past the end of the file.
    bool Load(TFile file, uint32_t size);
    // Same, at an absolute position, without touching any shared position.
    bool LoadAt(const TFile& file, uint64_t position, uint32_t size);
    // Takes a record already in memory.
    bool LoadFromBytes(std::span<const uint8_t> record);

    // Expands the spans into Pixels.  Fails without a record, for a record
    // shorter than its header and line table, or for a frame of more than
    // kMaxFramePixels pixels.
    bool Decode();
    // Decodes straight into `image`, which takes the frame's size: the image
    // FillFrameImage makes after Decode, without the detour through Pixels
    // (Pixels is left as it is and IsDecoded unchanged).  Fails where Decode
    // fails, leaving the image as it was.
    bool DecodeInto(FrameImage& image) const;
    // Decodes straight into rows the caller holds: row r (0 the top row)
    // starts at topRow + r * step, holds Width() pixels, and the bytes after
    // them up to |step| are set to zero.  All rows lie in one block of
    // memory.  Fails where Decode fails, writing nothing.
    bool DecodeIntoRows(uint8_t* topRow, ptrdiff_t step) const;

    // Writes Raw unchanged to `path` (through a temporary file and a rename).
    // False, and no file, when no record is held; throws EFCreateError or
    // EWriteError when the file cannot be created or written.
    bool SaveRaw(const std::string& path) const;

private:
    void Split();
    bool LoadFailed(FaultKind kind, uint64_t position, uint32_t size, int64_t length, int error = 0);
    Fault DecodeFault() const;
    bool CanDecode() const { return hasRecord_ && !DecodeFault(); }
    Fault loadFault_;
    bool hasRecord_ = false;
    bool wellFormed_ = false;
    bool decoded_ = false;
};

// A new image holding the frame of a decoded Spr.
std::unique_ptr<FrameImage> BuildFrameImage(const Spr& sprite);
// Gives `image` the frame's size and pixels.
void FillFrameImage(FrameImage& image, const Spr& sprite);

}  // namespace tessaron
