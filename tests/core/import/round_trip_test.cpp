// The round trip: export, (edit,) import.  Unchanged folders give the
// archive back byte for byte; edited frames come back as edited, in the
// coding asked for, with everything else kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/archive/frame.h"
#include "core/encoders/png_writer.h"
#include "core/picture/palette.h"
#include "core/picture/palette_file.h"
#include "core/wording/naming.h"
#include "import_fixture.h"
#include "support/png_reader.h"
#include <nlohmann/json.hpp>
#include "core/archive/records.h"

namespace tessaron::testing {
namespace {

using writer::Coding;

// One way to export: a name used for folders, output files and failure messages, and the export
// program's options.
struct ExportKind {
    const char* name;
    std::vector<std::string> options;
};
// Every kind passes --show-tiny. Only the first two are also run on the generated archives below.
const ExportKind kExports[] = {
    {"raw", {"--raw", "--show-tiny"}},
    {"png", {"--format", "png", "--show-tiny"}},
    {"bmp", {"--show-tiny"}},
    {"sheet", {"--sheet", "--show-tiny"}},
};

// Exports `archive` the given way into a fresh folder and imports the folder
// into a new archive; returns the new archive's bytes.
Bytes ExportAndImport(const TempDir& dir, const std::string& archive, const ExportKind& kind) {
    const std::string folder = dir.File(std::string("export-") + kind.name);
    std::vector<std::string> args = kind.options;
    // The options come first, then a single job, then the positional archive and folder.
    args.insert(args.end(), {"--jobs", "1", archive, folder});
    // The folder is made here: for an archive without frames the export
    // writes none and says so.
    std::filesystem::create_directories(folder);
    // The export's result is not checked, since it reports the frames it leaves out.
    RunCli(args);  // frames without pixels or that cannot be decoded are left out, and say so
    const std::string out = dir.File(std::string("out-") + kind.name + ".flx");
    // The original archive, the exported folder and a new output file are passed, with
    // --allow-unchanged set.
    const CliResult r = RunImporter({"--allow-unchanged", archive, folder, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Nothing was edited, so the summary must report no change of any kind.
    EXPECT_NE(r.err.find("tessaron-import: " + out + " written: 0 frames replaced, 0 added, 0 blocks made"),
              std::string::npos) << r.err;
    return ReadFileBytes(out);
}

TEST(ImportRoundTrip, TheDemoComesBackByteForByteFromEveryExport) {
    TempDir dir;
    const Bytes demo = ReadFileBytes(TESSARON_DEMO_ARCHIVE);
    ASSERT_FALSE(demo.empty());
    // Comparing with operator== inside EXPECT_TRUE makes a failure print only the kind, not two
    // whole archives.
    for (const ExportKind& kind : kExports) EXPECT_TRUE(ExportAndImport(dir, TESSARON_DEMO_ARCHIVE, kind) == demo) << kind.name;
}

TEST(ImportRoundTrip, GeneratedArchivesComeBackByteForByte) {
    // A fixed seed makes the 40 generated archives the same on every run.
    std::mt19937 rng(14);
    for (int i = 0; i < 40; ++i) {
        TempDir dir;
        const Bytes bytes = RandomArchive(rng).Bytes();
        const std::string archive = WriteFile(dir, "a.flx", bytes);
        for (const ExportKind& kind : {kExports[0], kExports[1]})
            EXPECT_TRUE(ExportAndImport(dir, archive, kind) == bytes) << "archive " << i << ", " << kind.name;
    }
}

// Random frames of random archives replaced, added after a block's last,
// and put into new blocks: every other record keeps its bytes.
TEST(ImportRoundTrip, GeneratedArchivesTakeRandomEdits) {
    std::mt19937 rng(41);
    // A uniform number from 0 to n−1; n must be at least 1.
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("archive " + std::to_string(i));
        TempDir dir;
        const std::string archive = WriteFile(dir, "a.flx", RandomArchive(rng).Bytes());
        const Records before = *ReadRecords(archive);
        std::map<uint32_t, uint32_t> counts;  // frames per entry
        // For each entry this is one past its highest frame number; frames 0, 1 and 2 give 3. That
        // is the number a frame added after the last one takes.
        for (const auto& item : before) counts[item.first.first] = std::max(counts[item.first.first], item.first.second + 1);
        std::filesystem::create_directories(dir.File("in"));
        std::map<std::pair<uint32_t, uint32_t>, FrameImage> given;
        auto give = [&](uint32_t entry, uint32_t frame) {
            FrameImage p = RandomPicture(rng, 30, 20);
            // A picture with no width or height is replaced by a 1×1 one.
            if (p.Width() == 0 || p.Height() == 0) p = FrameImage(1, 1, 0x07);
            const std::string name = ExportFileName("in/", entry, frame, ".png");
            WriteFile(dir, name, EncodeTestPng(IndexedPng(p)));
            given[{entry, frame}] = p;
        };
        for (const auto& item : before)
            if (below(4) == 0) give(item.first.first, item.first.second);
        // Half the time, a frame is added just after the last frame of the lowest-numbered entry
        // that has records.
        if (!counts.empty() && below(2)) give(counts.begin()->first, counts.begin()->second);
        // Half the time, frame 0 of an entry numbered 20 to 24 is given.
        if (below(2)) give(20 + below(5), 0);

        const CliResult r = RunImporter({"--allow-unchanged", archive, dir.File("in"), dir.File("out.flx")});
        ASSERT_EQ(r.status, 0) << r.err;
        const Records after = *ReadRecords(dir.File("out.flx"));
        for (const auto& [key, record] : before) {
            // Any record that was not given a new picture must keep its bytes exactly.
            if (!given.count(key)) {
                EXPECT_TRUE(after.at(key) == record);
            }
        }
        for (const auto& [key, picture] : given) EXPECT_TRUE(Decoded(after.at(key)) == picture);
        // The count rises by the frames given, less those that replaced a record. For example, 10
        // records with 3 given, 2 of them replacements, gives 11.
        EXPECT_EQ(after.size(), before.size() + given.size() - [&] {
            size_t replaced = 0;
            for (const auto& item : given) replaced += before.count(item.first);
            return replaced;
        }());
    }
}

TEST(ImportRoundTrip, AnArchiveMayBeReplacedByItsOwnImport) {
    TempDir dir;
    const Bytes demo = ReadFileBytes(TESSARON_DEMO_ARCHIVE);
    const std::string archive = WriteFile(dir, "demo.flx", demo);
    RunCli({"--format", "png", "--block", "1", archive, dir.File("png")});
    // The archive is both the input and the output path, so the import must finish reading before
    // it writes.
    const CliResult r = RunImporter({"--allow-unchanged", archive, dir.File("png"), archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFileBytes(archive) == demo);
    EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"demo.flx"});  // no temporary file left
}

// Frames exported in another palette come back unchanged when the import
// is told that palette; without it their colours are matched against the
// built-in ones, and pixels move.
TEST(ImportRoundTrip, FramesExportedInAnotherPaletteComeBackWithThatPalette) {
    TempDir dir;
    const Bytes demo = ReadFileBytes(TESSARON_DEMO_ARCHIVE);
    TLogPalette shifted = SpritePalette;
    // XOR with 0x55 is one-to-one on the red byte, so two entries share a colour in the shifted
    // palette exactly where they shared one before.
    for (TPaletteEntry& e : shifted.Entries) e.Red = uint8_t(e.Red ^ 0x55);  // every colour moved, still all distinct
    const std::string palette = dir.File("shifted.gpl");
    WritePaletteFile(palette, shifted);
    // The PNGs are exported in the shifted palette's colours.
    RunCli({"--format", "png", "--show-tiny", "--palette", palette, TESSARON_DEMO_ARCHIVE, dir.File("png")});

    const CliResult told = RunImporter({"--allow-unchanged", "--palette", palette, TESSARON_DEMO_ARCHIVE, dir.File("png"), dir.File("told.flx")});
    EXPECT_EQ(told.status, 0) << told.err;
    // Given the same palette, every colour read matches its entry, so the demo comes back exactly.
    EXPECT_TRUE(ReadFileBytes(dir.File("told.flx")) == demo);

    // Without --palette and without --allow-unchanged, the import still succeeds. It reports the
    // moved pixels and writes a different archive.
    const CliResult untold = RunImporter({TESSARON_DEMO_ARCHIVE, dir.File("png"), dir.File("untold.flx")});
    EXPECT_EQ(untold.status, 0) << untold.err;
    EXPECT_NE(untold.err.find("moved to the nearest palette colour"), std::string::npos) << untold.err;
    EXPECT_FALSE(ReadFileBytes(dir.File("untold.flx")) == demo);

    const CliResult bad = RunImporter({"--palette", dir.File("none.gpl"), TESSARON_DEMO_ARCHIVE, dir.File("png"),
                                       dir.File("bad.flx")});
    // A palette file that cannot be read fails the run with status 1 and names the file. No output
    // file may be left behind.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("none.gpl"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.flx")));
}

// ---- edits ----

// Entry 0: empty.  Entry 1: three frames, run-coded with header words, the
// third sharing the first's record.  Entry 2: two plain frames.
class ImportEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(3);
        for (int i = 0; i < 2; ++i) {
            // Entry 1's frames are 20×12 and 21×12; entry 2's are 9×30 and 9×31.
            pictures_[{1, uint32_t(i)}] = Random(rng, 20 + i, 12);
            pictures_[{2, uint32_t(i)}] = Random(rng, 9, 30 + i);
        }
        auto record = [&](uint32_t e, uint32_t f, Coding coding, HeaderWords words) {
            return writer::FrameRecord(writer::EncodeFrame(pictures_[{e, f}], coding, words));
        };
        std::vector<writer::FrameRecord> block1 = {record(1, 0, Coding::Runs, {7, 8, 9, 10}),
                                                   record(1, 1, Coding::Runs, {1, 2, 3, 4})};
        writer::FrameRecord shared = block1[0];
        // The copy of frame 0's record gets the offset that follows the block header and a table
        // of three entries. Frame 2's table entry thus names the same body as frame 0's.
        shared.StoredOffset = kBlockHeaderSize + 3 * kTableEntrySize;
        block1.push_back(shared);
        // Frame 2 decodes to frame 0's picture, so the checks on it compare against that.
        pictures_[{1, 2}] = pictures_[{1, 0}];
        writer::BlockOptions options;
        // The block header bytes are filled with a pattern that the block-moving test looks for in
        // the rewritten block.
        options.HeaderBytes = {0xDE, 0xAD, 0xBE, 0xEF};
        writer::ArchiveBuilder builder;
        // Entry 0 is empty, entry 1 is the shared-record block with the filled header, and entry 2
        // holds two plain-coded frames with default header words.
        builder.AddEmpty().AddBlock(block1, options).AddBlock({record(2, 0, Coding::Plain, {}), record(2, 1, Coding::Plain, {})});
        original_ = builder.Bytes();
        archive_ = WriteFile(dir_, "in.flx", original_);
        folder_ = dir_.File("edit");
        std::filesystem::create_directories(folder_);
    }

