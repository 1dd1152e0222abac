// tessaron-export's animated GIFs read back with giflib against the frames
// placed on their block's canvas, and the palette options: the palette
// written out, and another palette changing the colour tables of every
// format and nothing else.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_test_util.h"
#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/picture/palette.h"
#include "core/picture/palette_file.h"
#include "core/wording/naming.h"
#include "modding_frames.h"
#include "support/fixtures.h"
#include "support/gif_reader.h"
#include "support/png_reader.h"

namespace tessaron::testing {
namespace {

using writer::Coding;
using Bytes = std::vector<uint8_t>;

// Packs a palette entry as 0xRRGGBB to compare with the colours giflib reads back, e.g. {1, 2, 3}
// gives 0x010203.
uint32_t Rgb(const TPaletteEntry& e) { return uint32_t(e.Red) << 16 | uint32_t(e.Green) << 8 | e.Blue; }

std::vector<uint32_t> Colours(const TLogPalette& palette) {
    std::vector<uint32_t> colours;
    for (const TPaletteEntry& e : palette.Entries) colours.push_back(Rgb(e));
    return colours;
}

// Entry 1: frames of different sizes (the canvas is 9 by 12), a tiny frame
// (hidden), one that cannot be decoded and one without pixels.  Entry 2: one
// frame.  Entry 3: no visible frames.
class AnimationTest : public ::testing::Test {
protected:
    // Entry 1's frames are numbered 0 to 6: 5x12, 9x4, tiny 1x1, 8x7, undecodable, 0x3 and 2x1, so
    // the canvas is the widest (9) by the tallest (12); entry 3 holds only a 2x1 frame, reported
    // as tiny.
    void SetUp() override {
        std::mt19937 rng(11);
        Add(1, RandomFrame(rng, 5, 12), Coding::Runs);
        Add(1, RandomFrame(rng, 9, 4), Coding::Plain);
        Add(1, FrameImage(1, 1, 0x10), Coding::Plain, /*pad=*/0);  // tiny
        Add(1, RandomFrame(rng, 8, 7), Coding::Runs);
        // Pushed as-is, without Add, so pictures_ has no picture for frame 001-004 and
        // ExpectedCanvases must never be asked for it.
        frames_[1].push_back(UndecodableRecord());
        Add(1, FrameImage(0, 3, 0), Coding::Plain, /*pad=*/40);  // no pixels
        Add(1, RandomFrame(rng, 2, 1), Coding::Plain, /*pad=*/40);
        Add(2, RandomFrame(rng, 30, 20), Coding::Runs);
        Add(3, FrameImage(2, 1, 0x30), Coding::Plain, /*pad=*/0);
        writer::ArchiveBuilder builder;
        // Entry 0 stays empty, so the three blocks added next land at entries 1, 2 and 3, matching
        // the keys of frames_.
        builder.AddEmpty();
        for (uint32_t entry = 1; entry <= 3; ++entry) builder.AddBlock(frames_[entry]);
        archive_ = WriteFile(dir_, "anim.flx", builder.Bytes());
    }

    // The frame number is the block's record count before the push, so pictures_ and frames_ agree
    // on it; pad appends that many zero bytes after the encoded record.
    void Add(uint32_t entry, const FrameImage& p, Coding coding, size_t pad = 0) {
        Bytes record = writer::EncodeFrame(p, coding);
        record.resize(record.size() + pad, 0);
        pictures_[{entry, uint32_t(frames_[entry].size())}] = p;
        frames_[entry].push_back(record);
    }

    // The frames of the entry's GIF placed on the canvas as the test
    // expects them: centred across, standing on the bottom edge.
    std::vector<Bytes> ExpectedCanvases(uint32_t entry, const std::vector<uint32_t>& frames, uint32_t w,
                                        uint32_t h) const {
        std::vector<Bytes> canvases;
        for (uint32_t f : frames) {
            const FrameImage& p = pictures_.at({entry, f});
            Bytes canvas(size_t(w) * h, BackgroundIndex);
            // Integer halving centres across and top puts the frame on the bottom edge: a 5x12
            // frame on 9x12 gets left 2, top 0; 8x7 gets left 0, top 5; 2x1 gets left 3, top 11.
            const uint32_t left = (w - p.Width()) / 2, top = h - p.Height();
            for (uint32_t y = 0; y < p.Height(); ++y)
                for (uint32_t x = 0; x < p.Width(); ++x) canvas[size_t(top + y) * w + left + x] = p.At(x, y);
            canvases.push_back(canvas);
        }
        return canvases;
    }

