// Why an archive, a frame or a written file failed: recorded by the core at
// the check that failed, with the numbers that check saw, and worded by one
// function for every front end.
#pragma once

#include <cstdint>
#include <string>

namespace tessaron {

enum class FaultKind {
    None,
    // The archive as a whole.
    CannotOpen,        // Path, Errno
    IsFolder,          // Path
    NotRegularFile,    // Path: a device, a pipe, a socket
    ReadFailed,        // Path, Errno
    TooShort,          // Path, FileSize
    TooLarge,          // Path, Size: the most an archive may hold (read from a pipe)
    BadSignature,      // Path, Offset, Value
    EntryTableCut,     // Path, Count, Offset (end of the table), FileSize
    BlockCut,          // Path, Entry, Offset (the block), FileSize
    FrameTablesTooLarge,  // Path, Count (frame entries claimed), FileSize
    IndexingStopped,      // Path: whoever was told about the blocks stopped it
    // One frame.
    RecordOutsideFile,  // Entry, Frame, Offset, Size, FileSize
    RecordUnreadable,   // Entry, Frame, Offset, Size, Errno
    RecordTooShort,     // Entry, Frame, Size, Height
    FrameTooLarge,      // Entry, Frame, Width, Height
    FrameTooLargeToDraw,  // Entry, Frame, Width, Height, Count: the longest side the screen can take
    NoMemory,           // Entry, Frame, Width, Height: the system had not enough memory for it
    // A file being written.
    CannotCreate,  // Path, Errno
    WriteFailed,   // Path, Errno
    SpecialTarget, // Path: a socket or block device, neither replaced nor written through
    ChangedByOther,  // Path: the file to be replaced is no longer the one this run read
    LockedByOther,   // Path: another writer holds the file's lock, and this one does not wait
    // The file is in place, but its folder could not be synced: a crash may
    // still undo the change.
    ReplacedNotSynced,  // Path, Errno: an old file was replaced
    WrittenNotSynced,   // Path, Errno: the name was new
    // An import: what the files bring cannot make an archive.  Worded
    // without the file, which the front end names before the reason.
    EntryBeyondImport,    // Entry, Count: the most entries an import may make
    FrameBeyondBlock,     // Count: the most frames a block holds
    FrameGivenTwice,      // Entry, Frame, Path: the other file that gives it
    FrameGap,             // Entry, Frame, Count: the block's frames, none of the files bringing frame Count
    FrameGapNewBlock,     // Entry, Frame: the entry has no block, and no file brings its frame 0
    NewRecordsTooLarge,   // Entry, Frame: the frame whose record takes the new records past what offsets address
    BlockTooLargeWith,    // Entry, Frame: the frame whose record takes its block past that
    BlockTooLarge,        // Entry: the block rewritten with its untouched records
    ArchiveTooLarge,      // the new archive as a whole
    ArchiveBeyondOffsets, // the archive imported into is already larger than offsets address
    EntryTableCannotGrow, // Entry, Offset, Count: the block in the way, and the entries the table must hold
    ColoursNotInPalette,  // Entry, Frame, Count: pixels a strict import will not move
    NothingChanged,       // Path: the folder, whose files replace or add no frame
    NoScratchFile,        // Path, Errno: the folder the scratch file was to be made in
    RecordNotKept,        // Entry, Frame, Path, Errno: where the new record was to be kept
    FrameNotInPack,       // Entry, Frame: a file of a mod pack's folder that pack.json does not list
};

struct Fault {
    FaultKind Kind = FaultKind::None;
    std::string Path;       // the archive, or the file being written
    int Errno = 0;          // the system's reason, where there is one
    uint32_t Entry = 0;     // archive entry number (a block's or a frame's)
    uint32_t Frame = 0;     // frame number in its block
    uint64_t Offset = 0;    // position in the file
    uint64_t Size = 0;      // length in bytes of what was read
    uint64_t FileSize = 0;  // length of the archive
    uint64_t Count = 0;     // entries claimed
    uint32_t Width = 0, Height = 0;
    uint8_t Value = 0;      // the byte found

    explicit operator bool() const { return Kind != FaultKind::None; }
    bool IsFrameFault() const {
        return Kind == FaultKind::RecordOutsideFile || Kind == FaultKind::RecordUnreadable ||
               Kind == FaultKind::RecordTooShort || Kind == FaultKind::FrameTooLarge || Kind == FaultKind::FrameTooLargeToDraw ||
               Kind == FaultKind::NoMemory;
    }
    bool IsImportFault() const { return Kind >= FaultKind::EntryBeyondImport && Kind <= FaultKind::FrameNotInPack; }
    // Archive and write faults start with the file they concern; frame and
    // import faults are the reason only.
    bool NamesItsFile() const { return Kind != FaultKind::None && !IsFrameFault() && !IsImportFault(); }
    bool IsWriteFault() const {
        return Kind == FaultKind::CannotCreate || Kind == FaultKind::WriteFailed || Kind == FaultKind::SpecialTarget ||
               Kind == FaultKind::ChangedByOther || Kind == FaultKind::LockedByOther || IsSyncFault();
    }
    // A write fault after which the new file is in place all the same.
    bool IsSyncFault() const { return Kind == FaultKind::ReplacedNotSynced || Kind == FaultKind::WrittenNotSynced; }
};

// The one wording of each fault.  Archive and write faults name the file
// ("Cannot create file out/01a_005.bmp: Is a directory"); frame faults are
// the reason only ("its record of 60 bytes is shorter than ..."), since each
// front end names the frame in its own way.  Hexadecimal numbers are written
// with 0x (entries, offsets, bytes), counts and sizes in decimal.
std::string DescribeFault(const Fault& fault);

// "0x1A": an entry number, an offset or a byte as messages write them.
std::string HexNumber(uint64_t value);

}  // namespace tessaron
