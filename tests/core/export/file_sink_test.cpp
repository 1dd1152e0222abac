// The engine hands every file to its sink, made first and put out later in
// frame order.  A sink of its own (the page's) must get exactly the files,
// bytes and order the programs' DiskFiles puts on disk, whatever the format
// and the number of jobs, and a sink that fails stops the run as a full
// disk does.  A block whose table cannot be read again fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/export/engine.h"
#include "core/export/file_sink.h"
#include "core/export/problem_lines.h"
#include "core/files/errors.h"
#include "core/picture/palette.h"
#include "core/wording/fault.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

using exports::ExportFormat;

struct KeptFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
    bool operator==(const KeptFile&) const = default;
};

void PrintTo(const KeptFile& f, std::ostream* os) { *os << f.Name << " (" << f.Bytes.size() << " bytes)"; }

// Keeps the files put out, in the order they come; Commit fails from the
// `failAt`-th file on.
class MemorySink : public exports::FileSink {
public:
    explicit MemorySink(size_t failAt = SIZE_MAX) : failAt_(failAt) {}

    std::unique_ptr<exports::MadeFile> Make(const std::string& path,
                                            std::span<const std::span<const uint8_t>> pieces) override {
        KeptFile file{std::filesystem::path(path).filename().string(), {}};
        for (const auto& piece : pieces) file.Bytes.insert(file.Bytes.end(), piece.begin(), piece.end());
        std::lock_guard lock(mutex_);
        ++made_;
        return std::make_unique<Made>(*this, std::move(file));
    }

    std::vector<KeptFile> Files;
    size_t Discarded() const { return made_ - Files.size(); }

private:
    class Made : public exports::MadeFile {
    public:
        Made(MemorySink& sink, KeptFile file) : sink_(sink), file_(std::move(file)) {}
        void Commit() override {
            if (sink_.Files.size() + 1 >= sink_.failAt_) throw EWriteError(file_.Name, ENOSPC);
            sink_.Files.push_back(file_);
        }
        uint64_t Size() const override { return file_.Bytes.size(); }

    private:
        MemorySink& sink_;
        KeptFile file_;
    };

    size_t failAt_;
    std::mutex mutex_;
    size_t made_ = 0;
};

