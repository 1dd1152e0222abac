// Listing and exporting well-formed archives: names, sizes, the visible
// frame rule, block choice, BMP and raw contents, the output folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "cli_test_util.h"
#include "core/archive/frame.h"
#include "core/picture/palette.h"
#include "core/wording/naming.h"
#include "support/fixtures.h"
#include "support/reference_bmp.h"

namespace tessaron::testing {
namespace {

using writer::Coding;

// One row of `width` literal pixels, coded plain: 34 + width bytes.
FrameImage Line(uint32_t width) {
    // Column x gets pixel value x + 1; the uint8_t cast wraps any value above 255. With one plain
    // row, Line(17) codes to 51 bytes and Line(18) to 52, on either side of the tiny limit.
    FrameImage p(width, 1, 0);
    for (uint32_t x = 0; x < width; ++x) p.At(x, 0) = uint8_t(1 + x);
    return p;
}

// Two blocks, at entries 1 and 0x1A, and a block without frames at 0x1B.
// Frames 1, 2 and 5 of entry 1 are tiny (35, 51 and 28 bytes); frame 3 is
// 52 bytes and listed.
class ExportTest : public ::testing::Test {
protected:
    // Walks entries 0 to 0x1B so that each one gets a slot in the archive: entries 1 and 0x1A get
    // their frames, 0x1B gets a block with no frames, and the rest stay empty. The tests read
    // entry 1 as built_.Blocks[0] and entry 0x1A as built_.Blocks[1].
    void SetUp() override {
        // A fixed seed builds the same archive on every run. The sizes of the random frames are
        // still read back from built_ and never hard-coded.
        std::mt19937 rng(99);
        auto random = [&](uint32_t w, uint32_t h) {
            FrameImage p(w, h, BackgroundIndex);
            FillRandomly(rng, p);
            return p;
        };
        // Frame 0 of entry 1 is large and visible.
        Add(1, random(40, 30), Coding::Plain);
        // Frame 1 is a single pixel: 35 bytes, so it is tiny.
        Add(1, FrameImage(1, 1, 0x10), Coding::Plain);
        // Frame 2 is 51 bytes, exactly the tiny limit, so it is still hidden.
        Add(1, Line(17), Coding::Plain);
        // Frame 3 is 52 bytes, one past the limit, so it is listed.
        Add(1, Line(18), Coding::Plain);
        // Frame 4 is run-coded and visible.
        Add(1, random(300, 5), Coding::Runs);
        // Frame 5 has no pixels. It is tiny, becomes an empty BMP under --show-tiny, and has no
        // PNG form.
        Add(1, FrameImage(0, 0, 0), Coding::Plain);
        // Frame 0 of entry 0x1A is run-coded and has offset flag bits set, yet it is still listed
        // as 01a_000.
        Add(0x1A, random(20, 20), Coding::Runs, 0x80000000u);
        // A 7-by-3 plain frame codes to 55 bytes, which is visible; the JSON test checks these
        // sides.
        Add(0x1A, random(7, 3), Coding::Plain);

        writer::ArchiveBuilder builder;
        for (uint32_t entry = 0; entry < 0x1C; ++entry) {
            if (frames_.count(entry))
                builder.AddBlock(frames_[entry]);
            else if (entry == 0x1B)
                builder.AddBlock({});
            else
                builder.AddEmpty();
        }
        // built_ keeps the archive bytes plus each frame's position and stored size, which the
        // tests compare against.
        built_ = builder.Build();
        archive_ = WriteFile(dir_, "test.flx", built_.Bytes);
        out_ = dir_.File("out");
    }

    void Add(uint32_t entry, const FrameImage& p, Coding coding, uint32_t flags = 0) {
        // The offset flags are set after encoding, so they change only the stored record and not
        // the picture.
        writer::FrameRecord record(writer::EncodeFrame(p, coding, {1, 2, 3, 4}));
        record.OffsetFlags = flags;
        frames_[entry].push_back(record);
        // Just after push_back, size() - 1 is the index of the frame that was added. So pictures_
        // is keyed by (entry, frame index), the same pair that ExportFileName takes.
        pictures_[{entry, uint32_t(frames_[entry].size() - 1)}] = p;
    }

