/*
 * Turns a recorded Fault into the one sentence every front end shows, reading only the fields its
 * kind uses. DescribeFault handles archive, frame and write faults itself and hands every import
 * kind to DescribeImportFault, which words the reason without the file because the front end names
 * that first. Small helpers keep shared pieces alike: hexadecimal numbers, errno reasons, byte
 * counts and frame or block names.
 */
#include "core/wording/fault.h"

#include <cstdio>
#include <cstring>

#include "core/wording/counts.h"
#include "core/wording/naming.h"

namespace tessaron {

// Always uppercase with a 0x prefix, e.g. 26 -> "0x1A"; 24 chars hold "0x", the 16 digits of the
// largest 64-bit value and the terminator.
std::string HexNumber(uint64_t value) {
    char text[24];
    // The cast matches %llX on every platform, whatever type uint64_t is there.
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

namespace {

// An errno of 0 means the check had no system reason, so a fixed text stands in rather than
// strerror(0).
std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }
std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }
std::string FrameOf(const Fault& f) { return "frame " + FrameRowName(f.Entry, f.Frame); }
std::string BlockOf(const Fault& f) { return "the block of entry " + HexNumber(f.Entry); }

// What an archive's 31-bit offsets can address (kMaxArchiveSize), as
// messages say it.
constexpr const char* kOffsetsReach = "2 GiB";

// Returns an empty string for any kind it does not word, so DescribeFault must only send it import
// kinds.
std::string DescribeImportFault(const Fault& f) {
    using K = FaultKind;
    const std::string reach = kOffsetsReach;
    switch (f.Kind) {
    case K::EntryBeyondImport:
        return "entry " + HexNumber(f.Entry) + " is beyond the " + std::to_string(f.Count) +
               " entries an import may make";
    case K::FrameBeyondBlock:
        // Count is the most frames a block holds, and frames are numbered from 0, so the highest
        // number is Count - 1.
        return "a block holds at most " + std::to_string(f.Count) + " frames, numbered up to " + HexNumber(f.Count - 1);
    case K::FrameGivenTwice: return FrameOf(f) + " is also given by " + f.Path + "; keep one of the two";
    // The missing frame is the first one past the block's frames: a block of entry 26 with 3
    // frames reads "... no file brings frame 01A-003".
    case K::FrameGap:
        return FrameOf(f) + " would leave a gap: " + BlockOf(f) + " has " + std::to_string(f.Count) +
               " frames and no file brings frame " + FrameRowName(f.Entry, uint32_t(f.Count));
    case K::FrameGapNewBlock:
        // A new block must start at frame 0, so that is the frame named as missing.
        return FrameOf(f) + " would leave a gap: entry " + HexNumber(f.Entry) +
               " has no block yet and no file brings frame " + FrameRowName(f.Entry, 0);
    case K::NewRecordsTooLarge:
        return "with " + FrameOf(f) + " the new records come to more than " + reach +
               ", beyond what an archive's offsets can address";
    case K::BlockTooLargeWith: return "with " + FrameOf(f) + " " + BlockOf(f) + " would be larger than " + reach;
    case K::BlockTooLarge: return BlockOf(f) + " would be larger than " + reach;
    case K::ArchiveTooLarge:
        return "the new archive would be larger than " + reach + ", beyond what its offsets can address";
    case K::ArchiveBeyondOffsets: return "it is larger than the " + reach + " an archive's offsets can address";
    // Offset is printed in decimal here, unlike the 0x offsets of archive faults.
    case K::EntryTableCannotGrow:
        return "the entry table cannot grow to " + std::to_string(f.Count) + " entries: " + BlockOf(f) +
               " starts at byte " + std::to_string(f.Offset) + ", inside the header or the entry table";
    case K::ColoursNotInPalette:
        return FrameOf(f) + " has " + Plural(f.Count, "pixel") + " of colours not in the sprite palette (--strict)";
    case K::NothingChanged:
        return "not written: no file in " + f.Path +
               " replaces or adds a frame (--allow-unchanged writes it all the same)";
    case K::NoScratchFile:
        return "not written, and left as it was: no scratch file for the new records can be made in " + f.Path +
               ": " + Reason(f.Errno);
    case K::RecordNotKept:
        return "not written, and left as it was: the new record of " + FrameOf(f) + " cannot be kept in " + f.Path +
               ": " + Reason(f.Errno);
    case K::FrameNotInPack: return FrameOf(f) + " is not one pack.json lists as added or changed";
    default: return {};  // not an import fault
    }
}

}  // namespace

