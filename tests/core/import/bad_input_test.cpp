// Bad input: each case gets one message naming the file and the reason,
// exit status 1, and OUT is left as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/encoders/png_writer.h"
#include "core/import/import_run.h"
#include "core/import/record_spool.h"
#include "core/files/safe_write.h"
#include "core/wording/fault.h"
#include "core/limits.h"
#include "import_fixture.h"
#include "support/limited_child.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

void PutBE32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A PNG whose header claims another size (its checksum made to match).
Bytes PngClaiming(uint32_t width, uint32_t height, bool rgba = false) {
    const FrameImage small(2, 2, 1);
    Bytes png = EncodeTestPng(rgba ? RgbaPng(small) : IndexedPng(small));
    PutBE32(png, 16, width);
    PutBE32(png, 20, height);
    PutBE32(png, 29, Crc32(&png[12], 17));
    return png;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A good PNG with, after its header, the start of an ancillary chunk whose
// length claims 1 GiB: 8 bytes of length and type, and a few of its data.
Bytes PngWithHugeChunk(const char* type) {
    Bytes png = EncodeTestPng(IndexedPng(FrameImage(2, 2, 1)));
    Bytes chunk(12, 0);
    PutBE32(chunk, 0, 1u << 30);
    std::copy(type, type + 4, chunk.begin() + 4);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

Bytes Cut(Bytes bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes Patched32(Bytes bytes, size_t at, uint32_t value) {
    WriteLE32(&bytes[at], value);
    return bytes;
}

Bytes Patched16(Bytes bytes, size_t at, uint16_t value) {
    WriteLE16(&bytes[at], value);
    return bytes;
}

const FrameImage kPicture(6, 5, 0x22);

// Entry 0 is empty; entry 1 holds three frames of kPicture.
Bytes GoodArchive() {
    const Bytes record = writer::EncodeFrame(kPicture, writer::Coding::Runs);
    return writer::ArchiveBuilder().AddEmpty().AddBlock({record, record, record}).Bytes();
}

// A file whose bytes are `bytes` and then zeros up to `length`, which cost
// no disk.
std::string WriteSparse(const TempDir& dir, const std::string& name, const Bytes& bytes, uint64_t length) {
    const std::string path = WriteFile(dir, name, bytes);
    fs::resize_file(path, length);
    return path;
}

// Entry 0 is a block whose second record ends at `end`, far past its
// bytes (the file is made that long); entry 1 is empty, so a block for it
// goes after that record.
Bytes BlockReachingTo(uint64_t end) {
    writer::FrameRecord far(writer::EncodeFrame(kPicture, writer::Coding::Runs));
    const uint64_t blockAt = kFlxHeaderSize + 2 * kTableEntrySize;
    far.StoredOffset = uint32_t(end - far.Bytes.size() - blockAt);
    return writer::ArchiveBuilder().AddBlock({far.Bytes, far}).AddEmpty().Bytes();
}

// Entry 0 is a block of two records of 1 GiB each (the file is made long
// enough), at different places so that a rewritten block holds both.
constexpr uint32_t kLongRecord = 1u << 30;
Bytes BlockOfTwoLongRecords() {
    writer::FrameRecord first, second;
    first.StoredOffset = 0x100;
    second.StoredOffset = 0x200;
    first.StoredSize = second.StoredSize = kLongRecord;
    return writer::ArchiveBuilder().AddBlock({first, second}).Bytes();
}

struct Folder {
    const TempDir& dir;
    std::string archive;
    std::string folder;
    void Put(const std::string& name, const Bytes& bytes) const { WriteFile(dir, "in/" + name, bytes); }
};

// A sheet of kPicture with one frame described by `frame` (a JSON object).
void SheetWith(const Folder& s, const std::string& frame) {
    s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
    s.Put("001.json", Text(R"({"frames": [)" + frame + "]}"));
}

struct Case {
    const char* name;
    std::function<void(Folder&)> prepare;
    const char* file;    // the file the message names
    const char* reason;  // a piece of the reason
    std::vector<std::string> options = {};
};

const Case kCases[] = {
    // Nothing replaced or added: a script would otherwise take a copy for
    // an import.
    {"an empty folder", [](Folder&) {}, "out.flx", "not written: no file in"},
    {"text named .png", [](Folder& s) { s.Put("001_000.png", Text("hello")); }, "001_000.png", "not a PNG file"},
    {"PNG named .bmp", [](Folder& s) { s.Put("001_000.bmp", EncodeTestPng(IndexedPng(kPicture))); }, "001_000.bmp",
     "not a BMP file"},
    {"cut-short PNG", [](Folder& s) { s.Put("001_000.png", Cut(EncodeTestPng(IndexedPng(kPicture)), 100)); },
     "001_000.png", "cut short"},
    {"cut-short BMP", [](Folder& s) { s.Put("001_000.bmp", Cut(EncodeTestBmp(kPicture), 1090)); }, "001_000.bmp",
     "cut short"},
    {"absurd PNG size", [](Folder& s) { s.Put("001_000.png", PngClaiming(2000000000, 2000000000)); }, "001_000.png",
     "declares 2000000000 by 2000000000 pixels"},
    {"PNG beyond the decoder's pixels", [](Folder& s) { s.Put("001_000.png", PngClaiming(10000, 10000)); },
     "001_000.png", "declares 10000 by 10000 pixels"},
    {"RGBA sheet beyond the memory of the largest indexed sheet",
     [](Folder& s) {
         s.Put("001.png", PngClaiming(10000, 10000, /*rgba=*/true));
         s.Put("001.json", Text(R"({"frames": []})"));
     },
     "001.png", "declares 10000 by 10000 pixels, more than 65536 a side or 67108864 in all in colour"},
    {"absurd BMP size", [](Folder& s) { s.Put("001_000.bmp", Patched32(EncodeTestBmp(kPicture), 18, 1u << 30)); },
     "001_000.bmp", "declares 1073741824 by 5 pixels"},
    {"24-bit BMP", [](Folder& s) { s.Put("001_000.bmp", Patched16(EncodeTestBmp(kPicture), 28, 24)); },
     "001_000.bmp", "24 bits per pixel"},
    {"run-length BMP", [](Folder& s) { s.Put("001_000.bmp", Patched32(EncodeTestBmp(kPicture), 30, 1)); },
     "001_000.bmp", "compressed"},
    {"index past the colour table", [](Folder& s) { s.Put("001_000.bmp", EncodeTestBmp(kPicture, 4)); },
     "001_000.bmp", "beyond the 4 colours"},
    {"rectangle outside the sheet",
     [](Folder& s) {
         s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001.json", Text(R"({"frames": [{"frame": 0, "rect": {"x": 2, "y": 0, "w": 6, "h": 5}}]})"));
     },
     "001.json", "reaches outside the sheet of 6 by 5 pixels"},
    {"sheet JSON that is not JSON",
     [](Folder& s) {
         s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001.json", Text("{\"frames\": ["));
     },
     "001.json", "not valid JSON"},
    {"sheet JSON without its image", [](Folder& s) { s.Put("001.json", Text(R"({"frames": []})")); }, "001.json",
     "001.png is missing"},
    // A description that names the picture it was written with, beside a
    // picture of another size: an export stopped between the two files.
    {"sheet JSON of another export's picture",
     [](Folder& s) {
         s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001.json", Text(R"({"imageSha256": ")" + std::string(64, '0') +
                                R"(", "width": 7, "height": 5, "frames": [{"frame": 0, "rect": {"x": 0, "y": 0, "w": 6, "h": 5}}]})"));
     },
     "001.json",
     "it describes a sheet of 7 by 5 pixels, but its picture is 6 by 5: the two are not a pair (was an export "
     "stopped between them?); export the block again"},
    {"sheet JSON naming its picture without its size",
     [](Folder& s) {
         s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001.json", Text(R"({"imageSha256": ")" + std::string(64, '0') + R"(", "frames": []})"));
     },
     "001.json", "it names the picture it was written with, so it needs the sheet's \"width\" and \"height\""},
    {"frame far beyond the block's", [](Folder& s) { s.Put("001_0ff.png", EncodeTestPng(IndexedPng(kPicture))); },
     "001_0ff.png", "would leave a gap: the block of entry 0x1 has 3 frames and no file brings frame 001-003"},
    {"two files for one frame",
     [](Folder& s) {
         s.Put("001_000.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001_000.bmp", EncodeTestBmp(kPicture));
     },
     "001_000.png", "frame 001-000 is also given by "},
    {"record that cannot be decoded", [](Folder& s) { s.Put("001_000.res", Bytes(40, 0xFF)); }, "001_000.res",
     "not a frame record that can be decoded"},
    {"--strict and a colour not in the palette",
     [](Folder& s) {
         TestPng png = RgbaPng(kPicture);
         png.Samples[0] ^= 1;
         s.Put("001_000.png", EncodeTestPng(png));
     },
     "001_000.png", "1 pixel of colours not in the sprite palette (--strict)", {"--strict"}},
    {"frame beyond what a block holds", [](Folder& s) { s.Put("001_ffff.png", EncodeTestPng(IndexedPng(kPicture))); },
     "001_ffff.png", "a block holds at most 65535 frames, numbered up to 0xFFFE"},
    {"later frame of an entry without a block",
     [](Folder& s) { s.Put("005_001.png", EncodeTestPng(IndexedPng(kPicture))); }, "005_001.png",
     "frame 005-001 would leave a gap: entry 0x5 has no block yet and no file brings frame 005-000"},
    {"archive beyond what offsets address",
     [](Folder& s) {
         s.archive = WriteFile(s.dir, "big.flx", GoodArchive());
         fs::resize_file(s.archive, kMaxArchiveSize + 1);  // sparse: costs no disk
         s.Put("001_000.bmp", EncodeTestBmp(FrameImage(2, 2, 7)));
     },
     "big.flx", "big.flx: it is larger than the 2 GiB an archive's offsets can address"},
    {"new archive beyond what offsets address",
     [](Folder& s) {
         s.archive = WriteSparse(s.dir, "near.flx", BlockReachingTo(kMaxArchiveSize - 0x10), kMaxArchiveSize - 0x10);
         s.Put("001_000.png", EncodeTestPng(IndexedPng(kPicture)));
     },
     "near.flx", "the new archive would be larger than 2 GiB, beyond what its offsets can address"},
    {"block beyond what offsets address with its untouched records",
     [](Folder& s) {
         s.archive = WriteSparse(s.dir, "wide.flx", BlockOfTwoLongRecords(), kLongRecord + 0x1000);
         s.Put("000_002.png", EncodeTestPng(IndexedPng(kPicture)));
     },
     "wide.flx", "the block of entry 0x0 would be larger than 2 GiB"},
    {"entry beyond what an import makes", [](Folder& s) { s.Put("100000_000.png", EncodeTestPng(IndexedPng(kPicture))); },
     "100000_000.png", "beyond the 1048576 entries"},
    {"damaged archive",
     [](Folder& s) { s.archive = WriteFile(s.dir, "bad.flx", Patched32(GoodArchive(), 40, 0)); },
     "bad.flx", "not an FLX archive"},
    {"archive cut short", [](Folder& s) { s.archive = WriteFile(s.dir, "cut.flx", Cut(GoodArchive(), 140)); },
     "cut.flx", "cut short"},
    {"untouched record past the end of a changed block",
     [](Folder& s) {
         writer::FrameRecord longer(writer::EncodeFrame(kPicture, writer::Coding::Runs));
         longer.StoredSize = 100000;
         s.archive = WriteFile(s.dir, "long.flx", writer::ArchiveBuilder().AddBlock({longer, longer}).Bytes());
         s.Put("000_001.bmp", EncodeTestBmp(FrameImage(2, 2, 7)));
     },
     "long.flx", "frame 000-000: its record of 100000 bytes at offset 0x9E runs past the end of the archive"},
    {"table that cannot grow over a block inside it",
     [](Folder& s) {
         s.archive = WriteFile(s.dir, "zero.flx", writer::ArchiveBuilder().AddRawEntry(0, 100).AppendTail(Bytes(8)).Bytes());
         s.Put("009_000.png", EncodeTestPng(IndexedPng(kPicture)));
     },
     "zero.flx", "the entry table cannot grow to 10 entries: the block of entry 0x0 starts at byte 0"},
    {"folder that is not there", [](Folder& s) { s.folder = s.dir.File("missing"); }, "missing", "not a folder"},
    // What a file cannot hold is not believed.
    {"tEXt chunk claiming 1 GiB", [](Folder& s) { s.Put("001_000.png", PngWithHugeChunk("tEXt")); }, "001_000.png",
     "cut short"},
    {"iCCP chunk claiming 1 GiB", [](Folder& s) { s.Put("001_000.png", PngWithHugeChunk("iCCP")); }, "001_000.png",
     "cut short"},
    {"sPLT chunk claiming 1 GiB", [](Folder& s) { s.Put("001_000.png", PngWithHugeChunk("sPLT")); }, "001_000.png",
     "cut short"},
    {"PNG of 1 by 67108864 pixels in 80 bytes", [](Folder& s) { s.Put("001_000.png", PngClaiming(1, 67108864)); },
     "001_000.png", "declares 1 by 67108864 pixels, but its remaining"},
    {"BMP pixels said to start inside its headers",
     [](Folder& s) { s.Put("001_000.bmp", Patched32(EncodeTestBmp(kPicture), 10, 54)); }, "001_000.bmp",
     "its pixels are said to start at byte 54, inside its headers and colour table, which end at byte 1078"},
    {"sheet rectangle narrower than its frame",
     [](const Folder& s) {
         SheetWith(s, R"({"frame": 0, "rect": {"x": 0, "y": 0, "w": 3, "h": 5}, "width": 6, "height": 5})");
     },
     "001.json", "frame 0's \"width\" and \"height\" say 6 by 5 pixels, but its \"rect\" is 3 by 5"},
    {"sheet size as a string",
     [](const Folder& s) {
         SheetWith(s, R"({"frame": 0, "rect": {"x": 0, "y": 0, "w": 6, "h": 5}, "width": "6", "height": 5})");
     },
     "001.json", "frame 0's \"width\" must be a number: it is the string \"6\""},
    {"sheet rectangle with a string",
     [](const Folder& s) { SheetWith(s, R"({"frame": 0, "rect": {"x": 0, "y": 0, "w": "6", "h": 5}})"); },
     "001.json", "frame 0's \"rect\" needs \"w\" as a number: it is the string \"6\""},
    {"sheet JSON nested deeply",
     [](Folder& s) {
         s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
         s.Put("001.json", Text(std::string(100000, '[') + std::string(100000, ']')));
     },
     "001.json", "nests deeper than the 16 levels"},
    {"folder named as a frame, --strict",
     [](Folder& s) { fs::create_directories(s.folder + "/001_000.png"); }, "001_000.png",
     "it is a folder, not a frame file (--strict)", {"--strict"}},
    {"dangling symlink named as a frame, --strict",
     [](Folder& s) { fs::create_symlink("nowhere.png", s.folder + "/001_000.png"); }, "001_000.png",
     "it is a symlink to nothing, not a frame file (--strict)", {"--strict"}},
};

constexpr uint64_t kAddressSpace = uint64_t(1) << 30;

// The import run in a child whose address space is 1 GiB (as under
// `prlimit --as=1GiB`), so that what a file claims cannot be reserved on
// its word without the run ending in the child.
CliResult RunImporterInOneGiB(const std::vector<std::string>& args) {
    const ChildResult child = RunWithAddressSpaceLimit(kAddressSpace, [&] {
        const CliResult r = RunImporter(args);
        return std::to_string(r.status) + " " + std::to_string(r.out.size()) + ":" + r.out + r.err;
    });
    CliResult r;
    r.status = -1;
    size_t outSize = 0;
    int used = 0;
    if (child.Status != 0 || std::sscanf(child.Output.c_str(), "%d %zu:%n", &r.status, &outSize, &used) < 2 ||
        used == 0 || child.Output.size() < size_t(used) + outSize) {
        r.err = "the child ended without a result: " + child.Output;
        return r;
    }
    r.out = child.Output.substr(used, outSize);
    r.err = child.Output.substr(used + outSize);
    return r;
}

const Bytes kOldOut = Text("the old OUT");

// One run of a failure table: the good archive and an empty folder, made
// ready by `prepare`, imported over an OUT that holds kOldOut.
struct CaseRun {
    Folder setup;
    std::string out;
    CliResult result;
};
CaseRun RunCase(const TempDir& dir, const std::function<void(Folder&)>& prepare,
                std::vector<std::string> args = {}) {
    Folder setup{dir, WriteFile(dir, "in.flx", GoodArchive()), dir.File("in")};
    fs::create_directories(setup.folder);
    prepare(setup);
    const std::string out = WriteFile(dir, "out.flx", kOldOut);
    args.insert(args.end(), {setup.archive, setup.folder, out});
    const CliResult result = RunImporterInOneGiB(args);
    return {setup, out, result};
}

TEST(ImportBadInput, OneMessageExitStatusOneAndOutLeftAsItWas) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto [setup, out, r] = RunCase(dir, c.prepare, c.options);
        EXPECT_EQ(r.status, 1) << r.err;
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("tessaron-import: ")) << lines[0];
        EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(ReadFileBytes(out) == kOldOut);
        std::vector<std::string> expected = {"in.flx", "out.flx"};
        if (setup.archive != dir.File("in.flx")) expected.push_back(fs::path(setup.archive).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListFiles(dir.Path()), expected);  // no temporary file left
    }
}

