// The sprite palette as a file for paint programs, and palettes read back
// from such files: GIMP (.gpl), JASC (.pal) and raw tables of 256 red,
// green, blue bytes (.act and anything else).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/picture/palette.h"

namespace tessaron {

enum class PaletteFileFormat {
    Gimp,  // "GIMP Palette", one "R G B<tab>name" line per colour
    Jasc,  // "JASC-PAL", "0100", the count, one "R G B" line per colour
    Raw,   // 768 bytes: red, green, blue per colour
};

// The format a palette file of this name is written in: .gpl is GIMP, .pal
// JASC (letter case aside), any other name a raw table.
PaletteFileFormat PaletteFormatForName(const std::string& path);

// The file's bytes.  Raw tables hold the 8-bit values as they are.
std::vector<uint8_t> EncodePaletteFile(const TLogPalette& palette, PaletteFileFormat format);

// Writes the palette in the format its name asks for, through a temporary
// file (see WriteFileAtomically), after any other writer holding the file
// (see WriterLock) is done.  Throws EFCreateError or EWriteError.
void WritePaletteFile(const std::string& path, const TLogPalette& palette);

// The palette a file holds, or why it cannot be used.
struct PaletteRead {
    std::optional<TLogPalette> Palette;
    std::string Path;
    std::string Reason;  // empty when Palette holds the palette
    // "palette file FILE cannot be used: REASON"
    std::string Problem() const;
};

// Reads the colours from a file's bytes; the format is told by the content,
// not the name: a GIMP or JASC header, or else a raw table of exactly 768
// bytes (or 772, as Photoshop's .act writes it, when its count says 256).
// A raw table whose values are all 63 or less is a 6-bit VGA table: each
// value is multiplied by 4, the rule by which the built-in colours were
// made, so that a 6-bit table of the game's colours gives them exactly.
// Anything but exactly 256 colours is refused.
PaletteRead ParsePaletteFile(std::span<const uint8_t> bytes, const std::string& path);
// The refusal of a file of `size` bytes, too large for any palette; none
// for a size a palette file may have.  For readers that know a file's size
// before they read it.
std::optional<PaletteRead> RefusedForSize(const std::string& path, uint64_t size);
// Reads and parses the file; a file that cannot be read, a folder, or a
// file too large for a palette is refused with the reason.
PaletteRead ReadPaletteFile(const std::string& path);

}  // namespace tessaron