    static FrameImage Random(std::mt19937& rng, uint32_t w, uint32_t h) {
        FrameImage p(w, h, BackgroundIndex);
        FillRandomly(rng, p);
        return p;
    }

    // Every file is written into the folder `edit`, the one the import reads.
    void Put(const std::string& name, const Bytes& bytes) const { WriteFile(dir_, "edit/" + name, bytes); }

    // Imports the folder; returns OUT's records.
    Records Import(std::vector<std::string> options = {}) {
        // The caller's options go before the three positional arguments, as the importer expects.
        options.insert(options.end(), {archive_, folder_, dir_.File("out.flx")});
        last_ = RunImporter(options);
        EXPECT_EQ(last_.status, 0) << last_.err;
        // An unreadable output gives an empty map, so the later lookups fail the test instead of
        // dereferencing nothing.
        return ReadRecords(dir_.File("out.flx")).value_or(Records{});
    }

    TempDir dir_;
    std::map<std::pair<uint32_t, uint32_t>, FrameImage> pictures_;
    Bytes original_;
    std::string archive_, folder_;
    // The last importer run, kept so tests can check its summary on stderr.
    CliResult last_;
};

FrameImage FirstOfEachColour(FrameImage picture) {
    for (uint32_t y = 0; y < picture.Height(); ++y)
        for (uint32_t x = 0; x < picture.Width(); ++x) {
            uint8_t& p = picture.At(x, y);
            // std::find returns the first index with the same colour; black at 0x08 or 0x1F, for
            // example, becomes 0x00. An RGBA file keeps only colours, so this is what it gives
            // back.
            p = uint8_t(std::find(std::begin(kSpriteColours), std::end(kSpriteColours), kSpriteColours[p]) -
                        std::begin(kSpriteColours));
        }
    return picture;
}