// A dry run fails exactly as the import would, with its one line and
// exit status 1, and prints nothing on stdout.
TEST(ImportDryRun, FailsAsTheImportWould) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir real, dry;
        const CaseRun imported = RunCase(real, c.prepare, c.options);
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), "--dry-run");
        const auto [setup, out, r] = RunCase(dry, c.prepare, options);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        std::string expected = imported.result.err;
        for (size_t at; (at = expected.find(real.Path().string())) != std::string::npos;)
            expected.replace(at, real.Path().string().size(), dry.Path().string());
        EXPECT_EQ(r.err, expected);
        EXPECT_TRUE(ReadFileBytes(out) == kOldOut);
    }
}

// What a dry run says of each frame, as text and as JSON, is what the
// import then does; nothing is written, and OUT may be left out.
TEST(ImportDryRun, TellsEachFrameAndWritesNothing) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    const Folder s{dir, archive, dir.File("in")};
    fs::create_directories(s.folder);
    s.Put("001_000.png", EncodeTestPng(IndexedPng(kPicture)));
    s.Put("001_001.png", EncodeTestPng(IndexedPng(FrameImage(6, 5, 0x31))));
    s.Put("001_003.png", EncodeTestPng(IndexedPng(FrameImage(2, 2, 0x32))));
    const std::string out = dir.File("out.flx");

    const CliResult text = RunImporter({"--dry-run", archive, s.folder, out});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, s.folder + "/001_000.png\t001-000\tunchanged\n" + s.folder +
                            "/001_001.png\t001-001\treplaced\n" + s.folder + "/001_003.png\t001-003\tadded\n");
    EXPECT_EQ(text.err, "tessaron-import: " + out +
                            " would be written: 1 frame replaced, 1 added, 0 blocks made, 1 unchanged, 0 pixels "
                            "moved to the nearest colour\n");
    EXPECT_FALSE(fs::exists(out));

    const CliResult json = RunImporter({"--dry-run", "--json", archive, s.folder});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["out"], archive);
    EXPECT_EQ(document["wouldWrite"], true);
    EXPECT_EQ(document["frames"].size(), 3u);
    EXPECT_EQ(document["frames"][1]["change"], "replaced");
    EXPECT_EQ(document["counts"]["added"], 1);
    EXPECT_TRUE(document["error"].is_null());
    EXPECT_TRUE(ReadFileBytes(archive) == GoodArchive());
    EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"in.flx"});

    const CliResult written = RunImporter({archive, s.folder, out});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "tessaron-import: " + out +
                               " written: 1 frame replaced, 1 added, 0 blocks made, 1 unchanged, 0 pixels moved to "
                               "the nearest colour\n");

    // Refused: the document says why, and the status is the import's.
    s.Put("001_005.png", EncodeTestPng(IndexedPng(kPicture)));
    const CliResult refused = RunImporter({"--dry-run", "--json", archive, s.folder});
    EXPECT_EQ(refused.status, 1);
    const nlohmann::json why = nlohmann::json::parse(refused.out);
    EXPECT_EQ(why["wouldWrite"], false);
    EXPECT_NE(why["error"].get<std::string>().find("would leave a gap"), std::string::npos) << why["error"];
    EXPECT_EQ(RunImporter({"--json", archive, s.folder, out}).status, 2);
}