    std::string Out(const std::string& name) const { return dir_.File(name); }

    TempDir dir_;
    std::map<uint32_t, std::vector<writer::FrameRecord>> frames_;
    std::map<std::pair<uint32_t, uint32_t>, FrameImage> pictures_;
    std::string archive_;
};

TEST_F(AnimationTest, EachBlockBecomesALoopingGifOfItsFramesOnOneCanvas) {
    const std::string out = Out("gif");
    const CliResult r = RunCli({"--format", "gif", archive_, out});
    // Status 1 comes from the undecodable frame alone; the export still writes the other
    // animations.
    EXPECT_EQ(r.status, 1);  // the frame that cannot be decoded
    EXPECT_NE(r.err.find("frame 001-004 (001.gif) skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no animation for entry 0x3 (003.gif): it has no visible frames (1 tiny, see --show-tiny)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ListFiles(out), (std::vector<std::string>{"001.gif", "002.gif"}));

    const struct {
        uint32_t entry;
        std::vector<uint32_t> frames;
        int width, height;
    } expected[] = {{1, {0, 1, 3, 5, 6}, 9, 12}, {2, {0}, 30, 20}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.entry);
        const DecodedGif gif = ReadGif(ReadFileBytes(out + "/00" + std::to_string(e.entry) + ".gif"));
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.width, e.width);
        EXPECT_EQ(gif.height, e.height);
        // A loop count of 0 means the animation repeats for ever.
        EXPECT_EQ(gif.loopCount, 0);  // for ever
        EXPECT_EQ(gif.colours, Colours(SpritePalette));
        const std::vector<Bytes> canvases = ExpectedCanvases(e.entry, e.frames, e.width, e.height);
        ASSERT_EQ(gif.frames.size(), canvases.size());
        for (size_t i = 0; i < canvases.size(); ++i) {
            SCOPED_TRACE(i);
            const DecodedGifFrame& f = gif.frames[i];
            EXPECT_EQ(f.left, 0);
            EXPECT_EQ(f.top, 0);
            EXPECT_EQ(f.width, e.width);
            EXPECT_EQ(f.height, e.height);
            EXPECT_TRUE(f.pixels == canvases[i]);
            EXPECT_EQ(f.delayCentiseconds, 10);
            // -1 means the frame has no transparent index; the default delay checked just above is
            // 10 hundredths.
            EXPECT_EQ(f.transparentIndex, -1);
        }
    }
}

TEST_F(AnimationTest, DelayAndTransparency) {
    const struct {
        std::vector<std::string> options;
        int delay, transparent;
    } cases[] = {
        {{}, 10, -1},
        {{"--delay", "250"}, 25, -1},
        {{"--delay", "14"}, 1, -1},  // hundredths of a second, rounded
        {{"--delay", "655350", "--transparent"}, 65535, BackgroundIndex},
        {{"--transparent"}, 10, BackgroundIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        // The case's index in the array keeps each run's output folder apart.
        const std::string out = Out("timing" + std::to_string(&c - cases));
        std::vector<std::string> args{"--format", "gif", "--block", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {archive_, out});
        ASSERT_EQ(RunCli(args).status, 0);
        const DecodedGif gif = ReadGif(ReadFileBytes(out + "/002.gif"));
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].delayCentiseconds, c.delay);
        EXPECT_EQ(gif.frames[0].transparentIndex, c.transparent);
        // A transparent frame must not show the one before through it.
        if (c.transparent >= 0) {
            // Disposal 2 restores the area to background before the next frame is drawn.
            EXPECT_EQ(gif.frames[0].disposal, 2);
        }
        EXPECT_TRUE(gif.frames[0].pixels == ExpectedCanvases(2, {0}, 30, 20)[0]);
    }
}

TEST_F(AnimationTest, GifOptionsThatCannotGoTogether) {
    // Each must be refused as a usage error: --delay without the GIF format, --delay with PNG, GIF
    // with --raw or --sheet, a delay of 5, or a delay that is no number.
    const std::vector<std::vector<std::string>> cases = {
        {"--delay", "100"},          {"--format", "png", "--delay", "100"}, {"--format", "gif", "--raw"},
        {"--format", "gif", "--sheet"}, {"--format", "gif", "--delay", "5"},  {"--format", "gif", "--delay", "x"},
    };
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.insert(args.end(), {archive_, Out("never")});
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(std::filesystem::exists(Out("never")));
    }
}