class LineReporter : public exports::ProblemLineReporter {
public:
    void Problem(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

// Blocks of random frames, one damaged record, one frame without pixels
// and one block whose frames are all tiny.
std::string WriteTestArchive(const TempDir& dir) {
    std::mt19937 rng(7);
    writer::ArchiveBuilder builder;
    for (int b = 0; b < 5; ++b) {
        std::vector<writer::FrameRecord> frames;
        for (int f = 0; f < 7; ++f) {
            FrameImage picture(rng() % 30 + 10, rng() % 30 + 10, BackgroundIndex);
            FillRandomly(rng, picture);
            frames.emplace_back(writer::EncodeFrame(picture, f % 2 ? writer::Coding::Runs : writer::Coding::Plain));
        }
        if (b == 1) frames.emplace_back(std::vector<uint8_t>(10, 0));
        if (b == 2) frames.emplace_back(writer::EncodeFrame(FrameImage(0, 12, BackgroundIndex), writer::Coding::Plain));
        builder.AddBlock(std::move(frames));
    }
    builder.AddBlock({writer::EncodeFrame(FrameImage(2, 2, 1), writer::Coding::Plain)});
    return WriteArchive(dir, builder);
}

struct ExportRun {
    exports::ExportSummary Summary;
    std::vector<std::string> Lines;
};

ExportRun Export(const std::string& archivePath, ExportFormat format, unsigned jobs, const std::string& folder,
           exports::FileSink& files) {
    TArchive archive;
    EXPECT_TRUE(archive.OpenArchive(archivePath));
    exports::ExportRequest request;
    request.Format.Format = format;
    request.ShowTiny = true;
    request.Folder = folder;
    LineReporter reporter;
    ExportRun run{exports::RunExport(exports::ExportPlan(archive, request), reporter, jobs, files), {}};
    run.Lines = reporter.Lines;
    return run;
}

std::vector<KeptFile> FilesIn(const TempDir& dir) {
    std::vector<KeptFile> files;
    for (const std::string& name : ListFiles(dir.Path())) files.push_back({name, ReadFileBytes(dir.File(name))});
    return files;
}

TEST(FileSink, GetsWhatDiskFilesWrites) {
    const TempDir work;
    const std::string archive = WriteTestArchive(work);
    const struct {
        ExportFormat Format;
        unsigned Jobs;
    } cases[] = {{ExportFormat::Bmp, 1}, {ExportFormat::Bmp, 3}, {ExportFormat::Raw, 3},
                 {ExportFormat::Png, 1}, {ExportFormat::Png, 3}, {ExportFormat::Sheet, 1},
                 {ExportFormat::Gif, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(exports::EncoderFor(c.Format).Name) + ", jobs " + std::to_string(c.Jobs));
        const TempDir out;
        const ExportRun onDisk = Export(archive, c.Format, c.Jobs, out.Folder(), exports::DiskFiles());
        MemorySink sink;
        const ExportRun kept = Export(archive, c.Format, c.Jobs, out.Folder(), sink);
        ASSERT_GT(onDisk.Summary.Written, 0u);
        std::vector<KeptFile> byName = sink.Files;
        std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        EXPECT_EQ(byName, FilesIn(out));
        // Frames' file names sort in frame order, the order they must come in.
        if (!exports::EncoderFor(c.Format).WriteBlock) {
            EXPECT_EQ(sink.Files, byName);
        }
        EXPECT_EQ(sink.Discarded(), 0u);
        EXPECT_EQ(kept.Summary.Written, onDisk.Summary.Written);
        EXPECT_EQ(kept.Summary.Bytes, onDisk.Summary.Bytes);
        EXPECT_EQ(kept.Summary.Skipped, onDisk.Summary.Skipped);
        EXPECT_EQ(kept.Lines, onDisk.Lines);
    }
}

TEST(FileSink, AFailedFileStopsTheRunThere) {
    const TempDir work;
    const std::string archive = WriteTestArchive(work);
    for (const ExportFormat format : {ExportFormat::Bmp, ExportFormat::Sheet, ExportFormat::Gif}) {
        for (const unsigned jobs : {1u, 3u}) {
            SCOPED_TRACE(std::string(exports::EncoderFor(format).Name) + ", jobs " + std::to_string(jobs));
            MemorySink sink(3);
            const ExportRun run = Export(archive, format, jobs, work.Folder(), sink);
            EXPECT_TRUE(run.Summary.WriteFailed);
            EXPECT_EQ(run.Summary.Written, 2u);
            EXPECT_EQ(sink.Files.size(), 2u);
            ASSERT_FALSE(run.Lines.empty());
            EXPECT_NE(run.Lines.back().find("No space left on device"), std::string::npos) << run.Lines.back();
        }
    }
}

// The archive cut short after it was indexed, inside the second block's
// frame table: that block is named with the reason, in its place, and the
// run is not complete, whatever the format and the number of jobs.
TEST(FileSink, ABlockWhoseTableCannotBeReadAgainFailsTheRun) {
    const TempDir work;
    const std::vector<uint8_t> frame = writer::EncodeFrame(FrameImage(3, 2, 1), writer::Coding::Plain);
    const writer::BuiltArchive built = writer::ArchiveBuilder().AddBlock({frame, frame}).AddBlock({frame, frame}).Build();
    const std::string path = work.File("cut.flx");
    const uint64_t cut = built.Blocks[1].Offset + kBlockHeaderSize + 4;
    const std::vector<std::string> expected = {
        "block of entry 0x1 skipped: " + path + " is cut short: the block of entry 0x1 at offset " +
        HexNumber(built.Blocks[1].Offset) + " or its frame table runs past the end of the file (" +
        std::to_string(cut) + " bytes)"};
    for (const ExportFormat format : {ExportFormat::Bmp, ExportFormat::Sheet}) {
        for (const unsigned jobs : {1u, 3u}) {
            SCOPED_TRACE(std::string(exports::EncoderFor(format).Name) + ", jobs " + std::to_string(jobs));
            WriteFile(work, "cut.flx", built.Bytes);
            TArchive archive;
            ASSERT_TRUE(archive.OpenArchive(path, TArchive::FrameTables::Drop));
            std::filesystem::resize_file(path, cut);
            exports::ExportRequest request;
            request.Format.Format = format;
            request.ShowTiny = true;
            request.Folder = work.Folder();
            LineReporter reporter;
            MemorySink sink;
            const exports::ExportSummary summary =
                exports::RunExport(exports::ExportPlan(archive, request), reporter, jobs, sink);
            EXPECT_FALSE(summary.Complete());
            EXPECT_EQ(summary.BlocksSkipped, 1u);
            EXPECT_EQ(summary.Skipped, 0u);
            EXPECT_EQ(reporter.Lines, expected);
            EXPECT_EQ(summary.Written, 2u);  // the first block's two frames, or its sheet and its JSON
            EXPECT_EQ(sink.Files.size(), summary.Written);
        }
    }
}

}  // namespace
}  // namespace tessaron::testing