// Text of `size` bytes: `head`, then `item` repeated, then `tail`.
Bytes Repeated(const std::string& head, const std::string& item, const std::string& tail, size_t size) {
    const size_t count = (size - head.size() - tail.size()) / item.size();
    std::string text = head;
    text.reserve(size);
    for (size_t i = 0; i < count; ++i) text += item;
    return Text(text + tail);
}

// Puts `bytes` at `path`'s end after a hole of `gap` bytes: the file is
// that much longer and costs no disk.
void AppendAfterHole(const std::string& path, uint64_t gap, const Bytes& bytes) {
    const uint64_t at = fs::file_size(path) + gap;
    fs::resize_file(path, at);
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
    ASSERT_EQ(fs::file_size(path), at + bytes.size());
}

// A sheet of 8192 by 8192 pixels whose file is padded to hundreds of MiB,
// with a rectangle outside it: the sheet is read as it is decoded, then
// its description refused.
const FrameImage kLargeSheet(8192, 8192, 0x22);
constexpr uint64_t kPadding = uint64_t(480) << 20;
const char* const kOutsideTheLargeSheet = R"({"frames": [{"frame": 0, "rect": {"x": 8000, "y": 0, "w": 300, "h": 2}}]})";

void PaddedSheet(const Folder& s, bool chunk) {
    const Bytes png = EncodeTestPng(IndexedPng(kLargeSheet));
    s.Put("001.json", Text(kOutsideTheLargeSheet));
    if (!chunk) {
        s.Put("001.png", png);
        AppendAfterHole(s.folder + "/001.png", kPadding, {});
        return;
    }
    // An ancillary chunk of its own kind after the header, which the
    // reader skips unread; its checksum is not worth computing.
    Bytes head(png.begin(), png.begin() + 33);
    Bytes chunkHead(8, 0);
    PutBE32(chunkHead, 0, uint32_t(kPadding));
    std::copy_n("tsSp", 4, chunkHead.begin() + 4);
    head.insert(head.end(), chunkHead.begin(), chunkHead.end());
    s.Put("001.png", head);
    Bytes rest(4, 0);
    rest.insert(rest.end(), png.begin() + 33, png.end());
    AppendAfterHole(s.folder + "/001.png", kPadding, rest);
}