// ---- palettes ----

TLogPalette RandomPalette() {
    // A fixed seed makes every call return the same palette, which the comparison after the
    // conversion relies on; entry 0 is then set to white.
    std::mt19937 rng(5);
    TLogPalette p = SpritePalette;
    for (TPaletteEntry& e : p.Entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    p.Entries[0] = {255, 255, 255, 0};
    return p;
}

TEST_F(AnimationTest, WritePaletteWritesTheFormatOfTheName) {
    for (const std::string name : {"game.gpl", "game.pal", "game.act"}) {
        SCOPED_TRACE(name);
        const CliResult r = RunCli({"--write-palette", Out(name)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The extension alone picks the format written: GIMP, PAL or ACT.
        EXPECT_TRUE(ReadFileBytes(Out(name)) == EncodePaletteFile(SpritePalette, PaletteFormatForName(name)));
    }
    // With --palette it converts: the palette read is the palette written.
    WritePaletteFile(Out("mine.pal"), RandomPalette());
    ASSERT_EQ(RunCli({"--palette", Out("mine.pal"), "--write-palette", Out("mine.gpl")}).status, 0);
    EXPECT_TRUE(ReadFileBytes(Out("mine.gpl")) == EncodePaletteFile(RandomPalette(), PaletteFileFormat::Gimp));

    std::filesystem::create_directory(Out("folder.gpl"));
    // A folder standing at the name makes the file impossible to create, so the run fails with
    // status 1.
    const CliResult blocked = RunCli({"--write-palette", Out("folder.gpl")});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("Cannot create file " + Out("folder.gpl")), std::string::npos) << blocked.err;
    // --write-palette goes with nothing but --palette: an archive, --format or --list beside it is
    // a usage error, and x.gpl must not appear.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--write-palette", Out("x.gpl"), archive_},
          {"--write-palette", Out("x.gpl"), "--format", "png"},
          {"--write-palette", Out("x.gpl"), "--list"}}) {
        EXPECT_EQ(RunCli(args).status, 2) << ::testing::PrintToString(args);
    }
    EXPECT_FALSE(std::filesystem::exists(Out("x.gpl")));
}

