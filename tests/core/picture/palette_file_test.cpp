// Palette files: each format written and read back, the 6-bit rule for raw
// tables, and the files that are refused, each with its reason.
#include "core/picture/palette_file.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/files/errors.h"
#include "core/files/file_lock.h"
#include "support/fixtures.h"

namespace tessaron {
namespace {

using testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Seeded, so every run gives the same colours. It starts from SpritePalette and sets every entry
// to random red, green and blue with zero flags.
TLogPalette RandomPalette(uint32_t seed) {
    std::mt19937 rng(seed);
    TLogPalette p = SpritePalette;
    for (TPaletteEntry& e : p.Entries) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    p.Entries[7] = {255, 255, 255, 0};  // at least one value above 63: an 8-bit table
    return p;
}

// Compares colours only, and requires every entry that was read to have zero flags.
void ExpectSameColours(const TLogPalette& got, const TLogPalette& want) {
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(got.Entries[k].Red, want.Entries[k].Red) << k;
        EXPECT_EQ(got.Entries[k].Green, want.Entries[k].Green) << k;
        EXPECT_EQ(got.Entries[k].Blue, want.Entries[k].Blue) << k;
        EXPECT_EQ(got.Entries[k].Flags, 0) << k;
    }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The format follows the file's extension regardless of case. .act, no extension and any other
// extension give a raw table, and only the file's own extension counts, not its folder's. Each
// file is written and read back with both the built-in palette and a random 8-bit one.
TEST(PaletteFile, EachFormatReadsBackTheColoursWritten) {
    TempDir dir;
    const struct {
        std::string name;
        PaletteFileFormat format;
    } files[] = {{"game.gpl", PaletteFileFormat::Gimp}, {"GAME.GPL", PaletteFileFormat::Gimp},
                 {"game.pal", PaletteFileFormat::Jasc}, {"game.act", PaletteFileFormat::Raw},
                 {"game", PaletteFileFormat::Raw},      {"dir.gpl/game.bin", PaletteFileFormat::Raw}};
    // The folder must exist before dir.gpl/game.bin can be written.
    std::filesystem::create_directory(dir.File("dir.gpl"));
    for (const auto& f : files) {
        for (const TLogPalette& palette : {SpritePalette, RandomPalette(3)}) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(PaletteFormatForName(f.name), f.format);
            const std::string path = dir.File(f.name);
            WritePaletteFile(path, palette);
            const PaletteRead read = ReadPaletteFile(path);
            ASSERT_TRUE(read.Palette) << read.Problem();
            ExpectSameColours(*read.Palette, palette);
        }
    }
}

TEST(PaletteFile, WrittenLayoutOfEachFormat) {
    const std::string gimp = [] {
        const Bytes b = EncodePaletteFile(SpritePalette, PaletteFileFormat::Gimp);
        return std::string(b.begin(), b.end());
    }();
    // GIMP text: a header, then each colour as three values right-aligned in three columns, a tab
    // and the index in hex.
    EXPECT_EQ(gimp.rfind("GIMP Palette\nName: Tessaron sprite palette\nColumns: 16\n#\n  0   0   0\t0x00\n", 0), 0u);
    // Entry 0x44 also carries the name "background" after its index.
    EXPECT_NE(gimp.find("\n  0 180  12\t0x44 background\n"), std::string::npos);

    const Bytes jasc = EncodePaletteFile(SpritePalette, PaletteFileFormat::Jasc);
    const std::string jascText(jasc.begin(), jasc.end());
    // JASC lines end in CRLF.
    EXPECT_EQ(jascText.rfind("JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n252 252 188\r\n", 0), 0u);
    // 259 line ends: three header lines and 256 colour lines.
    EXPECT_EQ(std::count(jascText.begin(), jascText.end(), '\n'), 259);

    const Bytes raw = EncodePaletteFile(SpritePalette, PaletteFileFormat::Raw);
    // Raw: 256 entries of red, green and blue in 768 bytes, with entry 0x44 at offset 204.
    ASSERT_EQ(raw.size(), 768u);
    EXPECT_EQ(raw[3 * 0x44], 0x00);
    EXPECT_EQ(raw[3 * 0x44 + 1], 0xB4);
    EXPECT_EQ(raw[3 * 0x44 + 2], 0x0C);
}

// A raw table of values up to 63 is a 6-bit VGA table; values are
// multiplied by 4, so the game's colours as 6-bit values give the built-in
// palette exactly.  One value above 63 makes the whole table 8-bit.
TEST(PaletteFile, RawTablesOfSixBitValues) {
    Bytes sixBit;
    for (const TPaletteEntry& e : SpritePalette.Entries) sixBit.insert(sixBit.end(), {uint8_t(e.Red / 4), uint8_t(e.Green / 4), uint8_t(e.Blue / 4)});
    PaletteRead read = ParsePaletteFile(sixBit, "vga.raw");
    ASSERT_TRUE(read.Palette) << read.Problem();
    ExpectSameColours(*read.Palette, SpritePalette);

    // A single 64 at byte 100, entry 33's green (100 = 3 * 33 + 1), makes the table 8-bit, so the
    // 63s stay 63 instead of being scaled.
    Bytes eightBit(768, 63);
    eightBit[100] = 64;
    read = ParsePaletteFile(eightBit, "dark.act");
    ASSERT_TRUE(read.Palette) << read.Problem();
    EXPECT_EQ(read.Palette->Entries[0].Red, 63);
    EXPECT_EQ(read.Palette->Entries[33].Green, 64);

    // Photoshop's form: the table, then a count of 256 and a transparent index.
    Bytes act = EncodePaletteFile(SpritePalette, PaletteFileFormat::Raw);
    // The count is big-endian, so 0x01, 0x00 reads as 256 and the 772 bytes hold a full table.
    act.insert(act.end(), {0x01, 0x00, 0xFF, 0xFF});
    read = ParsePaletteFile(act, "ps.act");
    ASSERT_TRUE(read.Palette) << read.Problem();
    ExpectSameColours(*read.Palette, SpritePalette);
}

// Names and comments of GIMP palettes, and both line ends, are taken.
TEST(PaletteFile, ReadsWhatPaintProgramsWrite) {
    // CRLF line ends, a Columns line, a comment and a blank line come before the colours. Each
    // colour line mixes tabs and spaces and ends in a name.
    std::string gimp = "GIMP Palette\r\nName: Mine\r\nColumns: 8\r\n# a comment\r\n\r\n";
    for (int k = 0; k < 256; ++k) gimp += std::to_string(k) + "\t0 " + std::to_string(255 - k) + "   Untitled\r\n";
    const PaletteRead read = ParsePaletteFile(Text(gimp), "mine.gpl");
    ASSERT_TRUE(read.Palette) << read.Problem();
    // Entry 200 is 200, 0, 55.
    EXPECT_EQ(read.Palette->Entries[200].Red, 200);
    EXPECT_EQ(read.Palette->Entries[200].Blue, 55);
}

std::string GimpWith(int colours, const std::string& extraLine = "") {
    std::string text = "GIMP Palette\nName: x\n#\n";
    for (int k = 0; k < colours; ++k) text += "1 2 3\tc\n";
    return text + extraLine;
}

// The count line is written as given, so it may disagree with the colours that follow.
std::string JascWith(const std::string& count, int colours) {
    std::string text = "JASC-PAL\n0100\n" + count + "\n";
    for (int k = 0; k < colours; ++k) text += "1 2 3\n";
    return text;
}

TEST(PaletteFile, RefusedFilesSayWhichAndWhy) {
    TempDir dir;
    // 768 colour bytes and a four-byte tail whose count reads big-endian as 16, since bytes 768
    // and 769 are 0 and 16; only 16 colours are then held.
    Bytes act772(772, 0);
    act772[769] = 16;
    // Each reason need only appear inside Reason. 767 and 769 bytes are neither a table nor a
    // table with its four-byte tail. A twenty-digit number is reported as above 255 rather than
    // overflowing.
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"empty.act", {}, "it is empty"},
        {"short.act", Bytes(767, 1), "at 767 bytes not a raw table of 768 bytes"},
        {"long.act", Bytes(769, 1), "at 769 bytes not a raw table"},
        {"text.gpl", Text("Some Palette\n1 2 3\n"), "neither a GIMP nor a JASC palette"},
        {"few.gpl", Text(GimpWith(255)), "it holds 255 colours, not 256"},
        {"many.gpl", Text(GimpWith(257)), "it holds 257 colours, not 256"},
        {"none.gpl", Text(GimpWith(0)), "it holds 0 colours, not 256"},
        {"two.gpl", Text(GimpWith(255, "12 34\tgreen\n")), "line 259: \"12 34\tgreen\" is not a colour of three numbers"},
        {"word.gpl", Text(GimpWith(255, "red 0 0\n")), "line 259: \"red 0 0\" is not a colour"},
        {"big.gpl", Text(GimpWith(255, "256 0 0\n")), "line 259: \"256 0 0\" holds a value above 255"},
        {"huge.gpl", Text(GimpWith(255, "0 99999999999999999999 0\n")), "holds a value above 255"},
        {"glued.gpl", Text(GimpWith(255, "1 2 3x\n")), "is not a colour of three numbers"},
        {"sixteen.pal", Text(JascWith("16", 16)), "it holds 16 colours, not 256"},
        {"cut.pal", Text(JascWith("256", 200)), "it holds 200 colours, not 256 (its count says 256)"},
        {"version.pal", Text("JASC-PAL\n0200\n256\n"), "not the JASC version 0100"},
        {"count.pal", Text("JASC-PAL\n0100\nmany\n"), "third line is not a colour count"},
        {"act16.act", act772, "it holds 16 colours, not 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::WriteFile(dir, c.name, c.bytes);
        const PaletteRead read = ReadPaletteFile(path);
        EXPECT_FALSE(read.Palette);
        // Problem() puts "palette file", the path and "cannot be used: " before the reason.
        EXPECT_EQ(read.Problem().rfind("palette file " + path + " cannot be used: ", 0), 0u) << read.Problem();
        EXPECT_NE(read.Reason.find(c.reason), std::string::npos) << read.Reason;
    }