// kPicture as a BMP whose pixels start hundreds of MiB after its colour
// table, in a file that costs no disk.
void PutBmpPastAHole(const Folder& s) {
    const Bytes bmp = EncodeTestBmp(kPicture);
    const uint32_t pixelsAt = ReadLE32(&bmp[10]);
    Bytes head = Patched32(Bytes(bmp.begin(), bmp.begin() + pixelsAt), 10, pixelsAt + uint32_t(kPadding));
    s.Put("001_0ff.bmp", head);
    AppendAfterHole(s.folder + "/001_0ff.bmp", kPadding, Bytes(bmp.begin() + pixelsAt, bmp.end()));
}

// Files of a hostile shape within the sizes allowed are refused by what
// they pass (depth, values held) as soon as they pass it, and one larger
// than allowed before it is read; each with one line, exit status 1 and OUT
// as it was.
TEST(ImportBadInput, HostileShapesAreRefusedByTheLimitTheyPass) {
    const std::string values = std::to_string(kMaxJsonValuesHeld);
    const struct {
        const char* name;
        std::function<void(Folder&)> prepare;
        const char* file;
        std::string reason;
    } cases[] = {
        {"pack.json of 64 MiB of [",
         [](Folder& s) { s.Put("pack.json", Bytes(kMaxPackFile, '[')); }, "pack.json",
         "not a mod pack: its JSON nests deeper than the 16 levels a pack.json may have"},
        {"pack.json a list of empty objects",
         [](Folder& s) { s.Put("pack.json", Repeated("[", "{},", "{}]", kMaxPackFile)); }, "pack.json",
         "not a mod pack: its JSON holds more than the " + values +
             " values a pack.json may have beside its \"frames\" or in one frame"},
        {"pack.json larger than any",
         [](Folder& s) {
             s.Put("pack.json", Text("{}"));
             AppendAfterHole(s.folder + "/pack.json", kMaxPackFile, {});
         },
         "pack.json", "it is " + std::to_string(kMaxPackFile + 2) + " bytes long, larger than any pack.json"},
        {"sheet description of empty frames",
         [](Folder& s) {
             s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
             s.Put("001.json", Repeated(R"({"frames": [)", "{},", "{}]}", kMaxSheetJsonBytes));
         },
         "001.json", "every frame needs a \"frame\" number"},
        {"sheet description a list of numbers",
         [](Folder& s) {
             s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
             s.Put("001.json", Repeated("[", "0,", "0]", kMaxSheetJsonBytes));
         },
         "001.json",
         "its JSON holds more than the " + values +
             " values a sheet description may have beside its \"frames\" or in one frame"},
        {"sheet frame holding a list of numbers",
         [](Folder& s) {
             s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
             s.Put("001.json", Repeated(R"({"frames": [{"frame": 0, "rect": {"x": 0, "y": 0, "w": 6, "h": 5}, "x": [)",
                                        "0,", "0]}]}", kMaxSheetJsonBytes));
         },
         "001.json",
         "its JSON holds more than the " + values +
             " values a sheet description may have beside its \"frames\" or in one frame"},
        {"sheet description larger than any",
         [](Folder& s) {
             s.Put("001.png", EncodeTestPng(IndexedPng(kPicture)));
             s.Put("001.json", Text("{}"));
             AppendAfterHole(s.folder + "/001.json", uint64_t(100) << 20, {});
         },
         "001.json",
         "it is " + std::to_string((uint64_t(100) << 20) + 2) + " bytes long, more than the " +
             std::to_string(kMaxSheetJsonBytes) + " a sheet description may take"},
        {"sheet PNG padded after its end", [](Folder& s) { PaddedSheet(s, false); }, "001.json",
         "frame 0's rectangle (300 by 2 at 8000,0) reaches outside the sheet of 8192 by 8192 pixels"},
        {"sheet PNG padded with a chunk", [](Folder& s) { PaddedSheet(s, true); }, "001.json",
         "frame 0's rectangle (300 by 2 at 8000,0) reaches outside the sheet of 8192 by 8192 pixels"},
        {"BMP frame whose pixels lie past a hole", [](Folder& s) { PutBmpPastAHole(s); },
         "001_0ff.bmp",
         "frame 001-0FF would leave a gap: the block of entry 0x1 has 3 frames and no file brings frame 001-003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto [setup, out, r] = RunCase(dir, c.prepare);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tessaron-import: " + setup.folder + "/" + c.file + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(ReadFileBytes(out) == kOldOut);
    }
}

// 34 frames of 8192 by 8192 pixels in plain coding come to 2.1 GiB of
// records from 2 MB of PNGs.  The records go to a scratch file as they are
// made, one frame in memory at a time, and the first one past 2 GiB ends the
// run, within 1 GiB of address space.
TEST(ImportBadInput, RecordsPastTwoGiBAreRefusedAsTheyCome) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    FrameImage picture(8192, 8192, 0x22);
    for (uint32_t y = 0; y < 8192; y += 2) std::fill_n(picture.ScanLine(y), 8192, uint8_t(0x30));
    const Bytes png = EncodeTestPng(IndexedPng(picture));
    for (uint32_t f = 0; f < 34; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "in/001_%03x.png", f);
        WriteFile(dir, name, png);
    }
    const Bytes old = Text("the old OUT");
    WriteFile(dir, "out.flx", old);
    const CliResult r = RunImporterInOneGiB({"--coding", "plain", archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tessaron-import: " + dir.File("in/001_01f.png") +
                         ": with frame 001-01F the new records come to more than 2 GiB, beyond what an archive's "
                         "offsets can address\n");
    EXPECT_TRUE(ReadFileBytes(dir.File("out.flx")) == old);
    EXPECT_EQ(ListFiles(dir.Path()), (std::vector<std::string>{"in.flx", "out.flx"}));
}