    // The record as stored in the archive.
    std::vector<uint8_t> Stored(size_t block, uint32_t frame) const {
        // block is an index into built_.Blocks, not an entry number. The result holds the bytes
        // from Position up to Position + Size.
        const auto& f = built_.Blocks[block].Frames[frame];
        return {built_.Bytes.begin() + long(f.Position), built_.Bytes.begin() + long(f.Position + f.Size)};
    }

    TempDir dir_;
    // Frame records grouped by entry number, in the order they were added.
    std::map<uint32_t, std::vector<writer::FrameRecord>> frames_;
    // The source picture of each frame, used to build the expected BMPs.
    std::map<std::pair<uint32_t, uint32_t>, FrameImage> pictures_;
    writer::BuiltArchive built_;
    std::string archive_, out_;
};

// Each visible frame gives one line of name, a tab and its stored size. The tiny frames 001_001,
// 001_002 and 001_005 are left out, and 0x1B has no line because it has no frames.
TEST_F(ExportTest, ListsVisibleFramesWithNamesAndStoredSizes) {
    const CliResult r = RunCli({"--list", archive_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const uint32_t s0 = built_.Blocks[0].Frames[0].Size, s4 = built_.Blocks[0].Frames[4].Size;
    const uint32_t t0 = built_.Blocks[1].Frames[0].Size, t1 = built_.Blocks[1].Frames[1].Size;
    EXPECT_EQ(r.out, "001_000\t" + std::to_string(s0) + "\n001_003\t52\n001_004\t" + std::to_string(s4) +
                         "\n01a_000\t" + std::to_string(t0) + "\n01a_001\t" + std::to_string(t1) + "\n");
}

// --block and --frame choose the same frames for every kind of output,
// named in each the way its files are.
TEST_F(ExportTest, SelectionWorksForEveryOutput) {
    struct Choice {
        std::vector<std::string> options;
        std::vector<std::string> frames;  // as the listing names them
    };
    // Block numbers are hexadecimal, with or without 0x and in either case, and a repeated --block
    // adds to the choice. "--frame 0,3-0x10" takes frames 0, 3 and 4 of entry 1 (5 is tiny) and
    // only frame 0 of 0x1A; a range past the last frame simply stops there. "--frame 1" alone
    // gives only 01a_001, because 001_001 is tiny.
    const Choice choices[] = {
        {{}, {"001_000", "001_003", "001_004", "01a_000", "01a_001"}},
        {{"--show-tiny"}, {"001_000", "001_001", "001_002", "001_003", "001_004", "001_005", "01a_000", "01a_001"}},
        {{"--block", "1a"}, {"01a_000", "01a_001"}},
        {{"--block", "0x1A"}, {"01a_000", "01a_001"}},
        {{"--block", "0-5,1A-FF"}, {"001_000", "001_003", "001_004", "01a_000", "01a_001"}},
        {{"--block", "1", "--block", "1a"}, {"001_000", "001_003", "001_004", "01a_000", "01a_001"}},
        {{"--block", "1", "--show-tiny"}, {"001_000", "001_001", "001_002", "001_003", "001_004", "001_005"}},
        {{"--frame", "1"}, {"01a_001"}},
        {{"--frame", "0,3-0x10"}, {"001_000", "001_003", "001_004", "01a_000"}},
        {{"--block", "1", "--frame", "0-2", "--show-tiny"}, {"001_000", "001_001", "001_002"}},
    };
    // Each output and how its files show which frames it took.
    struct Output {
        std::vector<std::string> options;
        std::string extension;  // one file per frame; empty for the listings and sheets
    };
    const Output outputs[] = {{{}, ".bmp"}, {{"--raw"}, ".res"}, {{"--format", "png"}, ".png"}, {{"--sheet"}, ""},
                              {{"--list"}, ""}, {{"--list", "--json"}, ""}};
    // Every choice is run against every output, so all 60 combinations must agree on which frames
    // are taken.
    for (const Choice& choice : choices) {
        for (const Output& output : outputs) {
            std::vector<std::string> args = output.options;
            args.insert(args.end(), choice.options.begin(), choice.options.end());
            SCOPED_TRACE(::testing::PrintToString(args));
            // Covers both the plain listing and the JSON listing; neither takes an OUTDIR.
            const bool list = output.options.size() && output.options[0] == "--list";
            args.push_back(archive_);
            // Pointer differences give each output and choice its own index, so every run writes
            // into a fresh folder; output 2 with choice 5, for example, writes to "out2_5".
            const std::string out = dir_.File("out" + std::to_string(&output - outputs) + "_" + std::to_string(&choice - choices));
            if (!list) args.push_back(out);
            const CliResult r = RunCli(args);
            std::vector<std::string> taken;
            // In the plain listing, the name is whatever comes before the tab.
            if (output.options == std::vector<std::string>{"--list"}) {
                for (const auto& line : Lines(r.out)) taken.push_back(line.substr(0, line.find('\t')));
            } else if (list) {
                // Only frames whose visible field is true count as taken.
                const auto index = nlohmann::json::parse(r.out);
                for (const auto& block : index["blocks"])
                    for (const auto& frame : block["frames"])
                        if (frame["visible"]) taken.push_back(frame["name"]);
            } else if (output.options == std::vector<std::string>{"--sheet"}) {
                // Each sheet has a JSON file beside its PNG that names its entry and frames.
                // Calling ExportFileName with an empty folder and an empty extension rebuilds the
                // names the listing uses.
                for (const auto& file : ListFiles(out)) {
                    if (!file.ends_with(".json")) continue;
                    const auto bytes = ReadFileBytes(out + "/" + file);
                    const auto sheet = nlohmann::json::parse(bytes.begin(), bytes.end());
                    for (const auto& frame : sheet["frames"])
                        taken.push_back(ExportFileName("", sheet["entry"], frame["frame"], ""));
                }
            } else {
                // .bmp, .res and .png are all four characters long, so cutting four characters
                // leaves the bare frame name.
                for (const auto& file : ListFiles(out)) taken.push_back(file.substr(0, file.size() - 4));
            }
            // A frame without pixels has no PNG form.
            std::vector<std::string> expected = choice.frames;
            // Only the PNG output drops 001_005; with --show-tiny, the other outputs still take
            // it.
            if (output.extension == ".png") std::erase(expected, "001_005");
            EXPECT_EQ(taken, expected) << r.err;
        }
    }
}

// A selection without frames says why, instead of the summary, makes no
// folder and is no failure; quiet, it says nothing.
TEST_F(ExportTest, AnEmptySelectionSaysSo) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // Each case chooses nothing that can be shown. 0x1C to 0xFF are not in the archive, so
    // "1b,1c-ff" leaves only the empty 0x1B. Frames 1 and 2 of entry 1 are 35 and 51 bytes, so
    // both are tiny.
    const Case cases[] = {
        {{"--block", "1B"}, "the block of entry 0x1B has no frames"},
        {{"--block", "1b,1c-ff"}, "the block of entry 0x1B has no frames"},
        {{"--frame", "50-60"}, "no block chosen has a frame in --frame 50-60"},
        {{"--block", "1B,1A", "--frame", "5"}, "no block chosen has a frame in --frame 5"},
        {{"--block", "1", "--frame", "1-2"}, "the frames chosen are tiny (51 bytes or fewer; --show-tiny takes them)"},
    };
    const std::vector<std::string> outputs[] = {{}, {"--raw"}, {"--format", "png"}, {"--sheet"}, {"--list"}};
    for (const Case& c : cases) {
        for (const auto& output : outputs) {
            for (bool quiet : {false, true}) {
                std::vector<std::string> args = output;
                args.insert(args.end(), c.options.begin(), c.options.end());
                if (quiet) args.push_back("-q");
                args.push_back(archive_);
                // Only the plain listing runs without an OUTDIR here.
                if (output != std::vector<std::string>{"--list"}) args.push_back(out_);
                SCOPED_TRACE(::testing::PrintToString(args));
                const CliResult r = RunCli(args);
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out, "");
                // The reason replaces the summary, and -q silences it.
                EXPECT_EQ(r.err, quiet ? "" : "tessaron-export: no frame matched: " + c.message + "\n");
                // No folder is made when nothing is written.
                EXPECT_FALSE(std::filesystem::exists(out_));
            }
        }
    }
    // The index still describes the block, and says the same.
    const CliResult json = RunCli({"--list", "--json", "--block", "1b", archive_});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "tessaron-export: no frame matched: the block of entry 0x1B has no frames\n");
    const auto index = nlohmann::json::parse(json.out);
    // The JSON index still holds the chosen block, with an empty frames array.
    EXPECT_EQ(index["blocks"].size(), 1u);
    EXPECT_EQ(index["blocks"][0]["name"], "01b");
    EXPECT_EQ(index["blocks"][0]["frames"].size(), 0u);
}

TEST_F(ExportTest, JsonNamesBlocksAndFramesAsFilesDo) {
    const CliResult r = RunCli({"--list", "--json", "--block", "1a", "--frame", "1", archive_});
    ASSERT_EQ(r.status, 0) << r.err;
    // ordered_json keeps the keys in the order they were printed, just as the expected object
    // below is built.
    const auto block = nlohmann::ordered_json::parse(r.out)["blocks"][0];
    const uint32_t size = built_.Blocks[1].Frames[1].Size;
    // The expected entry for 01a_001: its offset and size come from built_, its 7-by-3 sides from
    // SetUp, and "file" carries the default .bmp extension.
    const nlohmann::ordered_json frame = {{"frame", 1},         {"name", "01a_001"},
                                          {"file", "01a_001.bmp"}, {"offset", built_.Blocks[1].Frames[1].Position},
                                          {"size", size},        {"visible", true},
                                          {"readable", true},    {"width", 7},
                                          {"height", 3},         {"compression", 0},
                                          {"coding", "plain"}};
    EXPECT_EQ(block["entry"], 0x1A);
    EXPECT_EQ(block["name"], "01a");
    // frameCount is the block's full count of 2, even though --frame 1 chose only one frame.
    EXPECT_EQ(block["frameCount"], 2);
    ASSERT_EQ(block["frames"].size(), 1u);
    EXPECT_EQ(block["frames"][0], frame) << block["frames"][0].dump(2);
    // The run-coded frame says so.
    const auto runs = nlohmann::json::parse(RunCli({"--list", "--json", "--block", "1a", archive_}).out);
    EXPECT_EQ(runs["blocks"][0]["frames"][0]["coding"], "runs");
    EXPECT_EQ(runs["blocks"][0]["frames"][0]["width"], 20);
}

TEST_F(ExportTest, ExportAllWritesTheBmpOfEveryVisibleFrame) {
    // -q silences stderr completely; the file list then shows that only the five visible frames
    // were written.
    const CliResult r = RunCli({"-q", archive_, out_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ListFiles(out_),
              (std::vector<std::string>{"001_000.bmp", "001_003.bmp", "001_004.bmp", "01a_000.bmp", "01a_001.bmp"}));
    for (const auto& [key, picture] : pictures_) {
        const std::string file = ExportFileName(out_ + "/", key.first, key.second, ".bmp");
        // Tiny frames have no file; which files exist was already checked against the exact list
        // above.
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(file);
        EXPECT_TRUE(ReadFileBytes(file) == ReferenceBmp(picture));
    }
}

TEST_F(ExportTest, ShowTinyExportsEveryFrameIncludingAnEmptyOne) {
    const CliResult r = RunCli({"--show-tiny", archive_, out_});
    EXPECT_EQ(r.status, 0);
    // Eight files: the six frames of entry 1 and the two of 0x1A.
    EXPECT_EQ(ListFiles(out_).size(), 8u);
    EXPECT_EQ(ReadFileBytes(out_ + "/001_002.bmp"), ReferenceBmp(Line(17)));
    // A frame without pixels gives an empty file, and stderr says so.
    EXPECT_TRUE(std::filesystem::exists(out_ + "/001_005.bmp"));
    EXPECT_EQ(std::filesystem::file_size(out_ + "/001_005.bmp"), 0u);
    const auto lines = Lines(r.err);
    // Exactly two stderr lines: the note about the empty frame, then the summary.
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], "tessaron-export: frame 001-005 (001_005.bmp): 0 by 0 pixels: written as an empty file");
    EXPECT_TRUE(lines[1].starts_with("tessaron-export: 8 files written to " + out_ + "/ (")) << lines[1];
    // The background shows as its green in the colour table, blue first.
    const auto bmp = ReadFileBytes(out_ + "/001_000.bmp");
    // The BMP headers take 54 bytes (14 for the file, 40 for the info). Then come 4-byte colour
    // entries in blue, green, red, reserved order, so colour 0x44 starts at 54 + 4 × 0x44, and the
    // file needs at least 0x45 entries.
    ASSERT_GE(bmp.size(), 54u + 4 * 0x45);
    EXPECT_EQ(bmp[54 + 4 * 0x44], 0x0C);
    EXPECT_EQ(bmp[54 + 4 * 0x44 + 1], 0xB4);
    EXPECT_EQ(bmp[54 + 4 * 0x44 + 2], 0x00);
}

