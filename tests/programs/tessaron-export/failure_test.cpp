// Archives that cannot be used, frames that cannot be read or decoded, and
// files that cannot be written: exit status, the message, and what is left.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

#include "cli_test_util.h"
#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "support/fixtures.h"
#include "support/reference_bmp.h"

namespace tessaron::testing {
namespace {

using writer::Coding;
using Bytes = std::vector<uint8_t>;

Bytes SmallFrame(uint8_t colour = 0x20) { return writer::EncodeFrame(FrameImage(8, 8, colour), Coding::Plain); }

writer::ArchiveBuilder TwoBlocks() {
    writer::ArchiveBuilder b;
    b.AddEmpty().AddBlock({SmallFrame(1), SmallFrame(2)}).AddEmpty().AddBlock({SmallFrame(3)});
    return b;
}

// Cases in which the archive cannot be used at all: nothing is written and
// the output folder is not even made.
TEST(CliFailure, UnusableArchivesWriteNothing) {
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;  // null: no file at all
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", nullptr, {}, "cannot open"},
        {"empty file", [] { return Bytes(); }, {}, "is not an FLX archive: it is 0 bytes long"},
        {"exactly 128 bytes with a good header",
         [] {
             Bytes b = TwoBlocks().Bytes();
             b.resize(128);
             return b;
         },
         {},
         "is not an FLX archive: it is 128 bytes long"},
        {"signature broken at its last byte",
         [] {
             const uint8_t x[] = {0x1B};
             return TwoBlocks().PatchHeader(81, x).Bytes();
         },
         {}, "is not an FLX archive: header byte 0x51 is 0x1B, not 0x1A"},
        {"a text file",
         [] { return Bytes(300, 'a'); }, {}, "is not an FLX archive: header byte 0xC is 0x61"},
        {"entry table cut short",
         [] { return TwoBlocks().SetStoredEntryCount(1000).Bytes(); }, {},
         "is cut short: its entry table of 1000 entries ends at offset 0x1FC0, past the end of the file ("},
        {"four billion entries",
         [] { return TwoBlocks().SetStoredEntryCount(0xFFFFFFFFu).Bytes(); }, {},
         "entry table of 4294967295 entries"},
        {"block beyond the end of the file",
         [] { return TwoBlocks().AddRawEntry(1000000, 10).Bytes(); }, {},
         "is cut short: the block of entry 0x4 at offset 0xF4240 or its frame table runs past the end of the file"},
        {"frame table cut short",
         [] {
             writer::BlockOptions o;
             o.StoredFrameCount = 5000;
             return writer::ArchiveBuilder().AddEmpty(2).AddBlock({SmallFrame()}, o).Bytes();
         },
         {}, "is cut short: the block of entry 0x2 at offset 0x98 or its frame table"},
        {"block header cut short",
         [] {
             // A block whose 6-byte header starts 3 bytes before the end.
             const uint32_t length = uint32_t(TwoBlocks().AddRawEntry(0, 1).Bytes().size());
             return TwoBlocks().AddRawEntry(length - 3, 6).Bytes();
         },
         {}, "is cut short: the block of entry 0x4 at offset 0x26D"},
        {"--block of an empty entry", [] { return TwoBlocks().Bytes(); }, {"--block", "2"},
         "no block matched --block 2: entry 0x2 is empty"},
        {"--block past the table", [] { return TwoBlocks().Bytes(); }, {"--block", "1f"},
         "no block matched --block 1f: the archive has no entry 0x1F, it has 4 entries (0x0 to 0x3)"},
        {"--block of empty entries and entries past the table", [] { return TwoBlocks().Bytes(); },
         {"--block", "0,2"}, "no block matched --block 0,2: the entries listed are empty"},
        {"--block of entries past the table", [] { return TwoBlocks().Bytes(); }, {"--block", "0x10-0x1F"},
         "no block matched --block 0x10-0x1F: the archive has 4 entries (0x0 to 0x3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string archive = c.bytes ? WriteFile(dir, "a.flx", c.bytes()) : dir.File("missing.flx");
        const std::string out = dir.File("out");
        for (bool list : {false, true}) {
            std::vector<std::string> args = c.options;
            if (list) args.push_back("--list");
            args.push_back(archive);
            if (!list) args.push_back(out);
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
            EXPECT_EQ(r.err.rfind("tessaron-export: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

// A --block list naming entries without a block among ones with: each is
// warned about, the rest is still listed or exported, and the run fails.
TEST(CliFailure, EntriesTheArchiveLacksAreWarnedAboutAndFailTheRun) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "a.flx", TwoBlocks().Bytes());  // blocks at 0x1 and 0x3
    const std::string warnings =
        "tessaron-export: --block names entry 0xFF, which the archive does not have: it has 4 entries (0x0 to 0x3)\n"
        "tessaron-export: --block names entry 0x2, which is empty\n";
    // A range is not a name: one that takes nothing is no warning.
    const std::vector<std::string> selection = {"--block", "1,FF,2,10-1F"};

    std::vector<std::string> args = selection;
    args.insert(args.end(), {"--list", archive});
    const CliResult listed = RunCli(args);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, warnings);
    EXPECT_EQ(Lines(listed.out).size(), 2u) << listed.out;  // the frames of entry 0x1

    args = selection;
    args.insert(args.end(), {"-q", archive, dir.File("out")});
    const CliResult exported = RunCli(args);
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, warnings);
    EXPECT_EQ(ListFiles(dir.File("out")), (std::vector<std::string>{"001_000.bmp", "001_001.bmp"}));
}

TEST(CliFailure, AFolderOrDeviceIsNoArchive) {
    TempDir dir;
    const CliResult folder = RunCli({dir.Path().string(), dir.File("out")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos);
    const CliResult device = RunCli({"/dev/null", dir.File("out")});
    EXPECT_EQ(device.status, 1);
    // A device is read as it comes, like a pipe: /dev/null gives nothing.
    EXPECT_NE(device.err.find("/dev/null is not an FLX archive: it is 0 bytes long"), std::string::npos);
}

// Frames that cannot be read whole or decoded are named and skipped; the
// rest is written.
TEST(CliFailure, BadFramesAreSkippedAndNamed) {
    writer::FrameRecord pastEnd(SmallFrame(5));
    pastEnd.StoredSize = 1u << 30;
    // Claims 50 rows but holds only its header and a few bytes.
    const Bytes shortRecord = writer::AssembleRecord(0, 4, 50, std::vector<Bytes>(50));
    const Bytes truncated(shortRecord.begin(), shortRecord.begin() + 60);
    const Bytes huge = writer::AssembleRecord(0, 0xFFFFFFF0u, 1, {{255}});  // tiny: 33 bytes

    writer::ArchiveBuilder builder;
    builder.AddBlock({SmallFrame(1), pastEnd, truncated, huge, SmallFrame(6)});
    TempDir dir;
    const std::string archive = WriteArchive(dir, builder);
    const std::string out = dir.File("out");

    const CliResult r = RunCli({"--show-tiny", archive, out});
    EXPECT_EQ(r.status, 1);
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 4u) << r.err;
    EXPECT_NE(lines[0].find("frame 000-001 (000_001.bmp) skipped: its record of 1073741824 bytes"),
              std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("runs past the end of the archive"), std::string::npos);
    EXPECT_NE(lines[1].find("frame 000-002 (000_002.bmp) skipped: its record of 60 bytes is shorter than "
                            "its header and line table"),
              std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("frame 000-003 (000_003.bmp) skipped: its size of 4294967280 by 1"),
              std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "tessaron-export: 2 files written, 3 frames skipped");
    EXPECT_EQ(ListFiles(out), (std::vector<std::string>{"000_000.bmp", "000_004.bmp"}));
    EXPECT_EQ(ReadFileBytes(out + "/000_004.bmp"), ReferenceBmp(FrameImage(8, 8, 6)));
    // Quiet keeps the errors.
    EXPECT_EQ(RunCli({"-q", "--show-tiny", archive, out}).err, r.err);

    // The listings mark the same frames, and fail as the export does.
    const CliResult list = RunCli({"--list", "--show-tiny", archive});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "tessaron-export: 3 frames cannot be read or decoded\n");
    const auto rows = Lines(list.out);
    ASSERT_EQ(rows.size(), 5u) << list.out;
    EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), '\t'), 1) << rows[0];
    EXPECT_EQ(rows[1].rfind("000_001\t1073741824\tits record of 1073741824 bytes at offset 0x142 runs past the end", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("000_002\t60\tits record of 60 bytes is shorter than its header and line table", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("000_003\t33\tits size of 4294967280 by 1 pixels is beyond what can be decoded", 0), 0u) << rows[3];
    EXPECT_EQ(std::count(rows[4].begin(), rows[4].end(), '\t'), 1) << rows[4];

    const CliResult json = RunCli({"--list", "--json", "--show-tiny", archive});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, list.err);
    const auto frames = nlohmann::json::parse(json.out)["blocks"][0]["frames"];
    ASSERT_EQ(frames.size(), 5u);
    for (size_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        const bool readable = f == 0 || f == 4;
        EXPECT_EQ(frames[f]["readable"], readable);
        EXPECT_EQ(frames[f].contains("width"), readable);
        if (!readable) {
            EXPECT_EQ(rows[f].substr(rows[f].rfind('\t') + 1), frames[f]["error"]);
        }
    }

    // Raw export needs only the bytes: the short and huge records are
    // written as stored, the one past the end is still skipped.
    const std::string rawOut = dir.File("raw");
    const CliResult raw = RunCli({"--raw", "--show-tiny", archive, rawOut});
    EXPECT_EQ(raw.status, 1);
    EXPECT_EQ(Lines(raw.err).size(), 2u) << raw.err;
    EXPECT_EQ(ListFiles(rawOut),
              (std::vector<std::string>{"000_000.res", "000_002.res", "000_003.res", "000_004.res"}));
    EXPECT_EQ(ReadFileBytes(rawOut + "/000_002.res"), truncated);
    EXPECT_EQ(ReadFileBytes(rawOut + "/000_003.res"), huge);
}