// A block of 4096 frames whose new records alone stay within 2 GiB: its
// frame table takes it past, and the frame that does so is named.  The new
// records are a stored one padded with zeros (sparse .res files), so nothing
// is encoded.
TEST(ImportBadInput, ABlockPastTwoGiBWithItsNewRecordsNamesTheFrame) {
    TempDir dir;
    const Bytes record = writer::EncodeFrame(kPicture, writer::Coding::Runs);
    const std::vector<writer::FrameRecord> frames(0x1000, writer::FrameRecord(record));
    const std::string archive = WriteFile(dir, "in.flx", writer::ArchiveBuilder().AddEmpty().AddBlock(frames).Bytes());
    fs::create_directories(dir.File("in"));
    // 15 records of 128 MiB, and one that brings them to 4 KiB short of 2 GiB.
    constexpr uint64_t kPiece = uint64_t(128) << 20;
    for (uint32_t f = 0; f < 16; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "in/001_%03x.res", f);
        WriteSparse(dir, name, record, f < 15 ? kPiece : kMaxArchiveSize + 1 - 0x1000 - 15 * kPiece);
    }
    const Bytes old = Text("the old OUT");
    WriteFile(dir, "out.flx", old);
    const CliResult r = RunImporterInOneGiB({archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tessaron-import: " + dir.File("in/001_00f.res") +
                         ": with frame 001-00F the block of entry 0x1 would be larger than 2 GiB\n");
    EXPECT_TRUE(ReadFileBytes(dir.File("out.flx")) == old);
    EXPECT_EQ(ListFiles(dir.Path()), (std::vector<std::string>{"in.flx", "out.flx"}));
}

