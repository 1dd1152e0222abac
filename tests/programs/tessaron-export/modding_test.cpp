// tessaron-export's exports for modders: PNG frames read back against the
// decoded frames and the BMPs, sprite sheets against the frames they hold,
// the JSON index against the listing, and the options that cannot go
// together.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_test_util.h"
#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/files/sha256.h"
#include "core/picture/image.h"
#include "core/picture/palette.h"
#include "core/wording/naming.h"
#include "modding_frames.h"
#include "support/fixtures.h"
#include "support/png_reader.h"

namespace tessaron::testing {
namespace {

using writer::Coding;
using Bytes = std::vector<uint8_t>;

// ---- reading files back ----

DecodedPng ReadPngFile(const std::string& path) { return ReadPng(ReadFileBytes(path)); }

// The chunks of a PNG file in order, each as its type and its whole bytes.
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& file) {
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        // Each chunk starts with a 4-byte big-endian data length; the scan starts at 8 to skip the
        // PNG signature.
        const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // A chunk spans 12 bytes around its data (length, type and CRC), so an IEND chunk with no
        // data is exactly 12 bytes.
        const size_t end = at + 12 + length;
        // A chunk that would run past the end of the file ends the scan, and any bytes after the
        // last whole chunk are ignored.
        if (end > file.size()) break;
        // Bytes 4 to 8 of the chunk are its type. The whole chunk, CRC included, is kept so that
        // comparing two lists compares every byte of each chunk.
        chunks.emplace_back(std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                            Bytes(file.begin() + long(at), file.begin() + long(end)));
        at = end;
    }
    return chunks;
}

// The palette indices of an 8-bit BMP, top row first, read from its own
// header (rows are stored bottom row first, padded to 4 bytes).
FrameImage BmpIndices(const std::string& path) {
    const Bytes bmp = ReadFileBytes(path);
    // A file too short to hold a pixel offset yields an empty image instead of reading past its
    // end.
    if (bmp.size() < kBmpPixelOffset) return {};
    // Width and height are read from offsets 18 and 22 of the BMP info header, and every index
    // starts at 0 until it is filled.
    FrameImage p(ReadLE32(&bmp[18]), ReadLE32(&bmp[22]), 0);
    // Rows are padded to a multiple of 4 bytes: width 35 gives stride 36, width 1 gives 4, and
    // width 300 stays 300.
    const size_t stride = (p.Width() + 3) & ~size_t(3);
    // The pixel data starts where the header's own offset at byte 10 says, not at a fixed
    // position.
    const size_t rows = ReadLE32(&bmp[10]);
    for (uint32_t y = 0; y < p.Height(); ++y)
        for (uint32_t x = 0; x < p.Width(); ++x) p.At(x, y) = bmp.at(rows + (p.Height() - 1 - y) * stride + x);
    return p;
}

// All 256 colours must match SpritePalette. The fatal size check only leaves this helper, so the
// caller goes on with its own checks.
void ExpectSpritePalette(const DecodedPng& d) {
    ASSERT_EQ(d.palette.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        const TPaletteEntry& e = SpritePalette.Entries[k];
        EXPECT_TRUE(d.palette[k].red == e.Red && d.palette[k].green == e.Green && d.palette[k].blue == e.Blue) << k;
    }
}

// Index 0x44 alone is transparent.
void ExpectBackgroundTransparent(const DecodedPng& d) {
    ASSERT_GT(d.alpha.size(), size_t(BackgroundIndex));
    // The check covers only the alpha entries present: BackgroundIndex must be 0 and every other
    // entry 255.
    for (size_t k = 0; k < d.alpha.size(); ++k) EXPECT_EQ(d.alpha[k], k == BackgroundIndex ? 0 : 255) << k;
}

