// Imports into one archive at once, as two users or two scripts start
// them: the second waits for the first and builds on what it wrote, so the
// archive ends with both edits; with --no-wait it fails by name instead and
// the archive is left as the first wrote it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/files/file_lock.h"
#include "core/import/import_fixture.h"
#include "core/wording/naming.h"
#include "support/child_process.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;

const FrameImage kStored(6, 5, 0x22);

// Entry 1 holds two frames of kStored.
std::string WriteArchive(const TempDir& dir) {
    const Bytes record = writer::EncodeFrame(kStored, writer::Coding::Runs);
    return WriteFile(dir, "shapes.flx", writer::ArchiveBuilder().AddEmpty().AddBlock({record, record}).Bytes());
}

// A folder of one edited frame of entry 1.
std::string EditFolder(const TempDir& dir, const std::string& name, uint32_t frame, const FrameImage& picture) {
    fs::create_directories(dir.File(name));
    WriteFile(dir, name + "/" + ExportFileName("", 1, frame, ".png"), EncodeTestPng(IndexedPng(picture)));
    return dir.File(name);
}

ProgramRun Import(const std::vector<std::string>& args) { return RunProgram(TESSARON_IMPORT_PROGRAM, args); }

TEST(InPlaceImports, TwoStartedTogetherBothLand) {
    const FrameImage first(4, 4, 0x31), second(3, 7, 0x82);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TempDir dir;
        const std::string archive = WriteArchive(dir);
        const std::string a = EditFolder(dir, "a", 0, first), b = EditFolder(dir, "b", 1, second);
        ProgramRun runA, runB;
        std::thread threadA([&] { runA = Import({archive, a, archive}); });
        std::thread threadB([&] { runB = Import({archive, b, archive}); });
        threadA.join();
        threadB.join();
        EXPECT_EQ(runA.Status, 0) << runA.Err;
        EXPECT_EQ(runB.Status, 0) << runB.Err;
        const std::optional<Records> records = ReadRecords(archive);
        ASSERT_TRUE(records);
        EXPECT_EQ(Decoded(records->at({1, 0})), first);
        EXPECT_EQ(Decoded(records->at({1, 1})), second);
        size_t files = 0;
        for (const auto& item : fs::directory_iterator(dir.Path())) files += item.is_regular_file();
        EXPECT_EQ(files, 1u);  // the archive, and no temporary file beside it
    }
}

// Another writer holds the archive: --no-wait fails at once, naming it; a
// run that waits says so, and goes on once the other lets go.
TEST(InPlaceImports, ARunWaitsForAnotherWriterOrWithNoWaitFails) {
    TempDir dir;
    const std::string archive = WriteArchive(dir);
    const Bytes before = ReadFileBytes(archive);
    const std::string edits = EditFolder(dir, "edits", 0, FrameImage(2, 2, 0x31));
    std::optional<WriterLock> other = WriterLock::Take(archive, [](bool) { return false; });
    ASSERT_EQ(other->Result(), WriterLock::Outcome::Locked);

    const ProgramRun refused = Import({"--no-wait", archive, edits, archive});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "tessaron-import: Cannot replace file " + archive +
                               ": another program is writing it, and " + archive + " is left as it was\n");
    EXPECT_TRUE(ReadFileBytes(archive) == before);

    std::thread lettingGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    });
    const ProgramRun waited = Import({archive, edits, archive});
    lettingGo.join();
    EXPECT_EQ(waited.Status, 0) << waited.Err;
    EXPECT_TRUE(waited.Err.starts_with("tessaron-import: waiting for another program to finish writing " + archive +
                                       "\n"))
        << waited.Err;
    EXPECT_EQ(Decoded(ReadRecords(archive)->at({1, 0})), FrameImage(2, 2, 0x31));
}

// An import killed between naming the new archive and putting it in place
// leaves it beside OUT under its temporary name: the next import there
// removes it and says so.
TEST(InPlaceImports, TheArchiveAKilledImportLeftIsRemovedByTheNext) {
    TempDir dir;
    const std::string archive = WriteArchive(dir);
    const std::string edits = EditFolder(dir, "edits", 0, FrameImage(2, 2, 0x31));
    const pid_t gone = ::fork();  // a writer that has ended
    if (gone == 0) ::_exit(0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    const std::string left = dir.File(".tessaron-" + std::to_string(gone) + "-1a");
    WriteFile(dir, fs::path(left).filename().string(), ReadFileBytes(archive));
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    const ProgramRun run = Import({archive, edits, archive});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("tessaron-import: removed " + left + ", left by a writer that was stopped\n"))
        << run.Err;
    EXPECT_FALSE(fs::exists(left));
}

}  // namespace
}  // namespace tessaron::testing