TEST(ImportBadInput, AnOutThatCannotBeCreated) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    fs::create_directories(dir.File("out.flx"));
    const CliResult r = RunImporter({"--allow-unchanged", archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create file " + dir.File("out.flx") + ": "), std::string::npos) << r.err;
}

// A full disk (a file-size limit here) while the new records are kept in
// the scratch file beside OUT, or while OUT is written: the old OUT and the
// folder stay as they were.
TEST(ImportBadInput, ADiskThatFillsUpWhileOutIsWritten) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    const FrameImage picture(40, 40, 9);
    WriteFile(dir, "in/001_000.bmp", EncodeTestBmp(picture));
    WriteFile(dir, "out.flx", Text("the old OUT"));
    const std::string out = dir.File("out.flx");
    const uint64_t record = writer::EncodeFrame(picture, writer::Coding::Runs).size();
    const struct {
        uint64_t limit;
        std::string message;
    } cases[] = {
        {record - 1, out + ": not written, and left as it was: the new record of frame 001-000 cannot be kept in "
                           "a scratch file in " + dir.Path().string() + ": File too large"},
        {record, "Stream write error on " + out + ": File too large, and " + out + " is left as it was"},
    };
    const auto before = Snapshot(dir.Path().string());
    for (const auto& c : cases) {
        const ChildResult r = RunWithFileSizeLimit(c.limit, [&] {
            const CliResult run = RunImporter({archive, dir.File("in"), out});
            return std::to_string(run.status) + " " + run.err;
        });
        EXPECT_EQ(r.Output, "1 tessaron-import: " + c.message + "\n");
        EXPECT_EQ(Snapshot(dir.Path().string()), before);
    }
}

