#pragma once

// Every limit on what a file may cost, in one place.  Each is checked
// against what a file declares before anything is reserved for it, so a
// hostile file gets a message instead of taking the machine's memory.
// The first group are what the formats themselves can hold; the rest are
// ours, set far above what any real archive, frame or edited file needs.

#include <cstddef>
#include <cstdint>

namespace tessaron {

// --- What the formats can hold ---------------------------------------------

// Positions in an archive are 32-bit with bit 31 kept clear.
constexpr uint64_t kMaxArchiveSize = 0x7FFFFFFF;
// A block's frame count is a 16-bit number.
constexpr uint32_t kMaxBlockFrames = 0xFFFF;
// A GIF's sides are 16-bit numbers.
constexpr uint32_t kMaxGifSide = 65535;
// A GIF keeps a frame's delay in hundredths of a second, in 16 bits.
constexpr unsigned kMinDelayMs = 10;
constexpr unsigned kMaxDelayMs = 655350;
// A PNG's chunk lengths and sides are 31-bit numbers.
constexpr uint32_t kMaxPngNumber = 0x7FFFFFFF;
// Deflate makes at most 1032 bytes of one byte of its stream: a PNG whose
// rows need more than that many times its compressed bytes cannot hold them.
constexpr uint64_t kMaxDeflateRatio = 1032;

// --- Archives and frames ----------------------------------------------------

// Largest frame the decoder accepts, in pixels.  Width and Height are
// 32-bit numbers, and a frame may be very wide or very tall (a strip of
// 20000 x 2 is a valid frame); only the area is bounded.
constexpr uint64_t kMaxFramePixels = uint64_t(1) << 26;  // 64 Mi pixels
// Frame tables of different blocks may overlap: nothing stops two entries
// from naming the same body.  Tables that do not overlap fit in the file;
// beyond what the file can hold, the index holds only this many frame
// entries in all, so that a small file cannot make us hold one large table
// thousands of times.
constexpr uint64_t kSharedFrameEntryAllowance = uint64_t(1) << 22;  // 32 MiB of tables

// --- Exports -----------------------------------------------------------------

// The most threads an export uses.
constexpr unsigned kMaxJobs = 64;
// The most frames an export with several jobs holds ahead of the one it
// puts in place, each decoded into its own image and written to a file
// without a name: this bounds the files it has open at once.
constexpr size_t kMaxFramesAhead = 64;
// What the frames being decoded ahead may take in all: two of the largest
// frames (kMaxFramePixels) at once, and any number of frames of ordinary
// size.
constexpr uint64_t kMaxDecodedBytesAhead = uint64_t(160) << 20;
// A frame's image larger than this is not kept for the next frame, or every
// image held ahead would come to be as large as the archive's largest frame.
constexpr uint64_t kMaxKeptImageBytes = uint64_t(1) << 20;
// Sheets larger than this are not made: a block of many big frames would
// otherwise take gigabytes and give a PNG few programs can open.
constexpr uint64_t kMaxSheetPixels = uint64_t(1) << 28;
// An animation's canvas pixels times its frames above this make no file.
constexpr uint64_t kMaxAnimationPixels = uint64_t(1) << 28;

// --- Imports -----------------------------------------------------------------

// An archive may have at most this many entries after an import: enough
// for any game's archive, and a table of 8 MiB at most.
constexpr uint32_t kMaxImportEntries = 1u << 20;
// No file the import reads may be larger: a frame's BMP or PNG is far
// smaller, and a sheet of the largest size the exports make is too.
constexpr uint64_t kMaxInputFile = uint64_t(512) << 20;
// A sheet read back may be as large as the exports make one; its side is
// what a PNG reader is asked to take, and in colour (four bytes a pixel)
// it takes the same memory as the indexed sheet.
constexpr uint32_t kMaxSheetSide = 1u << 16;
constexpr uint64_t kMaxSheetBytes = kMaxSheetPixels;
// The largest sheet description read, and how deep its JSON may nest: a
// sheet of the most frames a block holds needs a fraction of either.
constexpr size_t kMaxSheetJsonBytes = size_t(32) << 20;
constexpr int kMaxSheetJsonDepth = 16;
// A sheet description and pack.json are read one frame of their "frames"
// list at a time, and only that frame and what lies beside the list are
// held: neither may have more values (numbers, strings, lists, objects)
// than this, where a frame needs about a dozen and the rest a handful.
constexpr size_t kMaxJsonValuesHeld = size_t(1) << 16;
// What libpng may reserve for any one chunk: nothing the import needs is
// in an ancillary chunk but the transparency, which is far smaller.
constexpr size_t kMaxPngChunkMemory = size_t(1) << 20;
// No pack.json is read that is larger: one line per frame of the largest
// archive is far smaller.  Its frames lie three levels deep.
constexpr uint64_t kMaxPackFile = uint64_t(64) << 20;
constexpr int kMaxPackJsonDepth = 16;

// The ignored files an import names in its notice; the rest are counted,
// so that a folder of 100,000 stray files does not make a line of megabytes.
constexpr size_t kMostIgnoredNamesShown = 50;

// --- Palettes ------------------------------------------------------------------

// Far more than any palette of 256 colours with names takes.
constexpr size_t kMaxPaletteFileSize = size_t(1) << 20;

}  // namespace tessaron
