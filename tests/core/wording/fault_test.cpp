/*
 * Checks how each import fault is worded and which kinds of fault put their file first. Make fills
 * a Fault field by field from a case's arguments. Each import case is then checked three ways: it
 * counts as an import fault, it does not name its file, and DescribeFault gives exactly its text.
 */
#include "core/wording/fault.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessaron {
namespace {

// A fault of `kind` with the fields a case gives.
Fault Make(FaultKind kind, uint32_t entry = 0, uint32_t frame = 0, uint64_t count = 0, uint64_t offset = 0,
           const char* path = "", int error = 0) {
    // Every field is set, from the defaults above when a case gives fewer arguments, so no case
    // depends on how Fault itself starts out.
    Fault f;
    f.Kind = kind;
    f.Entry = entry;
    f.Frame = frame;
    f.Count = count;
    f.Offset = offset;
    f.Path = path;
    f.Errno = error;
    return f;
}

// The import's faults, worded without the file, which the front end names
// before them.
TEST(FaultWording, ImportFaults) {
    using K = FaultKind;
    struct Case {
        Fault fault;
        const char* text;
    };
    // Entry and frame are worded as in frame rows: 1 and 0xFF give 001-0FF. Count is whatever
    // number a text needs. For FrameGap it is the block's 3 frames, and the frame that must come
    // next, 001-003, is formed from it. Count also picks singular or plural, as 1 pixel against 12
    // pixels. Path is set into the sentence as given. Errno becomes the system's text for it:
    // EACCES gives Permission denied, ENOSPC gives No space left on device.
    const Case cases[] = {
        {Make(K::EntryBeyondImport, 0x100000, 0, 1048576),
         "entry 0x100000 is beyond the 1048576 entries an import may make"},
        {Make(K::FrameBeyondBlock, 0, 0, 65535), "a block holds at most 65535 frames, numbered up to 0xFFFE"},
        {Make(K::FrameGivenTwice, 1, 0, 0, 0, "in/001_000.bmp"),
         "frame 001-000 is also given by in/001_000.bmp; keep one of the two"},
        {Make(K::FrameGap, 1, 0xFF, 3),
         "frame 001-0FF would leave a gap: the block of entry 0x1 has 3 frames and no file brings frame 001-003"},
        {Make(K::FrameGapNewBlock, 5, 2),
         "frame 005-002 would leave a gap: entry 0x5 has no block yet and no file brings frame 005-000"},
        {Make(K::NewRecordsTooLarge, 1, 0x1F),
         "with frame 001-01F the new records come to more than 2 GiB, beyond what an archive's offsets can address"},
        {Make(K::BlockTooLargeWith, 0x1A, 4),
         "with frame 01A-004 the block of entry 0x1A would be larger than 2 GiB"},
        {Make(K::BlockTooLarge, 0x1A), "the block of entry 0x1A would be larger than 2 GiB"},
        {Make(K::ArchiveTooLarge),
         "the new archive would be larger than 2 GiB, beyond what its offsets can address"},
        {Make(K::ArchiveBeyondOffsets), "it is larger than the 2 GiB an archive's offsets can address"},
        {Make(K::EntryTableCannotGrow, 0, 0, 10, 0),
         "the entry table cannot grow to 10 entries: the block of entry 0x0 starts at byte 0, inside the header or "
         "the entry table"},
        {Make(K::ColoursNotInPalette, 1, 0, 1),
         "frame 001-000 has 1 pixel of colours not in the sprite palette (--strict)"},
        {Make(K::ColoursNotInPalette, 1, 0, 12),
         "frame 001-000 has 12 pixels of colours not in the sprite palette (--strict)"},
        {Make(K::NothingChanged, 0, 0, 0, 0, "edited"),
         "not written: no file in edited replaces or adds a frame (--allow-unchanged writes it all the same)"},
        {Make(K::NoScratchFile, 0, 0, 0, 0, "/out", EACCES),
         "not written, and left as it was: no scratch file for the new records can be made in /out: Permission "
         "denied"},
        {Make(K::RecordNotKept, 2, 1, 0, 0, "a scratch file in /tmp", ENOSPC),
         "not written, and left as it was: the new record of frame 002-001 cannot be kept in a scratch file in /tmp: "
         "No space left on device"},
        {Make(K::FrameNotInPack, 1, 0),
         "frame 001-000 is not one pack.json lists as added or changed"},
    };
    // Adding a kind here also requires IsImportFault and NamesItsFile to treat it as an import
    // fault that leaves its file unnamed; otherwise its case fails even when the text is right.
    for (const Case& c : cases) {
        const Fault& fault = c.fault;
        EXPECT_TRUE(fault.IsImportFault()) << c.text;
        EXPECT_FALSE(fault.NamesItsFile()) << c.text;
        EXPECT_EQ(DescribeFault(fault), c.text);
    }
}

// Archive and write faults start with their file; frame faults do not.
TEST(FaultWording, WhichFaultsNameTheirFile) {
    // Failing to open a file and a replaced file not synced both put their path first. A record
    // that is too short does not, and neither does a Fault left at its defaults.
    EXPECT_TRUE(Make(FaultKind::CannotOpen).NamesItsFile());
    EXPECT_TRUE(Make(FaultKind::ReplacedNotSynced).NamesItsFile());
    EXPECT_FALSE(Make(FaultKind::RecordTooShort).NamesItsFile());
    EXPECT_FALSE(Fault{}.NamesItsFile());
}

}  // namespace
}  // namespace tessaron