// The exports of every format with and without --palette: the same files of
// the same sizes, equal except for their colour tables, which hold the
// palette read.
TEST_F(AnimationTest, AnotherPaletteChangesTheColourTablesAndNothingElse) {
    const TLogPalette other = RandomPalette();
    WritePaletteFile(Out("other.gpl"), other);
    const std::vector<std::vector<std::string>> formats = {
        {}, {"--format", "png"}, {"--format", "png", "--transparent"}, {"--sheet"}, {"--format", "gif"}};
    for (const std::vector<std::string>& format : formats) {
        SCOPED_TRACE(::testing::PrintToString(format));
        const std::string name = "f" + std::to_string(&format - formats.data());
        std::vector<std::string> plain = format, coloured = format;
        // --show-tiny makes both runs write the tiny frames too, so the file lists being compared
        // include them.
        plain.insert(plain.end(), {"--show-tiny", archive_, Out(name + "-plain")});
        coloured.insert(coloured.end(), {"--show-tiny", "--palette", Out("other.gpl"), archive_, Out(name + "-other")});
        const CliResult a = RunCli(plain), b = RunCli(coloured);
        // Both runs meet the same undecodable frame, so the palette must not change the exit
        // status either.
        EXPECT_EQ(a.status, b.status);
        const std::vector<std::string> files = ListFiles(Out(name + "-plain"));
        ASSERT_FALSE(files.empty());
        ASSERT_EQ(ListFiles(Out(name + "-other")), files);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            Bytes before = ReadFileBytes(Out(name + "-plain/" + file));
            Bytes after = ReadFileBytes(Out(name + "-other/" + file));
            ASSERT_EQ(after.size(), before.size());
            const std::string ext = file.substr(file.rfind('.'));
            if (ext == ".bmp" && !before.empty()) {
                // A BMP's colour table is the 256 blue-green-red-zero quads from byte 54 to 1078;
                // after they are checked, before's table is copied over them so the final compare
                // covers every other byte.
                for (int k = 0; k < 256; ++k) {
                    const TPaletteEntry& e = other.Entries[k];
                    const uint8_t want[4] = {e.Blue, e.Green, e.Red, 0};
                    EXPECT_EQ(std::memcmp(&after[54 + 4 * k], want, 4), 0) << k;
                }
                std::copy(before.begin() + 54, before.begin() + 1078, after.begin() + 54);
            } else if (ext == ".png") {
                const DecodedPng p = ReadPng(after), q = ReadPng(before);
                ASSERT_EQ(p.palette.size(), 256u);
                for (int k = 0; k < 256; ++k)
                    EXPECT_EQ(uint32_t(p.palette[k].red << 16 | p.palette[k].green << 8 | p.palette[k].blue),
                              Rgb(other.Entries[k]));
                EXPECT_TRUE(p.pixels == q.pixels);
                EXPECT_TRUE(p.alpha == q.alpha);
                // The PLTE chunk (after the 8-byte signature and the 25-byte
                // IHDR) and its checksum are all that differ.
                const size_t plte = 8 + 25, plteEnd = plte + 12 + 768;
                ASSERT_EQ(std::string(after.begin() + plte + 4, after.begin() + plte + 8), "PLTE");
                std::copy(before.begin() + plte, before.begin() + plteEnd, after.begin() + plte);
            } else if (ext == ".json") {
                // A sheet's description names its picture's SHA-256, which
                // the colour table changes.
                nlohmann::json p = nlohmann::json::parse(after), q = nlohmann::json::parse(before);
                EXPECT_NE(p.at("imageSha256"), q.at("imageSha256"));
                p.erase("imageSha256");
                q.erase("imageSha256");
                EXPECT_EQ(p, q);
                // Only imageSha256 may differ, and once it is removed the documents are compared
                // whole, so the byte compare below is skipped.
                continue;
            } else if (ext == ".gif") {
                const DecodedGif g = ReadGif(after), h = ReadGif(before);
                EXPECT_EQ(g.colours, Colours(other));
                ASSERT_EQ(g.frames.size(), h.frames.size());
                // The global colour map follows the 13-byte screen descriptor.
                std::copy(before.begin() + 13, before.begin() + 13 + 768, after.begin() + 13);
            }
            // With the colour tables patched back, any remaining difference is something the
            // palette should not have touched.
            EXPECT_TRUE(after == before);
        }
    }
}

TEST_F(AnimationTest, AnUnusablePaletteStopsTheRunBeforeAnythingIsWritten) {
    // 700 bytes is short of the 768 bytes of colours an .act file holds, so the palette is
    // unusable, as is a file that does not exist.
    const std::string bad = WriteFile(dir_, "short.act", Bytes(700, 1));
    for (const std::string& palette : {bad, Out("missing.gpl")}) {
        const CliResult r = RunCli({"--palette", palette, archive_, Out("never")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("palette file " + palette + " cannot be used: "), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Out("never")));
    }
    // Status 2 rather than 1 shows that --raw or --list with --palette is refused as a usage error
    // before the bad file is read.
    EXPECT_EQ(RunCli({"--palette", bad, "--raw", archive_, Out("never")}).status, 2);
    EXPECT_EQ(RunCli({"--palette", bad, "--list", archive_}).status, 2);
}

}  // namespace
}  // namespace tessaron::testing