nlohmann::json ReadJson(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    // This parses straight from the file bytes; invalid JSON throws and fails the test.
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// ---- the archive ----

// Entry 1: frames of many widths in both codings, with their own header
// words, a tiny frame (2), a visible frame without pixels (4) and one that
// cannot be decoded (6).  Entry 3: two frames.  Entry 4: only a tiny frame.
// Entry 5: no frames.
class ModdingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed seed makes every random picture, and so every exported file, the same from run
        // to run.
        std::mt19937 rng(7);
        Add(1, RandomFrame(rng, 35, 80), Coding::Runs, {0x11111111, 0x22, 0x55, 0xFFFFFFFF});
        Add(1, RandomFrame(rng, 1, 1), Coding::Plain, {1, 0, 0, 0}, /*pad=*/20);
        Add(1, FrameImage(1, 1, 0x10), Coding::Plain);  // 35 bytes: tiny
        Add(1, RandomFrame(rng, 300, 7), Coding::Runs, {0, 0, 6, 0});
        // This frame is 0 by 5 pixels, yet its padding keeps the record above the tiny size, so it
        // is listed and counted as visible.
        Add(1, FrameImage(0, 5, 0), Coding::Plain, {}, /*pad=*/30);  // no pixels, but 58 bytes
        Add(1, RandomFrame(rng, 18, 3), Coding::Plain);
        // The undecodable record is pushed directly, so pictures_ and words_ have no key {1, 6},
        // and loops over pictures_ never expect a file for it.
        frames_[1].push_back(UndecodableRecord());
        Add(1, RandomFrame(rng, 64, 64), Coding::Plain, {3, 3, 3, 3});
        Add(3, RandomFrame(rng, 9, 40), Coding::Runs);
        Add(3, RandomFrame(rng, 41, 6), Coding::Plain);
        Add(4, FrameImage(2, 1, 0x30), Coding::Plain);

        writer::ArchiveBuilder builder;
        // Entry 0 is empty; entries 1 to 5 follow, with entry 2 empty. frames_[5] is created empty
        // by operator[], so entry 5 is a block with no frames, which makes 6 entries in all.
        builder.AddEmpty();
        for (uint32_t entry = 1; entry <= 5; ++entry) {
            if (entry == 2)
                builder.AddEmpty();
            else
                builder.AddBlock(frames_[entry]);
        }
        // built_ keeps the block offsets and frame positions that the JSON index test compares
        // against.
        built_ = builder.Build();
        archive_ = WriteFile(dir_, "test.flx", built_.Bytes);
    }

    // The frame number of a record is its position in frames_[entry], and the picture and header
    // words are stored under that same (entry, frame) key.
    void Add(uint32_t entry, const FrameImage& p, Coding coding, HeaderWords words = {}, size_t pad = 0) {
        Bytes record = writer::EncodeFrame(p, coding, words);
        record.resize(record.size() + pad, 0);  // span data past the last row is never read
        frames_[entry].push_back(record);
        // After push_back, size()-1 is the new frame's number; the third Add for entry 1 is stored
        // under {1, 2}.
        pictures_[{entry, uint32_t(frames_[entry].size() - 1)}] = p;
        words_[{entry, uint32_t(frames_[entry].size() - 1)}] = words;
    }

    std::string Out(const std::string& name) const { return dir_.File(name); }

    TempDir dir_;
    std::map<uint32_t, std::vector<writer::FrameRecord>> frames_;
    std::map<std::pair<uint32_t, uint32_t>, FrameImage> pictures_;
    std::map<std::pair<uint32_t, uint32_t>, HeaderWords> words_;
    writer::BuiltArchive built_;
    std::string archive_;
};