// An edit of frame 01-001 through each kind of file and coding.
TEST_F(ImportEditTest, AnEditedFrameComesBackInTheCodingAskedFor) {
    struct Case {
        const char* file;
        std::function<Bytes(const FrameImage&)> encode;
        bool byColour;  // indices that share a colour come back as the first of them
    };
    const Case files[] = {
        {"001_001.bmp", [](const FrameImage& p) { return EncodeTestBmp(p); }, false},
        {"001_001.bmp", [](const FrameImage& p) { return EncodeTestBmp(p, 256, /*topDown=*/true); }, false},
        {"001_001.png", [](const FrameImage& p) { return EncodeTestPng(IndexedPng(p)); }, false},
        {"001_001.png", [](const FrameImage& p) { return EncodeTestPng(RgbaPng(p)); }, true},
    };
    // Frame 1 was run-coded, so "keep" expects compression 1, the same as "runs"; "plain" expects
    // 0.
    const std::pair<const char*, uint32_t> codings[] = {{"keep", 1}, {"plain", 0}, {"runs", 1}};
    const Records before = *ReadRecords(archive_);
    FrameImage edited = pictures_[{1, 1}];
    // Indices that are the first of their colours, 0x44 among them.
    for (uint32_t x = 0; x < edited.Width(); ++x) edited.At(x, 3) = uint8_t(0x40 + x);
    edited.At(0, 0) = BackgroundIndex;
    for (const Case& c : files) {
        for (const auto& [coding, compression] : codings) {
            SCOPED_TRACE(std::string(c.file) + " --coding " + coding);
            // The folder is emptied for each case, so only this one file is imported.
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
            Put(c.file, c.encode(edited));
            const Records after = Import({"--coding", coding});
            EXPECT_NE(last_.err.find("1 frame replaced, 0 added"), std::string::npos) << last_.err;
            ASSERT_EQ(after.size(), before.size());
            const Bytes& record = after.at({1, 1});
            EXPECT_TRUE(Decoded(record) == (c.byColour ? FirstOfEachColour(edited) : edited));
            EXPECT_EQ(CompressionOf(record), compression);
            // 1 and 4 are the first and last of the words {1, 2, 3, 4} frame 1 was built with. The
            // replaced frame keeps them whatever the file kind or coding.
            EXPECT_EQ(ReadLE32(&record[0]), 1u);  // header words of the record replaced
            EXPECT_EQ(ReadLE32(&record[24]), 4u);
            // This includes frames 0 and 2, which shared a record that the edit must not touch.
            for (const auto& [key, bytes] : before) {
                if (key != std::pair<uint32_t, uint32_t>{1, 1}) {
                    EXPECT_TRUE(after.at(key) == bytes);
                }
            }
        }
    }
}