    // Files that cannot be read at all: a missing file, a folder, and one of 2 << 20 = 2,097,152
    // bytes.
    const struct {
        std::string path;
        const char* reason;
    } unreadable[] = {
        {dir.File("missing.gpl"), "No such file or directory"},
        {dir.Folder(), "it is a folder"},
        {testing::WriteFile(dir, "huge.act", Bytes(2 << 20, 1)), "far too large for a palette"},
    };
    for (const auto& c : unreadable) {
        const PaletteRead read = ReadPaletteFile(c.path);
        EXPECT_FALSE(read.Palette) << c.path;
        EXPECT_NE(read.Problem().find(c.path), std::string::npos);
        EXPECT_NE(read.Reason.find(c.reason), std::string::npos) << read.Reason;
    }
}

TEST(PaletteFile, AFailedWriteLeavesNoFile) {
    TempDir dir;
    const std::string blocked = dir.File("in-the-way.gpl");
    std::filesystem::create_directory(blocked);
    // A folder in the way makes the write throw EFileError, and it stays a folder.
    EXPECT_THROW(WritePaletteFile(blocked, SpritePalette), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // A missing parent folder makes creating the file throw EFCreateError.
    EXPECT_THROW(WritePaletteFile(dir.File("no/such/folder.pal"), SpritePalette), EFCreateError);
    // Neither failure leaves a file behind.
    EXPECT_EQ(testing::ListFiles(dir.Path()), std::vector<std::string>{});
}

// A palette file held by another writer is written once that one is done.
TEST(PaletteFile, AWriteWaitsForTheWriterHoldingTheFile) {
    TempDir dir;
    const std::string path = dir.File("colours.gpl");
    WritePaletteFile(path, SpritePalette);
    const std::vector<uint8_t> before = testing::ReadFileBytes(path);
    std::optional<WriterLock> held = WriterLock::Take(path, [](bool) { return false; });
    // The file is held by nobody else, so Take must report Locked; while `held` lives it stands
    // for another writer.
    ASSERT_EQ(held->Result(), WriterLock::Outcome::Locked);
    TLogPalette grey = SpritePalette;
    for (TPaletteEntry& entry : grey.Entries) entry.Red = entry.Green = entry.Blue = 0x80;
    std::thread writer([&] { WritePaletteFile(path, grey); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The writer thread waits on the held lock, so 200 ms later the file still holds its earlier
    // bytes.
    EXPECT_TRUE(testing::ReadFileBytes(path) == before);
    // Releasing the lock lets the thread write the grey palette, which the read then finds.
    held.reset();
    writer.join();
    const PaletteRead read = ReadPaletteFile(path);
    ASSERT_TRUE(read.Palette) << read.Problem();
    EXPECT_EQ(read.Palette->Entries[5].Red, 0x80);
}

}  // namespace
}  // namespace tessaron