TEST_F(ExportTest, BlockExportsOnlyThatBlock) {
    const CliResult r = RunCli({"--block", "1A", archive_, out_});
    EXPECT_EQ(r.status, 0);
    // The uppercase "1A" chooses the same block as "1a".
    EXPECT_EQ(ListFiles(out_), (std::vector<std::string>{"01a_000.bmp", "01a_001.bmp"}));
    EXPECT_EQ(ReadFileBytes(out_ + "/01a_001.bmp"), ReferenceBmp(pictures_[{0x1A, 1}]));
}

TEST_F(ExportTest, RawWritesEachRecordAsStored) {
    // --show-tiny makes raw output include the tiny frames too, so all eight records are written.
    const CliResult r = RunCli({"--raw", "--show-tiny", archive_, out_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ListFiles(out_).size(), 8u);
    // Blocks 0 and 1 are the two blocks with frames. The names come from their entry numbers, and
    // each file must match its stored bytes exactly.
    for (size_t b = 0; b < 2; ++b) {
        const uint32_t entry = built_.Blocks[b].Entry;
        for (uint32_t f = 0; f < built_.Blocks[b].Frames.size(); ++f) {
            SCOPED_TRACE(std::to_string(entry) + "/" + std::to_string(f));
            EXPECT_EQ(ReadFileBytes(ExportFileName(out_ + "/", entry, f, ".res")), Stored(b, f));
        }
    }
}

TEST_F(ExportTest, CreatesTheFolderWithItsParentsAndReplacesFiles) {
    // Three missing folder levels and a trailing separator; the folder is made with all its
    // parents.
    const std::string deep = dir_.File("a/b/c/");  // a trailing separator is fine too
    EXPECT_EQ(RunCli({"--block", "1a", archive_, deep}).status, 0);
    EXPECT_EQ(ListFiles(deep).size(), 2u);

    // Same names again: replaced, not appended to, and nothing else left over.
    const std::vector<uint8_t> junk(5000, 0xEE);
    // A larger junk file under an expected name would keep its extra bytes if it were written into
    // without truncating.
    ASSERT_TRUE(writer::WriteFileBytes(deep + "01a_000.bmp", junk));
    EXPECT_EQ(RunCli({"--block", "1a", archive_, deep}).status, 0);
    EXPECT_EQ(ReadFileBytes(deep + "01a_000.bmp"), ReferenceBmp(pictures_[{0x1A, 0}]));
    // No other file is left behind in the folder.
    EXPECT_EQ(ListFiles(deep), (std::vector<std::string>{"01a_000.bmp", "01a_001.bmp"}));
}

TEST_F(ExportTest, ProgressBarAndSummaryAsAsked) {
    // The summary is the last line: "5 files written to OUT/ (8.5 kB) in 0.01 s".
    auto endsWithSummary = [&](const std::string& err) {
        const auto lines = Lines(err);
        if (lines.empty() || !err.ends_with('\n')) return false;
        const std::string& last = lines.back();
        const std::string head = "tessaron-export: 5 files written to " + out_ + "/ (";
        const size_t kb = last.find(" kB) in ");
        return last.starts_with(head) && kb != std::string::npos &&
               last.find_first_not_of("0123456789.", head.size()) == kb && last.ends_with(" s") &&
               last.size() == kb + std::string(" kB) in 0.00 s").size();
    };
    struct Case {
        std::vector<std::string> options;
        bool terminal;
        bool bar, summary;
    };
    // The second RunCli argument turns on terminal output. Off a terminal there is no bar, only a
    // summary. --no-progress drops the bar, and -q or --quiet drop both the bar and the summary.
    const Case cases[] = {
        {{}, false, false, true},
        {{}, true, true, true},
        {{"--no-progress"}, true, false, true},
        {{"-q"}, true, false, false},
        {{"--quiet"}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + (c.terminal ? " on a terminal" : ""));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {archive_, out_});
        const CliResult r = RunCli(args, c.terminal);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        // A bar drawing always starts with "\r[", so its presence tells whether a bar was drawn.
        EXPECT_EQ(r.err.find("\r[") != std::string::npos, c.bar) << r.err;
        // The full bar, then cleared for the summary: the terminal shows
        // what follows the last clearing.
        if (c.bar) {
            // The full 5/5 bar is cleared right before the summary is written.
            EXPECT_NE(r.err.find("] 5/5\r\033[Ktessaron-export: "), std::string::npos) << r.err;
        }
        // With a bar, only the text after the last ESC[K (three bytes) stays visible on the
        // terminal.
        const std::string shown = c.bar ? r.err.substr(r.err.rfind("\033[K") + 3) : r.err;
        if (c.summary)
            EXPECT_TRUE(endsWithSummary(shown)) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // A listing is for stdout alone.
    EXPECT_EQ(RunCli({"--list", archive_}, true).err, "");
}

// A block whose chosen frames are all tiny gets no sheet, and says why.
TEST_F(ExportTest, ASheetWithoutChosenFramesSaysWhy) {
    // Frame 1 of entry 1 is tiny (35 bytes), so entry 1 gets no sheet. Frame 1 of 0x1A is visible,
    // so 01a gets its PNG and its JSON.
    const CliResult r = RunCli({"--sheet", "--frame", "1", archive_, out_});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("tessaron-export: no sheet for entry 0x1 (001.png): it has no visible frames among those "
                         "chosen (1 tiny, see --show-tiny)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ListFiles(out_), (std::vector<std::string>{"01a.json", "01a.png"}));
}

TEST_F(ExportTest, SummaryCountsTheBytesWritten) {
    const CliResult r = RunCli({"--raw", "--block", "1a", archive_, out_});
    ASSERT_EQ(r.status, 0);
    // In raw output, the bytes written are exactly the stored sizes. Their sum stays under 1000,
    // so the summary prints it in whole bytes.
    const uint64_t bytes = built_.Blocks[1].Frames[0].Size + built_.Blocks[1].Frames[1].Size;
    ASSERT_LT(bytes, 1000u);
    EXPECT_EQ(r.err.substr(0, r.err.find(" in ")),
              "tessaron-export: 2 files written to " + out_ + "/ (" + std::to_string(bytes) + " bytes)");

    // Every format counts what it put on disk.
    const std::vector<std::string> formats[] = {{}, {"--format", "png"}, {"--sheet"}};
    for (const auto& format : formats) {
        SCOPED_TRACE(::testing::PrintToString(format));
        // Gives each run its own subfolder: no options gives "0", --format png gives "2png" and
        // --sheet gives "1--sheet".
        const std::string folder = out_ + "/" + std::to_string(format.size()) + (format.empty() ? "" : format.back());
        std::vector<std::string> args = format;
        args.insert(args.end(), {"--block", "1a", archive_, folder});
        const CliResult run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        uint64_t onDisk = 0;
        for (const std::string& file : ListFiles(folder)) onDisk += std::filesystem::file_size(folder + "/" + file);
        // Below 999950 bytes, "%.1f kB" can never round up to 1000.0 kB.
        ASSERT_LT(onDisk, 999'950u);
        char size[32];
        // Under 1000 bytes the size is given in whole bytes; otherwise it is in kB to one decimal,
        // so 8500 bytes reads "8.5 kB".
        if (onDisk < 1000)
            std::snprintf(size, sizeof size, "%u bytes", unsigned(onDisk));
        else
            std::snprintf(size, sizeof size, "%.1f kB", double(onDisk) / 1000);
        EXPECT_NE(run.err.find("written to " + folder + "/ (" + size + ")"), std::string::npos) << run.err;
    }
}

// A frame is limited by its pixel count, not by its sides: long strips
// export with the bytes the BMP layout gives, one worker or several.
TEST(ExportStrips, WideAndTallFramesAreWritten) {
    std::mt19937 rng(7);
    // 40000 and 100000 pixels, on strips that are two rows high and one column wide.
    std::vector<FrameImage> strips{FrameImage(20000, 2, 0), FrameImage(1, 100000, 0)};
    std::vector<writer::FrameRecord> frames;
    for (FrameImage& p : strips) {
        FillRandomly(rng, p);
        frames.push_back(writer::EncodeFrame(p, Coding::Runs));
    }
    TempDir dir;
    const std::string archive = WriteArchive(dir, writer::ArchiveBuilder().AddBlock(frames));
    // The output must not change with the number of workers.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const std::string out = dir.File(std::string("out") + jobs);
        const CliResult r = RunCli({"-q", "--jobs", jobs, archive, out});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The archive's only block sits at entry 0.
        for (uint32_t f = 0; f < strips.size(); ++f)
            EXPECT_TRUE(ReadFileBytes(ExportFileName(out + "/", 0, f, ".bmp")) == ReferenceBmp(strips[f])) << f;
    }
}

// Six blocks of eight frames each, 400 pixels wide when i is a multiple of 3 and 70 otherwise,
// with plain and run coding in turn. --show-tiny exports every frame, whatever its size.
TEST(ExportRandomArchive, EveryFrameMatchesItsPicture) {
    std::mt19937 rng(4242);
    std::vector<std::vector<FrameImage>> blocks(6);
    writer::ArchiveBuilder builder;
    for (auto& pictures : blocks) {
        std::vector<writer::FrameRecord> frames;
        for (int i = 0; i < 8; ++i) {
            FrameImage p = RandomPicture(rng, i % 3 ? 70 : 400, 30);
            frames.push_back(writer::EncodeFrame(p, i % 2 ? Coding::Runs : Coding::Plain));
            pictures.push_back(std::move(p));
        }
        // Zero to two empty entries after each block shift the entry numbers, so they are read
        // back from the built layout.
        builder.AddBlock(frames).AddEmpty(uint32_t(rng() % 3));
    }
    TempDir dir;
    const std::string out = dir.File("out");
    const CliResult r = RunCli({"--show-tiny", WriteArchive(dir, builder), out});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto built = builder.Build();
    for (size_t b = 0; b < blocks.size(); ++b)
        for (uint32_t f = 0; f < blocks[b].size(); ++f) {
            SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(f));
            // The file name uses the block's entry number, while the frame index counts within
            // that block.
            EXPECT_TRUE(ReadFileBytes(ExportFileName(out + "/", built.Blocks[b].Entry, f, ".bmp")) ==
                        ReferenceBmp(blocks[b][f]));
        }
}

}  // namespace
}  // namespace tessaron::testing