TEST_F(ImportEditTest, OnlyTheChangedBlockMovesAndItKeepsWhatItDoesNotChange) {
    FrameImage edited = pictures_[{1, 0}];
    edited.At(1, 1) = 0x10;
    Put("001_000.png", EncodeTestPng(IndexedPng(edited)));
    Put("002_001.png", EncodeTestPng(IndexedPng(pictures_[{2, 1}])));  // unchanged
    Import();
    // An unchanged picture file is counted as unchanged and does not move its block.
    EXPECT_NE(last_.err.find("1 frame replaced, 0 added, 0 blocks made, 1 unchanged"), std::string::npos) << last_.err;
    const Bytes out = ReadFileBytes(dir_.File("out.flx"));
    // Everything before the appended block is the original, but for entry 1.
    ASSERT_GT(out.size(), original_.size());
    // The archive header followed by entry 0's table entry puts this at the start of entry 1's
    // table entry.
    const uint32_t entry1 = kFlxHeaderSize + kTableEntrySize;
    EXPECT_TRUE(std::equal(original_.begin(), original_.begin() + entry1, out.begin()));
    // Only entry 1's 8 table bytes may differ; everything else up to the old end is the same.
    EXPECT_TRUE(std::equal(original_.begin() + entry1 + 8, original_.end(), out.begin() + entry1 + 8));
    // Entry 1 now points at the old end of the file, where its rewritten block is appended.
    EXPECT_EQ(ReadLE32(&out[entry1]), original_.size());
    const uint8_t* body = &out[original_.size()];
    const uint8_t blockHeader[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_TRUE(std::equal(body, body + 4, blockHeader));
    // The frame count follows the four header bytes, and the block still has 3 frames.
    EXPECT_EQ(ReadLE16(body + 4), 3);
    // Frames 0 and 2 shared a record; frame 2 keeps it, and so shares no more.
    EXPECT_NE(ReadLE32(body + 6), ReadLE32(body + 6 + 16));
    const Records after = *ReadRecords(dir_.File("out.flx"));
    EXPECT_TRUE(Decoded(after.at({1, 0})) == edited);
    // Frame 2 still decodes to the unedited picture even though its body is now separate.
    EXPECT_TRUE(Decoded(after.at({1, 2})) == pictures_.at({1, 0}));
}

// Each output is fed back in as the next input. Entry 2's block, last in the file, is rewritten
// each time.
TEST_F(ImportEditTest, ImportingIntoTheLastBlockAgainAndAgainDoesNotGrowTheArchive) {
    const uint32_t values[] = {0x10, 0x11, 0x12};
    std::vector<size_t> sizes;
    FrameImage edited = pictures_[{2, 1}];
    // A pixel a span covers: repainted, the plain-coded record keeps its size.
    uint8_t* drawn = nullptr;
    for (uint32_t y = 0; y < edited.Height() && !drawn; ++y)
        for (uint32_t x = 0; x < edited.Width() && !drawn; ++x)
            if (edited.At(x, y) != BackgroundIndex) drawn = &edited.At(x, y);
    ASSERT_NE(drawn, nullptr);
    for (const uint32_t value : values) {
        *drawn = uint8_t(value);
        Put("002_001.png", EncodeTestPng(IndexedPng(edited)));
        const Records after = Import();
        EXPECT_TRUE(Decoded(after.at({2, 1})) == edited);
        // archive_ has been replaced by the previous output, so frame 0 is compared with the
        // latest input.
        EXPECT_TRUE(after.at({2, 0}) == ReadRecords(archive_)->at({2, 0}));
        sizes.push_back(ReadFileBytes(dir_.File("out.flx")).size());
        std::filesystem::rename(dir_.File("out.flx"), archive_);
    }
    // Entry 2's body ends the file: each new body takes the place of the last.
    EXPECT_EQ(sizes[0], original_.size());
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[0]);
}

