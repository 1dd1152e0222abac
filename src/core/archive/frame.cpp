#include "core/archive/frame.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "core/archive/record_fault.h"
#include "core/archive/records.h"
#include "core/files/safe_write.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"

namespace tessaron {

namespace {

// The record must lie within the file; checked before anything is reserved.
bool RecordFits(int64_t position, uint32_t size, int64_t length) {
    return position >= 0 && length >= 0 && RangeFits(uint64_t(position), size, uint64_t(length));
}

// A record long enough for its header and a line table of `height` rows.
bool HoldsLineTable(uint32_t size, uint32_t height) {
    return size >= kFrameHeaderSize && (size - kFrameHeaderSize) / 4 >= height;
}

}  // namespace

bool Spr::Load(TFile file, uint32_t size) {
    *this = Spr{};
    const int64_t position = file.Position();
    const int64_t length = file.Length();
    if (!RecordFits(position, size, length))
        return LoadFailed(FaultKind::RecordOutsideFile, uint64_t(std::max<int64_t>(position, 0)), size, length);
    Raw.resize(size);
    if (const int64_t got = file.Read(Raw.data(), size); got != int64_t(size))
        return LoadFailed(FaultKind::RecordUnreadable, uint64_t(position), size, length, got < 0 ? errno : 0);
    Split();
    return true;
}

bool Spr::LoadAt(const TFile& file, uint64_t position, uint32_t size) {
    *this = Spr{};
    const int64_t length = file.Length();
    if (position > uint64_t(INT64_MAX) || !RecordFits(int64_t(position), size, length))
        return LoadFailed(FaultKind::RecordOutsideFile, position, size, length);
    Raw.resize(size);
    if (const int64_t got = file.ReadAt(Raw.data(), size, position); got != int64_t(size))
        return LoadFailed(FaultKind::RecordUnreadable, position, size, length, got < 0 ? errno : 0);
    Split();
    return true;
}

// Records why a load failed and drops whatever was read.  A read that ends
// early without an error met an end of the file that moved since.
bool Spr::LoadFailed(FaultKind kind, uint64_t position, uint32_t size, int64_t length, int error) {
    Raw = {};
    if (kind == FaultKind::RecordUnreadable && error == 0) kind = FaultKind::RecordOutsideFile;
    loadFault_ = Fault{};
    loadFault_.Kind = kind;
    loadFault_.Errno = error;
    loadFault_.Offset = position;
    loadFault_.Size = size;
    loadFault_.FileSize = uint64_t(std::max<int64_t>(length, 0));
    return false;
}

Fault Spr::LastError() const { return hasRecord_ ? DecodeFault() : loadFault_; }

bool Spr::LoadFromBytes(std::span<const uint8_t> record) {
    *this = Spr{};
    if (record.size() > UINT32_MAX) return false;
    Raw.assign(record.begin(), record.end());
    Split();
    return true;
}

// Splits Raw into header, line offsets and span data, and turns the stored
// line offsets into positions within the span data.
void Spr::Split() {
    RawSize = static_cast<uint32_t>(Raw.size());
    hasRecord_ = true;
    Header = ReadRecordHeader(Raw);

    // A record too short for its header and line table is held (so that it
    // can still be saved as stored) but cannot be decoded.
    const uint32_t height = Height();
    wellFormed_ = HoldsLineTable(RawSize, height);
    if (!wellFormed_) return;

    const uint32_t tableEnd = kFrameHeaderSize + 4 * height;
    DataSize = RawSize - tableEnd;
    LineOffsets.resize(size_t(height) + 1);
    for (uint32_t i = 0; i < height; ++i) LineOffsets[i] = ReadLE32(Raw.data() + kFrameHeaderSize + 4 * i);
    Data.resize(size_t(DataSize) + kSpanDataSlack);  // the slack stays zero
    if (DataSize > 0) std::memcpy(Data.data(), Raw.data() + tableEnd, DataSize);

    // Entry i stores the distance from itself to row i's spans; rebased on
    // entry 0 that is a position in the span data.  Arithmetic wraps.
    const uint32_t first = height > 0 ? LineOffsets[0] : 0;
    for (uint32_t i = 1; i < height; ++i) LineOffsets[i] = LineOffsets[i] - first + 4 * i;
    if (height > 0) LineOffsets[0] = 0;
    LineOffsets[height] = DataSize;
    for (uint32_t i = 1; i < height; ++i) LineOffsets[i] = std::min(LineOffsets[i], DataSize);
}

namespace {

// What the span loops need of a record.
struct SpanSource {
    const uint8_t* Data;
    uint32_t End;  // DataSize
    const uint32_t* LineOffsets;
    uint32_t Width;
    uint32_t Height;
    bool Runs;
};

// Where decoded rows go: row r (0 is the top row) starts at Base + r * Step
// and holds Width pixels, followed by Pad bytes that stay zero.  Pixels has
// Step = Width and no padding; a bottom-up image has a negative Step (its
// stride) and pads each row to a multiple of 4.
struct RowTarget {
    uint8_t* Base;
    ptrdiff_t Step;
    uint32_t Pad;
    uint8_t* Row(uint32_t row) const { return Base + ptrdiff_t(row) * Step; }
};

// The fast path.  It decodes the rows in the order they lie in memory and
// writes every pixel of a row in the end: background in the gaps and after
// the last span, span pixels elsewhere.  So a write may run past the end of
// its row into the rows that follow in memory (they are written again when
// their turn comes); rows too near the end of the target for that take the
// exact loop.  Skips and spans are then written as whole 32-byte blocks
// instead of exact lengths, and read as whole blocks too: the span data is
// followed by kSpanDataSlack readable bytes (see Split).  Every read and write is still decided by exact positions, so the
// pixels are those of the exact loop, which takes over for the whole frame
// as soon as a span would reach past the end of its row.

// Blocks of 32 bytes, loaded and stored at any address: one store where the
// processor has AVX2, two elsewhere.  (The alignment is lowered on the vector
// type itself: written on the element type, clang keeps the natural one.)
typedef uint8_t Vector32 __attribute__((vector_size(32)));
typedef Vector32 Block __attribute__((aligned(1), may_alias));
static_assert(alignof(Block) == 1);
constexpr unsigned kBlock = 32;
// Room past a row's end the fast path may write into: one block past the
// longest skip or span.
constexpr size_t kRowSlack = 256 + kBlock;
static_assert(kSpanDataSlack >= 2 + 256, "a whole-block read of a literal span stays in the slack");

enum class RowStop { AtRowEnd, NearDataEnd, SpanPastRow };

// The position in a row: `in` the next span byte, `out` the pixel at the
// column and `left` the pixels from there to the row's end.
struct RowCursor {
    const uint8_t* In;
    uint8_t* Out;
    uint32_t Left;
};

// Decodes spans of a row whose target has kRowSlack bytes of room past the
// row's end.  A skip or span of up to 32 pixels is one block, a longer one a
// fixed 256 bytes of blocks, so that the branches follow size classes rather
// than lengths.  Far from the end of the span data (NearEnd false) every span
// lies whole in it and the loop stops where fewer than 2 + 256 bytes are left;
// near the end (NearEnd true) a literal is cut where the data ends, and the
// loop runs while a skip, a count and a value byte are left.  The cut costs
// a step in the chain from one span to the next, hence the two bounds.
template <bool Runs, bool NearEnd>
[[gnu::always_inline]] inline RowStop SpanLoop(RowCursor& cursor, const uint8_t* end) {
    constexpr unsigned kAnySpan = (Runs ? 128 : 256) / kBlock;  // blocks that hold any span
    constexpr unsigned kAnySkip = 256 / kBlock;
    constexpr ptrdiff_t kFarFromEnd = 2 + 256;
    const Block background = Block{} + BackgroundIndex;
    const uint8_t* in = cursor.In;
    uint8_t* out = cursor.Out;
    uint32_t left = cursor.Left;
    RowStop stop = RowStop::NearDataEnd;
    while (NearEnd ? end - in > 2 : in + kFarFromEnd <= end) {
        const uint32_t skip = in[0];
        const uint32_t count = in[1];
        if (skip >= left) {  // the skip reaches the row's end
            stop = RowStop::AtRowEnd;
            break;
        }
        Block* const gap = reinterpret_cast<Block*>(out);
        gap[0] = background;
        if (skip > kBlock) {
            for (unsigned k = 1; k < kAnySkip; ++k) gap[k] = background;
        }
        out += skip;
        left -= skip;
        const bool run = Runs && (count & 1);
        uint32_t n = Runs ? count >> 1 : count;
        if (NearEnd && !run) n = std::min(n, uint32_t(end - in - 2));  // the data ends within the literal
        if (n > left) {
            stop = RowStop::SpanPastRow;
            break;
        }
        Block* const span = reinterpret_cast<Block*>(out);
        if (run) {
            // Runs and literals take a branch: where they alternate in a
            // pattern it is predicted, and then a run does not wait for its
            // count byte to find the next span.
            const Block value = Block{} + in[2];
            span[0] = value;
            if (n > kBlock) {
                for (unsigned k = 1; k < kAnySpan; ++k) span[k] = value;
            }
            in += 3;
        } else {
            const Block* const literal = reinterpret_cast<const Block*>(in + 2);
            span[0] = literal[0];
            if (n > kBlock) {
                for (unsigned k = 1; k < kAnySpan; ++k) span[k] = literal[k];
            }
            in += 2 + n;
        }
        out += n;
        left -= n;
    }
    cursor = {in, out, left};
    return stop;
}

// Decodes one row into `out`, which has kRowSlack bytes of room past the
// row's end, background after its last span included.
template <bool Runs>
[[gnu::always_inline]] inline RowStop FastRow(const SpanSource& f, uint32_t row, uint8_t* out) {
    const uint8_t* const end = f.Data + f.End;
    RowCursor cursor{f.Data + f.LineOffsets[row], out, f.Width};
    RowStop stop = SpanLoop<Runs, false>(cursor, end);
    if (stop == RowStop::NearDataEnd) stop = SpanLoop<Runs, true>(cursor, end);
    // With fewer than three bytes left there is a skip and perhaps a count,
    // but no byte of a span: the rest of the row is background.
    if (stop == RowStop::SpanPastRow) return stop;
    const Block background = Block{} + BackgroundIndex;
    for (uint32_t x = f.Width - cursor.Left; x < f.Width; x += kBlock)
        *reinterpret_cast<Block*>(out + x) = background;
    return stop;
}

// Writes n bytes (from `in`, or n copies of `value` when `in` is null) at
// pixel `x` of `row`, continuing into the rows below as Pixels' addressing
// (row x Width + column) does; nothing goes past the last row.
void WriteAcross(const SpanSource& f, const RowTarget& rows, uint32_t row, uint32_t x,
                 const uint8_t* in, uint8_t value, uint32_t n) {
    while (n > 0 && row < f.Height) {
        const uint32_t part = std::min(n, f.Width - x);
        if (in) {
            std::memcpy(rows.Row(row) + x, in, part);
            in += part;
        } else {
            std::memset(rows.Row(row) + x, value, part);
        }
        n -= part;
        x = 0;
        ++row;
    }
}

// The exact loop: draws the spans of `row` over pixels that already hold
// background.  Span data that stops short ends the row: nothing past the
// record is read.  A span that reaches past the row's end continues into the
// rows below when `across` is true, as Pixels' addressing has it (nothing
// past the last row is written); otherwise nothing of it is written and the
// answer is false.
bool ExactRow(const SpanSource& f, const RowTarget& rows, uint32_t row, bool across) {
    const uint8_t* const data = f.Data;
    const uint32_t end = f.End;
    uint32_t p = f.LineOffsets[row];
    uint32_t x = 0;
    while (x < f.Width && p < end) {
        x += data[p++];
        if (x >= f.Width || p >= end) break;
        const uint32_t count = data[p++];
        const bool run = f.Runs && (count & 1);
        if (run && p >= end) break;
        const uint32_t n = f.Runs ? count >> 1 : count;
        const uint32_t available = run ? n : std::min(n, end - p);
        if (!across && available > f.Width - x) return false;
        WriteAcross(f, rows, row, x, run ? nullptr : data + p, run ? data[p] : 0, available);
        p += run ? 1 : available;
        x += n;
        if (available < n) break;
    }
    return true;
}

// The decoder for every record, spans past their row's end included: fills
// the frame with background first, then draws the spans row by row.
void DecodeAcrossRows(const SpanSource& f, const RowTarget& rows) {
    for (uint32_t row = 0; row < f.Height; ++row) std::memset(rows.Row(row), BackgroundIndex, f.Width);
    for (uint32_t row = 0; row < f.Height; ++row) ExactRow(f, rows, row, true);
}

// Decodes every row, writing each pixel of the frame (and zero in each
// row's padding) in the end.  Returns false, leaving the rows half written
// and padding possibly overwritten, as soon as a span would reach past the
// end of its row; such a frame needs DecodeAcrossRows.
// Compiled for AVX2 too, the clone chosen once when the program is loaded
// (by an ifunc resolver, which runs before ThreadSanitizer's runtime is up:
// not in such builds).
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
[[gnu::target_clones("avx2", "default")]]
#endif
bool DecodeWithinRows(const SpanSource& f, const RowTarget& rows) {
    const bool downwards = rows.Step > 0;  // row order is memory order
    uint8_t* const last = rows.Row(downwards ? f.Height - 1 : 0);
    uint8_t* const targetEnd = last + f.Width + rows.Pad;
    for (uint32_t i = 0; i < f.Height; ++i) {
        const uint32_t row = downwards ? i : f.Height - 1 - i;
        uint8_t* const out = rows.Row(row);
        if (size_t(targetEnd - out) - f.Width >= kRowSlack) {
            const RowStop stop = f.Runs ? FastRow<true>(f, row, out) : FastRow<false>(f, row, out);
            if (stop == RowStop::SpanPastRow) return false;
        } else {
            // Too near the end of the target for whole blocks.
            std::memset(out, BackgroundIndex, f.Width);
            if (!ExactRow(f, rows, row, false)) return false;
        }
        if (rows.Pad > 0) std::memset(out + f.Width, 0, rows.Pad);
    }
    return true;
}

void DecodeRows(const SpanSource& f, const RowTarget& rows) {
    if (DecodeWithinRows(f, rows)) return;
    DecodeAcrossRows(f, rows);
    if (rows.Pad > 0) {
        for (uint32_t row = 0; row < f.Height; ++row) std::memset(rows.Row(row) + f.Width, 0, rows.Pad);
    }
}

}  // namespace

Fault RecordFault(uint32_t size, uint32_t width, uint32_t height) {
    Fault fault;
    fault.Width = width;
    fault.Height = height;
    fault.Size = size;
    if (!HoldsLineTable(size, height))
        fault.Kind = FaultKind::RecordTooShort;
    else if (uint64_t(width) * height > kMaxFramePixels)
        fault.Kind = FaultKind::FrameTooLarge;
    return fault;
}

Fault Spr::DecodeFault() const { return hasRecord_ ? RecordFault(RawSize, Width(), Height()) : loadFault_; }

bool Spr::Decode() {
    decoded_ = false;
    if (!CanDecode()) return false;
    const uint32_t width = Width();
    const uint32_t height = Height();
    Pixels.assign(size_t(width) * height, BackgroundIndex);
    if (width > 0 && height > 0) {
        const SpanSource source{Data.data(), DataSize, LineOffsets.data(), width, height, Compression() != 0};
        DecodeRows(source, RowTarget{Pixels.data(), ptrdiff_t(width), 0});
    }
    decoded_ = true;
    return true;
}

bool Spr::DecodeInto(FrameImage& image) const {
    if (!CanDecode()) return false;
    image.SetSize(Width(), Height());
    // The image's rows lie bottom row first: row r + 1 is one stride below row r.
    if (Width() > 0 && Height() > 0) DecodeIntoRows(image.ScanLine(0), -ptrdiff_t(image.Stride()));
    return true;
}

bool Spr::DecodeIntoRows(uint8_t* topRow, ptrdiff_t step) const {
    if (!CanDecode()) return false;
    const uint32_t width = Width();
    const uint32_t height = Height();
    if (width > 0 && height > 0) {
        const SpanSource source{Data.data(), DataSize, LineOffsets.data(), width, height, Compression() != 0};
        DecodeRows(source, RowTarget{topRow, step, uint32_t((step < 0 ? -step : step) - ptrdiff_t(width))});
    }
    return true;
}

bool Spr::SaveRaw(const std::string& path) const {
    if (!hasRecord_) return false;
    WriteFileAtomically(path, std::span<const uint8_t>(Raw));
    return true;
}

std::unique_ptr<FrameImage> BuildFrameImage(const Spr& sprite) {
    auto image = std::make_unique<FrameImage>();
    FillFrameImage(*image, sprite);
    return image;
}

void FillFrameImage(FrameImage& image, const Spr& sprite) {
    const uint32_t width = sprite.Width();
    const uint32_t height = sprite.Height();
    if (sprite.Pixels.size() != size_t(width) * height) {
        throw std::logic_error("frame image built from a frame that was not decoded");
    }
    image.SetSize(width, height);
    if (width == 0) return;
    for (uint32_t row = 0; row < height; ++row) {
        std::memcpy(image.ScanLine(row), sprite.Pixels.data() + size_t(row) * width, width);
    }
}

}  // namespace tessaron