// The kind picks the fields used; each sentence reads only the fields fault.h lists for its kind,
// so any other field may hold anything.
std::string DescribeFault(const Fault& f) {
    using K = FaultKind;
    // Every kind is listed, with no default, so a compiler that warns on unhandled enumerators
    // flags a new kind left unworded.
    switch (f.Kind) {
    case K::None: return {};
    case K::CannotOpen: return "cannot open " + f.Path + ": " + Reason(f.Errno);
    case K::IsFolder: return "cannot open " + f.Path + ": it is a folder";
    case K::NotRegularFile: return "cannot open " + f.Path + ": not a regular file";
    case K::ReadFailed: return "cannot read " + f.Path + ": " + Reason(f.Errno);
    case K::TooShort:
        return f.Path + " is not an FLX archive: it is " + Bytes(f.FileSize) +
               " long, not longer than the 128-byte header";
    case K::TooLarge:
        return f.Path + " is not an FLX archive: it is longer than the " + Bytes(f.Size) + " an archive may hold";
    case K::BadSignature:
        return f.Path + " is not an FLX archive: header byte " + HexNumber(f.Offset) + " is " +
               HexNumber(f.Value) + ", not 0x1A";
    case K::EntryTableCut:
        return f.Path + " is cut short: its entry table of " + std::to_string(f.Count) +
               " entries ends at offset " + HexNumber(f.Offset) + ", past the end of the file (" +
               Bytes(f.FileSize) + ")";
    case K::BlockCut:
        return f.Path + " is cut short: the block of entry " + HexNumber(f.Entry) + " at offset " +
               HexNumber(f.Offset) + " or its frame table runs past the end of the file (" +
               Bytes(f.FileSize) + ")";
    case K::FrameTablesTooLarge:
        return f.Path + " claims " + std::to_string(f.Count) + " frame table entries, more than a file of " +
               Bytes(f.FileSize) + " can hold";
    case K::IndexingStopped: return "indexing " + f.Path + " was stopped";
    case K::RecordOutsideFile:
        return "its record of " + Bytes(f.Size) + " at offset " + HexNumber(f.Offset) +
               " runs past the end of the archive (" + Bytes(f.FileSize) + ")";
    case K::RecordUnreadable:
        return "its record of " + Bytes(f.Size) + " at offset " + HexNumber(f.Offset) +
               " cannot be read: " + Reason(f.Errno);
    case K::RecordTooShort:
        return "its record of " + Bytes(f.Size) + " is shorter than its header and line table (height " +
               std::to_string(f.Height) + ")";
    case K::FrameTooLarge:
        return "its size of " + std::to_string(f.Width) + " by " + std::to_string(f.Height) +
               " pixels is beyond what can be decoded";
    case K::FrameTooLargeToDraw:
        return "its size of " + std::to_string(f.Width) + " by " + std::to_string(f.Height) +
               " pixels is beyond what can be drawn here (at most " + std::to_string(f.Count) + " pixels a side)";
    case K::NoMemory:
        return "not enough memory for its " + std::to_string(f.Width) + " by " + std::to_string(f.Height) + " pixels";
    case K::CannotCreate: return "Cannot create file " + f.Path + ": " + Reason(f.Errno);
    case K::WriteFailed: return "Stream write error on " + f.Path + ": " + Reason(f.Errno);
    case K::SpecialTarget:
        return "Cannot create file " + f.Path + ": not a regular file, character device or pipe";
    case K::ChangedByOther:
        return "Cannot replace file " + f.Path + ": another program changed it after this one read it";
    case K::LockedByOther: return "Cannot replace file " + f.Path + ": another program is writing it";
    case K::ReplacedNotSynced:
        return "Cannot sync the folder of " + f.Path + ": " + Reason(f.Errno) + "; the new " + f.Path +
               " replaced the old one, but a crash may undo that";
    case K::WrittenNotSynced:
        return "Cannot sync the folder of " + f.Path + ": " + Reason(f.Errno) + "; " + f.Path +
               " was written, but a crash may lose it";
    // All import kinds share one wording path; a new import kind must be added both here and in
    // DescribeImportFault's switch.
    case K::EntryBeyondImport:
    case K::FrameBeyondBlock:
    case K::FrameGivenTwice:
    case K::FrameGap:
    case K::FrameGapNewBlock:
    case K::NewRecordsTooLarge:
    case K::BlockTooLargeWith:
    case K::BlockTooLarge:
    case K::ArchiveTooLarge:
    case K::ArchiveBeyondOffsets:
    case K::EntryTableCannotGrow:
    case K::ColoursNotInPalette:
    case K::NothingChanged:
    case K::NoScratchFile:
    case K::RecordNotKept:
    case K::FrameNotInPack: return DescribeImportFault(f);
    }
    // Reached only for a Kind value outside the enumerators; such a fault reads as empty, like
    // None.
    return {};
}

}  // namespace tessaron