TEST_F(ImportEditTest, ARecordIsStoredAsItIs) {
    Bytes record = writer::EncodeFrame(pictures_[{2, 0}], Coding::Runs, {5, 5, 5, 5});
    record.push_back(0xAB);  // bytes after the last row are the file's own
    Put("002_000.res", record);
    // The trailing byte survives, so a .res file is stored exactly as given.
    EXPECT_TRUE(Import().at({2, 0}) == record);
}

TEST_F(ImportEditTest, FramesAddedAfterTheLastAndNewBlocksAndALongerTable) {
    const FrameImage a(5, 4, 0x20), b(3, 3, 0x21), c(7, 2, 0x22), d(2, 2, 0x23);
    Put("002_002.png", EncodeTestPng(IndexedPng(a)));
    Put("002_003.bmp", EncodeTestBmp(b));
    Put("000_000.png", EncodeTestPng(IndexedPng(c)));  // the empty entry gets a block
    Put("005_000.png", EncodeTestPng(IndexedPng(d)));  // beyond the table of 3 entries
    const Records before = *ReadRecords(archive_);
    const Records after = Import();
    // Frames 2 and 3 of entry 2 join its block; entries 0 and 5 each get a new block, hence 2
    // blocks made.
    EXPECT_NE(last_.err.find("0 frames replaced, 4 added, 2 blocks made"), std::string::npos) << last_.err;
    for (const auto& [key, bytes] : before) EXPECT_TRUE(after.at(key) == bytes);
    const std::pair<std::pair<uint32_t, uint32_t>, const FrameImage*> added[] = {
        {{2, 2}, &a}, {{2, 3}, &b}, {{0, 0}, &c}, {{5, 0}, &d}};
    for (const auto& [key, picture] : added) {
        const Bytes& record = after.at(key);
        EXPECT_TRUE(Decoded(record) == *picture);
        EXPECT_EQ(CompressionOf(record), 1u);  // new frames are run-coded
        // All four header words of a new frame, at bytes 0, 4, 20 and 24, are zero.
        EXPECT_EQ(ReadLE32(&record[0]) | ReadLE32(&record[4]) | ReadLE32(&record[20]) | ReadLE32(&record[24]), 0u);
    }
    const Bytes out = ReadFileBytes(dir_.File("out.flx"));
    // Adding entry 5 lengthens the table from 3 entries to 6.
    EXPECT_EQ(ReadLE32(&out[kFlxCountOffset]), 6u);
    // Every byte before the count field is unchanged.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + kFlxCountOffset, original_.begin()));
}

