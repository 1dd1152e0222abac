// The demo archive: the build's copy is the one the code makes, it holds
// what it promises, and exporting it gives the expected BMP of every frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/demo/demo_archive.h"
#include "core/demo/demo_art.h"
#include "core/wording/naming.h"
#include "programs/tessaron-export/cli_test_util.h"
#include "support/fixtures.h"
#include "support/reference_bmp.h"

namespace tessaron::testing {
namespace {

// The fixture writes the bytes that demo::DemoArchive builds into a fresh temporary directory and
// opens them, so each test starts with an indexed archive and the bytes to compare it against. If
// the open fails, the assertion stops the test in SetUp.
class DemoArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = demo::DemoArchive().Bytes();
        path_ = WriteFile(dir_, "demo.flx", bytes_);
        ASSERT_TRUE(archive_.OpenArchive(path_));
    }
    TempDir dir_;
    std::vector<uint8_t> bytes_;
    std::string path_;
    TArchive archive_;
};

TEST_F(DemoArchiveTest, TheBuildWroteTheSameBytes) {
    // The build's copy at TESSARON_DEMO_ARCHIVE and a second call to the generator must both
    // match, so building the demo has to give the same bytes each time.
    EXPECT_TRUE(ReadFileBytes(TESSARON_DEMO_ARCHIVE) == bytes_);
    EXPECT_TRUE(demo::DemoArchive().Bytes() == bytes_);
}

TEST_F(DemoArchiveTest, HoldsWhatItPromises) {
    EXPECT_GE(archive_.BlockCount(), 24u);
    EXPECT_GT(archive_.BlockIndex().Length(), 0u);
    EXPECT_EQ(archive_.BlockEntry(0), demo::kFigureEntry);
    // An entry with no block is not counted by BlockCount, so the difference between the two
    // counts is the number of empty entries.
    uint32_t empties = archive_.EntryCount() - archive_.BlockCount();
    EXPECT_GE(empties, 10u);

    // The standing figure is frame 0 of its entry.
    Spr figure;
    ASSERT_TRUE(archive_.LoadFrame(0, 0, figure));
    ASSERT_TRUE(figure.Decode());
    EXPECT_EQ(figure.Width(), demo::kFigureWidth);
    EXPECT_EQ(figure.Height(), demo::kFigureHeight);
    EXPECT_EQ(figure.Pixels, TopDownPixels(demo::StandingFigure()));

    // Each flag marks a kind of frame the demo must contain. codings is indexed by whether
    // Compression() is nonzero, so codings[0] means an uncompressed frame was seen and codings[1]
    // a compressed one. noFrames is set by any block with zero frames.
    bool codings[2] = {}, tiny = false, wide = false, noPixels = false, noFrames = false;
    for (uint32_t b = 0; b < archive_.BlockCount(); ++b) {
        noFrames |= archive_.FrameCount(b) == 0;
        for (uint32_t f = 0; f < archive_.FrameCount(b); ++f) {
            Spr s;
            ASSERT_TRUE(archive_.LoadFrame(b, f, s));
            ASSERT_TRUE(s.Decode());
            codings[s.Compression() != 0] = true;
            // tiny is set by any frame whose record size IsVisibleFrame rejects when tiny frames
            // are not shown.
            tiny |= !IsVisibleFrame(archive_.Frame(b, f).Size, false);
            wide |= s.Width() > 255;
            noPixels |= s.Width() == 0 && s.Height() == 0;
        }
    }
    EXPECT_TRUE(codings[0] && codings[1] && tiny && wide && noPixels && noFrames);
}

TEST_F(DemoArchiveTest, ExportMatchesTheDecodedFrames) {
    const std::string out = dir_.File("out");
    // Passing --show-tiny makes tiny frames part of the export as well, so the file count checked
    // at the end can equal the number of all frames.
    const CliResult r = RunCli({"--show-tiny", path_, out});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t files = 0;
    for (uint32_t b = 0; b < archive_.BlockCount(); ++b)
        for (uint32_t f = 0; f < archive_.FrameCount(b); ++f) {
            Spr s;
            ASSERT_TRUE(archive_.LoadFrame(b, f, s));
            ASSERT_TRUE(s.Decode());
            FrameImage p;
            FillFrameImage(p, s);
            // Each file's name comes from its block's entry number and the frame index. Its bytes
            // must equal the BMP that ReferenceBmp makes from the decoded frame.
            const std::string name = ExportFileName(out + "/", archive_.BlockEntry(b), f, ".bmp");
            EXPECT_TRUE(ReadFileBytes(name) == ReferenceBmp(p)) << name;
            ++files;
        }
    // Equal counts mean the exporter wrote exactly one file per frame and nothing more.
    EXPECT_EQ(ListFiles(out).size(), files);
}

}  // namespace
}  // namespace tessaron::testing