// Reads that fail with an I/O error from byte `from` on, as a failing disk
// gives them.
class ArchiveFailingFrom : public import::ArchiveBytes {
public:
    ArchiveFailingFrom(std::span<const uint8_t> bytes, uint64_t from) : bytes_(bytes), from_(from) {}
    uint64_t Size() const override { return bytes_.Size(); }
    bool Read(uint64_t position, std::span<uint8_t> out) const override {
        if (position + out.size() > from_) {
            errno = EIO;
            return false;
        }
        return bytes_.Read(position, out);
    }

private:
    import::ArchiveInMemory bytes_;
    uint64_t from_;
};

// A stored record that the index places inside the file but that cannot be
// read (the disk fails, or the archive is cut short after it was indexed)
// ends the run, naming the archive and why, whatever the file brings: its
// frame is never made anew in place of the record it could not read.
TEST(ImportBadInput, AStoredRecordThatCannotBeReadEndsTheRun) {
    TempDir dir;
    const Bytes record = writer::EncodeFrame(kPicture, writer::Coding::Plain, {1, 2, 3, 4});
    const writer::BuiltArchive built = writer::ArchiveBuilder().AddEmpty().AddBlock({record, record, record}).Build();
    const std::string archive = WriteFile(dir, "in.flx", built.Bytes);
    const std::string out = dir.File("out.flx");
    const writer::BuiltFrame& second = built.Blocks[0].Frames[1];
    const std::string where = archive + ": frame 001-001: its record of " + std::to_string(second.Size) +
                              " bytes at offset " + HexNumber(second.Position) + " cannot be read";
    const std::string left = ", and " + out + " is left as it was";
    for (const bool asRecord : {false, true}) {
        SCOPED_TRACE(asRecord ? "a record" : "pixels");
        import::FrameInput input;
        input.Entry = 1;
        input.Frame = 1;
        input.File = dir.File("in/001_001.png");
        input.IsRecord = asRecord;
        if (asRecord)
            input.Record = writer::EncodeFrame(FrameImage(3, 3, 7), writer::Coding::Runs);
        else
            input.Pixels = FrameImage(3, 3, 7);

        TArchive index;
        ASSERT_TRUE(index.OpenArchive(archive));
        import::SpoolInFile spool(out);
        const ArchiveFailingFrom failing(built.Bytes, second.Position + 1);
        import::ArchiveRebuild onFailingDisk(failing, index, import::CodingChoice::Keep, spool);
        std::optional<import::ImportError> error = onFailingDisk.Add(input);
        ASSERT_TRUE(error);
        EXPECT_EQ(import::ErrorLine(*error, archive), where + ": Input/output error" + left);

        const import::ArchiveInFile inFile(index.File());
        fs::resize_file(archive, second.Position + 1);
        import::ArchiveRebuild cutShort(inFile, index, import::CodingChoice::Keep, spool);
        error = cutShort.Add(input);
        WriteFile(dir, "in.flx", built.Bytes);
        ASSERT_TRUE(error);
        EXPECT_EQ(import::ErrorLine(*error, archive),
                  where + " whole: the archive changed while it was being read" + left);
    }
}

