// The lines an export says, from plain values.
#include "core/wording/export_texts.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(ExportTexts, FramesAndBlocksInProblems) {
    // The entry is shown in upper-case hex padded to three digits, and so is the frame, so 0x1A
    // and 5 give 01A-005. The file is named without its folder.
    EXPECT_EQ(FrameLabel(0x1A, 5, "out/01a_005.bmp"), "frame 01A-005 (01a_005.bmp)");
    EXPECT_EQ(FrameSkippedLine(0x1A, 5, "01a_005.png", "why"), "frame 01A-005 (01a_005.png) skipped: why");
    // A frame of zero width or height: with the last flag true it is written as an empty file.
    // With it false, as for this PNG, it is not written, and the line says why.
    EXPECT_EQ(FrameWithoutPixelsLine(1, 2, "o/001_002.bmp", 0, 7, true),
              "frame 001-002 (001_002.bmp): 0 by 7 pixels: written as an empty file");
    EXPECT_EQ(FrameWithoutPixelsLine(1, 2, "o/001_002.png", 3, 0, false),
              "frame 001-002 (001_002.png) not written: it is 3 by 0 pixels, and a PNG cannot be empty");
    // The block's kind follows the extension: .gif is called an animation and .png a sheet. The
    // entry is shown as 0x25.
    EXPECT_EQ(BlockWithoutFilesLine(0x25, "o/025.gif", "it has no visible frames"),
              "no animation for entry 0x25 (025.gif): it has no visible frames");
    EXPECT_EQ(BlockWithoutFilesLine(0x25, "o/025.png", "why"), "no sheet for entry 0x25 (025.png): why");
}

TEST(ExportTexts, SummaryLines) {
    // The summary joins the counts wording: Plural of the files, SizeText of 1234567 bytes (1.2
    // MB) and SecondsText of 0.214 (0.21 s).
    EXPECT_EQ(ExportSummaryLine(126, 1234567, "out/", 0.214), "126 files written to out/ (1.2 MB) in 0.21 s");
    EXPECT_EQ(ExportSummaryLine(1, 54, "o/", 12.34), "1 file written to o/ (54 bytes) in 12.3 s");
    // Only skips that are not zero are added, each after a comma, and the optional fifth argument
    // counts skipped blocks. The two flags add the stop and interruption clauses after semicolons.
    EXPECT_EQ(ExportShortfallLine(12, 0, false, false), "12 files written");
    EXPECT_EQ(ExportShortfallLine(12, 1, true, true),
              "12 files written, 1 frame skipped; stopped at a file that could not be written; interrupted");
    EXPECT_EQ(ExportShortfallLine(2, 1, false, false, 3), "2 files written, 1 frame skipped, 3 blocks skipped");
    EXPECT_EQ(BlockSkippedLine(0x1A, "cannot read a.flx: Input/output error"),
              "block of entry 0x1A skipped: cannot read a.flx: Input/output error");
}

TEST(ExportTexts, WhyNothingMatched) {
    // For a single entry the archive lacks, the reason gives the count and the range 0x0 to count
    // minus one; with 0 entries the range is left out. With no single entry (a list or range), an
    // empty match speaks of the entries listed, and otherwise only of the archive's size.
    EXPECT_EQ(NoBlockReason("FF", 3, 0xFF, false),
              "no block matched --block FF: the archive has no entry 0xFF, it has 3 entries (0x0 to 0x2)");
    EXPECT_EQ(NoBlockReason("1", 3, 1, true), "no block matched --block 1: entry 0x1 is empty");
    EXPECT_EQ(NoBlockReason("1,2", 3, std::nullopt, true), "no block matched --block 1,2: the entries listed are empty");
    EXPECT_EQ(NoBlockReason("5-6", 1, std::nullopt, false), "no block matched --block 5-6: the archive has 1 entry (0x0 to 0x0)");
    EXPECT_EQ(NoBlockReason("5", 0, 5, false), "no block matched --block 5: the archive has no entry 0x5, it has 0 entries");

    // For a single entry, one beyond the count is reported with the archive's range, while one
    // within it, as 1 of 3, is called empty.
    EXPECT_EQ(MissingEntryWarning(0xFF, 3),
              "--block names entry 0xFF, which the archive does not have: it has 3 entries (0x0 to 0x2)");
    EXPECT_EQ(MissingEntryWarning(1, 3), "--block names entry 0x1, which is empty");

    struct Case { NoFrameFacts facts; const char* text; };
    const Case cases[] = {
        {{}, "no frame matched: the archive has no blocks"},
        {{.Blocks = 1, .Frames = 0, .Entry = 0x1A}, "no frame matched: the block of entry 0x1A has no frames"},
        {{.Blocks = 3, .Frames = 0}, "no frame matched: the 3 blocks chosen have no frames"},
        {{.Blocks = 2, .Frames = 5, .Entry = 1, .FramesChosen = 0, .FrameList = "7-9"}, "no frame matched: no block chosen has a frame in --frame 7-9"},
        {{.Blocks = 2, .Frames = 5, .Entry = 1, .FramesChosen = 5}, "no frame matched: the frames chosen are tiny (51 bytes or fewer; --show-tiny takes them)"},
    };
    for (const Case& c : cases) EXPECT_EQ(NoFrameReason(c.facts), c.text);
}

}  // namespace
}  // namespace tessaron