TEST_F(ImportEditTest, ASheetReplacesItsFramesWithTheHeaderWordsItGives) {
    RunCli({"--sheet", "--block", "1", archive_, folder_});
    const std::string pngPath = folder_ + "/001.png", jsonPath = folder_ + "/001.json";
    const Bytes jsonBytes = ReadFileBytes(jsonPath);
    nlohmann::json json = nlohmann::json::parse(jsonBytes.begin(), jsonBytes.end());
    // Only the JSON changes for frame 0; its pixels in the sheet are left as exported.
    json["frames"][0]["headerWords"]["word0"] = 77;  // frame 0: new words only
    const Bytes jsonText = [&] { const std::string t = json.dump(); return Bytes(t.begin(), t.end()); }();
    WriteFile(dir_, "edit/001.json", jsonText);
    const DecodedPng sheet = ReadPng(ReadFileBytes(pngPath));
    FrameImage painted = PictureOf(sheet.width, sheet.height, sheet.pixels);
    const auto& rect = json["frames"][1]["rect"];  // frame 1: one pixel painted over
    // The rect's corner is pixel (0,0) of frame 1 within the sheet.
    painted.At(rect["x"].get<uint32_t>(), rect["y"].get<uint32_t>()) = 0x33;
    WriteFile(dir_, "edit/001.png", EncodePng(painted));

    const Records before = *ReadRecords(archive_);
    const Records after = Import();
    // Frame 2 was not edited and is counted as unchanged.
    EXPECT_NE(last_.err.find("2 frames replaced, 0 added, 0 blocks made, 1 unchanged"), std::string::npos) << last_.err;
    // New words alone change the words alone.
    Bytes expected = before.at({1, 0});
    // The expected record is the old one with only its first word set to 77; the pixels and the
    // other words stay the same.
    WriteLE32(&expected[0], 77);
    EXPECT_TRUE(after.at({1, 0}) == expected);
    FrameImage edited = pictures_[{1, 1}];
    edited.At(0, 0) = 0x33;
    EXPECT_TRUE(Decoded(after.at({1, 1})) == edited);
    // Frame 2 keeps its old bytes even though frame 0, which shared them, was rewritten.
    EXPECT_TRUE(after.at({1, 2}) == before.at({1, 2}));
}

}  // namespace
}  // namespace tessaron::testing