TEST_F(ModdingTest, PngFramesHoldTheDecodedIndicesOfTheBmps) {
    const std::string bmpDir = Out("bmp"), pngDir = Out("png"), clearDir = Out("clear");
    // Only the BMP files of this run are used, as the reference for PNG indices, so its status is
    // not checked.
    RunCli({"--show-tiny", archive_, bmpDir});
    const CliResult png = RunCli({"--show-tiny", "--format", "png", archive_, pngDir});
    const CliResult clear = RunCli({"--show-tiny", "--format", "png", "--transparent", archive_, clearDir});

    // The undecodable frame fails the run as the BMP export does; the frame
    // without pixels is only noted, since a PNG cannot be empty.
    for (const CliResult* r : {&png, &clear}) {
        EXPECT_EQ(r->status, 1);
        EXPECT_NE(r->err.find("frame 001-006 (001_006.png) skipped: its record of 60 bytes is shorter"),
                  std::string::npos)
            << r->err;
        EXPECT_NE(r->err.find("frame 001-004 (001_004.png) not written: it is 0 by 5 pixels, and a PNG cannot be empty"),
                  std::string::npos)
            << r->err;
        // pictures_ holds 10 frames (7 in entry 1, 2 in entry 3, 1 in entry 4); leaving out the 0
        // by 5 frame gives 9 files.
        EXPECT_NE(r->err.find("9 files written, 1 frame skipped"), std::string::npos) << r->err;
    }
    std::vector<std::string> expected;
    // Frames without pixels are left out, and the undecodable frame was never in pictures_.
    for (const auto& [key, picture] : pictures_)
        if (picture.Width() && picture.Height()) expected.push_back(ExportFileName("", key.first, key.second, ".png"));
    // The names are sorted into name order before being compared with the folder listings.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFiles(pngDir), expected);
    EXPECT_EQ(ListFiles(clearDir), expected);

    for (const auto& [key, picture] : pictures_) {
        if (!picture.Width() || !picture.Height()) continue;
        // A "/" prefix yields a name that is appended straight onto the folder path.
        const std::string name = ExportFileName("/", key.first, key.second, ".png");
        SCOPED_TRACE(name);
        const DecodedPng d = ReadPngFile(pngDir + name);
        EXPECT_EQ(d.bitDepth, 8);
        EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(d.width, picture.Width());
        ASSERT_EQ(d.height, picture.Height());
        EXPECT_TRUE(d.pixels == TopDownPixels(picture));
        const FrameImage bmp = BmpIndices(ExportFileName(bmpDir + "/", key.first, key.second, ".bmp"));
        // The PNG must hold the same indices that the BMP export wrote for the same frame, read
        // from the BMP's own header.
        EXPECT_TRUE(d.pixels == TopDownPixels(bmp));
        ExpectSpritePalette(d);
        // Without --transparent, the PNG has no transparency entries at all.
        EXPECT_TRUE(d.alpha.empty());

        // --transparent adds the transparency chunk and changes nothing else.
        const DecodedPng t = ReadPngFile(clearDir + name);
        ExpectBackgroundTransparent(t);
        auto plainChunks = Chunks(ReadFileBytes(pngDir + name));
        auto clearChunks = Chunks(ReadFileBytes(clearDir + name));
        // Exactly one tRNS chunk must be present. Once it is removed, every other chunk (header,
        // palette, image data) must match the plain file byte for byte.
        ASSERT_EQ(std::count_if(clearChunks.begin(), clearChunks.end(), [](auto& c) { return c.first == "tRNS"; }), 1);
        std::erase_if(clearChunks, [](auto& c) { return c.first == "tRNS"; });
        EXPECT_TRUE(clearChunks == plainChunks);
    }
}