// A disk whose syncs fail, for the new archive or for its folder.
bool failFolderSyncs = false;
int FailingSync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) == failFolderSyncs) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// OUT that cannot be synced is a failure: before it replaces the old OUT,
// that stays; after, the message says the new one is in place.
TEST(ImportBadInput, AFailedSyncOfOutOrItsFolderIsAFailure) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    WriteFile(dir, "in/001_000.bmp", EncodeTestBmp(FrameImage(4, 4, 9)));
    const std::string out = dir.File("out.flx");
    const Bytes old = Text("the old OUT");
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        WriteFile(dir, "out.flx", old);
        failFolderSyncs = folder;
        const SyncCall before = ReplaceSyncForTests(FailingSync);
        const CliResult r = RunImporter({archive, dir.File("in"), out});
        ReplaceSyncForTests(before);
        EXPECT_EQ(r.status, 1);
        if (folder) {
            EXPECT_EQ(r.err, "tessaron-import: Cannot sync the folder of " + out + ": Input/output error; the new " +
                                 out + " replaced the old one, but a crash may undo that\n");
            EXPECT_EQ(ReadRecords(out)->size(), 3u);
        } else {
            EXPECT_EQ(r.err, "tessaron-import: Stream write error on " + out + ": Input/output error, and " + out +
                                 " is left as it was\n");
            EXPECT_TRUE(ReadFileBytes(out) == old);
        }
        EXPECT_EQ(ListFiles(dir.Path()), (std::vector<std::string>{"in.flx", "out.flx"}));  // no temporary file left
    }
}

// Files that match no frame change nothing: the run fails and writes
// nothing, naming them so that each can be told from the next, unless
// --allow-unchanged asks for the copy.
TEST(ImportBadInput, NothingToImportWritesNothingUnlessAllowed) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    WriteFile(dir, "in/notes for me.txt", Text("x"));
    WriteFile(dir, "in/readme", Text("x"));
    const CliResult refused = RunImporter({archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tessaron-import: ignored, matching no frame or sheet name: 'notes for me.txt' readme\n"
                           "tessaron-import: " + dir.File("out.flx") + ": not written: no file in " + dir.File("in") +
                               " replaces or adds a frame (--allow-unchanged writes it all the same)\n");
    EXPECT_FALSE(fs::exists(dir.File("out.flx")));

    const CliResult allowed = RunImporter({"--allow-unchanged", archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_TRUE(ReadFileBytes(dir.File("out.flx")) == ReadFileBytes(archive));
}

TEST(ImportCommandLine, HelpVersionAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {{"--help"}, 0, "--coding"},
        {{"--help"}, 0, "Usage: tessaron-import [OPTION]... ARCHIVE DIR OUT\n"},
        {{"--help"}, 0, "keep (the default: the"},
        {{"--help"}, 0, "--allow-unchanged"},
        {{"--version"}, 0, "tessaron-import 1."},
        {{}, 2, "tessaron-import: no ARCHIVE given"},
        {{"a", "b"}, 2, "tessaron-import: no OUT given"},
        {{"--coding", "zip", "a", "b", "c"}, 2, "--coding zip: not a coding: use keep, plain or runs"},
        {{"-q", "a", "b", "c", "d"}, 2, "unexpected argument 'd'"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunImporter(c.args);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
    }
}

TEST(ImportNotices, IgnoredFilesLoneSheetsAndMovedPixelsAreNamed) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    WriteFile(dir, "in/readme.txt", Text("x"));
    WriteFile(dir, "in/002.png", EncodeTestPng(IndexedPng(kPicture)));
    // Two pixels a little off their colour: they go back to it.
    TestPng png = RgbaPng(kPicture);
    png.Samples[0] ^= 4;
    png.Samples[4] ^= 4;
    WriteFile(dir, "in/001_002.png", EncodeTestPng(png));
    // Named as frames but no files to read: said, and not waited for.
    ASSERT_EQ(::mkfifo(dir.File("in/001_000.png").c_str(), 0600), 0);
    fs::create_directories(dir.File("in/001_001.bmp"));
    const CliResult r = RunImporter({"--allow-unchanged", archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("001_002.png: frame 001-002: 2 pixels moved to the nearest palette colour"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("002.png ignored: no 002.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ignored, matching no frame or sheet name: readme.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("001_000.png ignored: it is a pipe, not a frame file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("001_001.bmp ignored: it is a folder, not a frame file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("out.flx written: 0 frames replaced, 0 added, 0 blocks made, 1 unchanged, 2 pixels moved"),
              std::string::npos) << r.err;

    // Quiet, the same run says nothing and writes the same archive.
    const CliResult quiet = RunImporter({"-q", "--allow-unchanged", archive, dir.File("in"), dir.File("quiet.flx")});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(ReadFileBytes(dir.File("quiet.flx")) == ReadFileBytes(dir.File("out.flx")));
}

// A folder of many stray files: the first are named, the rest counted, so
// the notice stays one short line.
TEST(ImportNotices, ManyIgnoredFilesAreCounted) {
    TempDir dir;
    const std::string archive = WriteFile(dir, "in.flx", GoodArchive());
    fs::create_directories(dir.File("in"));
    std::string named;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "note%03d.txt", i);
        WriteFile(dir, std::string("in/") + name, Text("x"));
        if (i < 50) named += std::string(i ? " " : "") + name;
    }
    WriteFile(dir, "in/001_000.png", EncodeTestPng(IndexedPng(FrameImage(2, 2, 0x31))));
    const CliResult r = RunImporter({archive, dir.File("in"), dir.File("out.flx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.err).at(0),
              "tessaron-import: ignored, matching no frame or sheet name: " + named + " and 950 more");
}

}  // namespace
}  // namespace tessaron::testing