// A file that cannot be written stops the run there, as in the viewer; what
// was written stays.
TEST(CliFailure, AFileThatCannotBeWrittenStopsTheRun) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, TwoBlocks());
    const std::string out = dir.File("out");
    // A folder in the way of the second file's name.
    std::filesystem::create_directories(out + "/001_001.bmp");
    const CliResult r = RunCli({archive, out});
    EXPECT_EQ(r.status, 1);
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], "tessaron-export: Cannot create file " + out + "/001_001.bmp: Is a directory");
    EXPECT_EQ(lines[1], "tessaron-export: 1 file written; stopped at a file that could not be written");
    EXPECT_TRUE(std::filesystem::exists(out + "/001_000.bmp"));
    EXPECT_FALSE(std::filesystem::exists(out + "/003_000.bmp"));
    // No temporary files are left behind.
    EXPECT_EQ(ListFiles(out), (std::vector<std::string>{"001_000.bmp"}));
}

TEST(CliFailure, AnOutputFolderThatCannotBeMade) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, TwoBlocks());
    ASSERT_TRUE(writer::WriteFileBytes(dir.File("file"), Bytes{1}));
    for (const std::string& out : {dir.File("file"), dir.File("file/sub")}) {
        const CliResult r = RunCli({archive, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tessaron-export: cannot create folder " + out + ": ", 0), 0u) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u);
    }
}

}  // namespace
}  // namespace tessaron::testing
