// An archive given as /dev/stdin, redirected from a file or coming down a
// pipe, is listed by tessaron-export exactly as the file itself is.
#include <gtest/gtest.h>

#include "core/archive/frame_encoder.h"
#include "support/archive_builder.h"
#include "support/bytes.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

// Runs `command` in sh with $0 the exporter and $1 the archive.
ProgramRun Shell(const std::string& command, const std::string& archive) {
    return RunProgram("/bin/sh", {"-c", command, TESSARON_EXPORT_PROGRAM, archive});
}

Bytes ArchiveOfVisibleFrames() {
    writer::ArchiveBuilder builder;
    for (uint8_t b = 0; b < 30; ++b) {
        std::vector<writer::FrameRecord> frames;
        // 8 x 8 frames, larger than a tiny sprite.
        for (uint8_t f = 0; f < 2; ++f) frames.emplace_back(writer::EncodeFrame(FrameImage(8, 8, uint8_t(b + f)), writer::Coding::Plain));
        builder.AddEmpty().AddBlock(std::move(frames));
    }
    return builder.Bytes();
}

TEST(StdinArchive, IsListedAsTheFileIs) {
    TempDir dir;
    const std::string path = dir.File("archive.flx");
    WriteBytes(path, ArchiveOfVisibleFrames());
    const ProgramRun file = Shell("exec \"$0\" --list \"$1\"", path);
    ASSERT_EQ(file.Status, 0) << file.Err;
    ASSERT_FALSE(file.Out.empty());
    for (const char* command : {"exec \"$0\" --list /dev/stdin < \"$1\"", "cat \"$1\" | \"$0\" --list /dev/stdin"}) {
        const ProgramRun run = Shell(command, path);
        EXPECT_EQ(run.Status, 0) << command << '\n' << run.Err;
        EXPECT_EQ(run.Out, file.Out) << command;
    }
}

TEST(StdinArchive, ThatIsNoArchiveFailsWithTheReason) {
    TempDir dir;
    const std::string path = dir.File("short.flx");
    WriteBytes(path, Bytes(50, 0x1A));
    for (const char* command : {"exec \"$0\" --list /dev/stdin < \"$1\"", "cat \"$1\" | \"$0\" --list /dev/stdin"}) {
        const ProgramRun run = Shell(command, path);
        EXPECT_EQ(run.Status, 1) << command;
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("/dev/stdin is not an FLX archive: it is 50 bytes long"), std::string::npos) << run.Err;
    }
}

}  // namespace
}  // namespace tessaron::testing