TEST_F(ModdingTest, SheetRectanglesHoldExactlyTheFrames) {
    const std::string dir = Out("sheets"), clearDir = Out("clear");
    const CliResult r = RunCli({"--sheet", archive_, dir});
    // Status 1 comes only from the undecodable frame 1-6; entries with no sheet are reported but
    // do not fail the run.
    EXPECT_EQ(r.status, 1);  // the undecodable frame
    EXPECT_NE(r.err.find("frame 001-006 (001.png) skipped"), std::string::npos) << r.err;
    // Entry 4 holds only a tiny frame, and tiny frames are hidden without --show-tiny, so it gets
    // no sheet.
    EXPECT_NE(r.err.find("no sheet for entry 0x4 (004.png): it has no visible frames (1 tiny, see --show-tiny)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("no sheet for entry 0x5 (005.png): it has no visible frames\n"), std::string::npos) << r.err;
    EXPECT_EQ(ListFiles(dir), (std::vector<std::string>{"001.json", "001.png", "003.json", "003.png"}));
    // --block 1 limits the run to entry 1, so only its pair of files appears.
    const CliResult clear = RunCli({"--sheet", "--transparent", "--block", "1", archive_, clearDir});
    EXPECT_EQ(ListFiles(clearDir), (std::vector<std::string>{"001.json", "001.png"}));

    struct Expect {
        uint32_t entry;
        std::vector<uint32_t> frames;  // visible and decodable, in frame order
    };
    // Entry 1 omits frame 2 (tiny) and frame 6 (undecodable), but keeps frame 4, which has no
    // pixels.
    for (const Expect& e : {Expect{1, {0, 1, 3, 4, 5, 7}}, Expect{3, {0, 1}}}) {
        const std::string stem = dir + "/" + (e.entry == 1 ? "001" : "003");
        SCOPED_TRACE(stem);
        const DecodedPng sheet = ReadPngFile(stem + ".png");
        ExpectSpritePalette(sheet);
        EXPECT_TRUE(sheet.alpha.empty());
        const nlohmann::json json = ReadJson(stem + ".json");
        EXPECT_EQ(json.at("entry"), e.entry);
        // The image is named relative to its description, for example "001.png", not by full path.
        EXPECT_EQ(json.at("image"), stem.substr(stem.size() - 3) + ".png");
        EXPECT_EQ(json.at("width"), sheet.width);
        EXPECT_EQ(json.at("height"), sheet.height);
        EXPECT_EQ(json.at("transparent"), false);
        ASSERT_EQ(json.at("frames").size(), e.frames.size());

        // One flag per sheet pixel marks pixels claimed by a frame, so overlaps and gaps can both
        // be found.
        std::vector<bool> covered(sheet.pixels.size(), false);
        for (size_t i = 0; i < e.frames.size(); ++i) {
            const nlohmann::json& f = json["frames"][i];
            const FrameImage& p = pictures_.at({e.entry, e.frames[i]});
            const HeaderWords& w = words_.at({e.entry, e.frames[i]});
            SCOPED_TRACE(f.dump());
            EXPECT_EQ(f.at("frame"), e.frames[i]);
            EXPECT_EQ(f.at("width"), p.Width());
            EXPECT_EQ(f.at("height"), p.Height());
            const uint32_t x = f["rect"].at("x"), y = f["rect"].at("y");
            // A frame without pixels takes no room: its rectangle is empty.
            const bool empty = p.Width() == 0 || p.Height() == 0;
            EXPECT_EQ(f["rect"].at("w"), empty ? 0 : p.Width());
            EXPECT_EQ(f["rect"].at("h"), empty ? 0 : p.Height());
            // Frames 0 and 3 of entry 1 and frame 0 of entry 3 were added with Coding::Runs in
            // SetUp; all the others are plain.
            const bool runs = e.entry == 1 ? (e.frames[i] == 0 || e.frames[i] == 3) : e.frames[i] == 0;
            EXPECT_EQ(f.at("compression"), runs ? 1 : 0);
            EXPECT_EQ(f.at("coding"), runs ? "runs" : "plain");
            // Frames added without header words use default HeaderWords, so their four words are
            // also the defaults.
            EXPECT_EQ(f.at("headerWords"),
                      (nlohmann::json{{"word0", w.Word0}, {"word1", w.Word1}, {"word5", w.Word5}, {"word6", w.Word6}}));
            // The bounds are checked before indexing, so a rectangle outside the sheet fails here
            // instead of reading past the pixels.
            ASSERT_LE(x + p.Width(), sheet.width);
            ASSERT_LE(y + p.Height(), sheet.height);
            for (uint32_t row = 0; row < p.Height(); ++row)
                for (uint32_t col = 0; col < p.Width(); ++col) {
                    // Pixels are row-major: a frame at x=10, y=2 on a sheet 100 wide puts its
                    // first pixel at 2*100+10 = 210.
                    const size_t at = size_t(y + row) * sheet.width + x + col;
                    ASSERT_FALSE(covered[at]) << "frames overlap at " << x + col << "," << y + row;
                    covered[at] = true;
                    ASSERT_EQ(sheet.pixels[at], p.At(col, row)) << col << "," << row;
                }
        }
        // Any pixel that no frame covered, including the space an empty frame would take, must be
        // the background index.
        for (size_t at = 0; at < covered.size(); ++at)
            if (!covered[at]) {
                ASSERT_EQ(sheet.pixels[at], BackgroundIndex) << "gap pixel " << at;
            }
    }

    // The transparent sheet has the same pixels and layout; only index 0x44
    // (frame background and gaps alike) becomes transparent.
    const DecodedPng plain = ReadPngFile(dir + "/001.png"), clearSheet = ReadPngFile(clearDir + "/001.png");
    EXPECT_TRUE(clearSheet.pixels == plain.pixels);
    ExpectBackgroundTransparent(clearSheet);
    nlohmann::json clearJson = ReadJson(clearDir + "/001.json"), plainJson = ReadJson(dir + "/001.json");
    EXPECT_EQ(clearJson.at("transparent"), true);
    // Each description names its own picture by size and SHA-256.
    for (const auto& [json, folder] : {std::pair{&clearJson, clearDir}, std::pair{&plainJson, dir}}) {
        const Bytes png = ReadFileBytes(folder + "/001.png");
        EXPECT_EQ(json->at("imageSize"), png.size());
        EXPECT_EQ(json->at("imageSha256"), Sha256Hex(png));
        json->erase("imageSize");
        json->erase("imageSha256");
    }
    // With transparent reset, the rest of the two descriptions, including every frame rectangle,
    // must be identical.
    clearJson["transparent"] = false;
    EXPECT_EQ(clearJson, plainJson);
}

// A folder in the way of a file: it cannot be put in place, and the run
// stops there as the BMP export does.  A sheet's old description goes
// before its picture is replaced, so that it is never left beside another
// export's picture.
TEST_F(ModdingTest, AFileThatCannotBeWrittenEndsTheRun) {
    struct Case {
        std::vector<std::string> options;
        // written lists every name left in the folder afterwards, including the blocking folder
        // itself.
        std::string blocked;
        std::vector<std::string> written;
        const char* stale = nullptr;  // a file of an earlier export
    };
    // In the third case, the stale 001.json is absent afterwards, which shows it was removed
    // before the picture failed.
    const Case cases[] = {
        {{"--format", "png"}, "001_001.png", {"001_000.png", "001_001.png"}},
        {{"--sheet"}, "001.json", {"001.json", "001.png"}},
        {{"--sheet"}, "001.png", {"001.png"}, "001.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        const std::string out = Out("blocked-" + c.blocked);
        // A folder created under the file's name is what blocks the write.
        std::filesystem::create_directories(out + "/" + c.blocked);
        // The temporary stream writes and closes the stale file before the run starts.
        if (c.stale) std::ofstream(out + "/" + c.stale) << R"({"frames": []})";
        std::vector<std::string> args = c.options;
        args.push_back(archive_);
        args.push_back(out);
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Cannot create file " + out + "/" + c.blocked), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("stopped at a file that could not be written"), std::string::npos) << r.err;
        // ListFiles lists regular files only; the blocking folder is among the names here.
        std::vector<std::string> names;
        // Directory iteration order is unspecified, so the names are sorted before the comparison.
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.written);
    }
}

TEST_F(ModdingTest, JsonIndexAgreesWithTheListing) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--show-tiny"}, {"--block", "3"}, {"--block", "5", "--show-tiny"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> listArgs = options, jsonArgs = options;
        listArgs.insert(listArgs.begin(), {"--list", archive_});
        jsonArgs.insert(jsonArgs.begin(), {"--list", "--json", archive_});
        const CliResult list = RunCli(listArgs);
        const CliResult json = RunCli(jsonArgs);
        // Frame 6 of entry 1 cannot be decoded: both listings say so and fail.
        const bool withBroken = options.empty() || options[0] == "--show-tiny";
        EXPECT_EQ(json.status, withBroken ? 1 : 0) << json.err;
        EXPECT_EQ(list.status, json.status);
        // Both forms of the listing must report the same problems on stderr.
        EXPECT_EQ(json.err, list.err);
        const nlohmann::json index = nlohmann::json::parse(json.out);
        // The count covers all 6 entries (0 to 5), including the empty ones, whatever --block
        // selects.
        EXPECT_EQ(index.at("entryCount"), 6);

        std::vector<std::string> fromJson;
        for (const auto& block : index.at("blocks")) {
            const uint32_t entry = block.at("entry");
            // The index may list only some blocks, so each is matched to the built archive by its
            // entry number.
            const auto built = std::find_if(built_.Blocks.begin(), built_.Blocks.end(),
                                            [&](const writer::BuiltBlock& b) { return b.Entry == entry; });
            ASSERT_NE(built, built_.Blocks.end()) << entry;
            EXPECT_EQ(block.at("offset"), built->Offset);
            // frameCount includes tiny and undecodable frames, whether or not --show-tiny is
            // given.
            EXPECT_EQ(block.at("frameCount"), built->Frames.size());
            ASSERT_EQ(block.at("frames").size(), built->Frames.size());
            for (uint32_t f = 0; f < built->Frames.size(); ++f) {
                const auto& frame = block["frames"][f];
                EXPECT_EQ(frame.at("frame"), f);
                EXPECT_EQ(frame.at("offset"), built->Frames[f].Position);
                EXPECT_EQ(frame.at("size"), built->Frames[f].Size);
                EXPECT_EQ(frame.at("readable"), entry != 1 || f != 6);
                // Each visible frame gives the line the text listing prints: name, tab, size, and
                // for an unreadable frame a further tab and its error.
                if (frame.at("visible"))
                    fromJson.push_back(std::string(frame.at("name")) + "\t" + std::to_string(uint32_t(frame.at("size"))) +
                                       (frame.at("readable") ? "" : "\t" + std::string(frame.at("error"))));
            }
        }
        EXPECT_EQ(fromJson, Lines(list.out));
    }
}

TEST_F(ModdingTest, OptionsThatCannotGoTogether) {
    const std::vector<std::vector<std::string>> cases = {
        {"--raw", "--format", "png"},  {"--format", "tiff"},       {"--transparent"},
        {"--format", "bmp", "--transparent"},  {"--sheet", "--raw"},  {"--sheet", "--format", "bmp"},
        {"--json"},
    };
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.push_back(archive_);
        args.push_back(Out("never"));
        const CliResult r = RunCli(args);
        // Status 2 marks a refused combination of options. Since the output folder is never
        // created, each refusal comes before any output.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(std::filesystem::exists(Out("never")));
    }
    // Export-only options are also refused together with --list.
    for (const std::string option : {"--sheet", "--transparent", "--format"}) {
        std::vector<std::string> args{"--list", option};
        if (option == "--format") args.push_back("png");
        args.push_back(archive_);
        EXPECT_EQ(RunCli(args).status, 2) << option;
    }
}

}  // namespace
}  // namespace tessaron::testing
