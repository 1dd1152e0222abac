// Mod packs from end to end: a modded archive made with tessaron-import,
// its pack made with tessaron-export --changed-from and put on a fresh copy
// of the base gives the modded archive back; on another base the import
// stops with the frames named; damaged packs are refused and nothing is
// written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "core/import/import_fixture.h"
#include "core/wording/naming.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(path); }

// Pictures put into `frames` of `base` by tessaron-import; returns the
// modded archive's path.
std::string ModWithPictures(const TempDir& dir, const std::string& base, std::mt19937& rng,
                            const std::vector<std::pair<uint32_t, uint32_t>>& frames, const std::string& name) {
    const std::string edits = dir.File(name + "-edits");
    fs::create_directories(edits);
    for (const auto& [entry, frame] : frames) {
        FrameImage picture = RandomPicture(rng, 30, 20);
        if (picture.Width() == 0 || picture.Height() == 0) picture = FrameImage(2, 3, 0x07);
        WriteFile(dir, name + "-edits/" + ExportFileName("", entry, frame, ".png"), EncodeTestPng(IndexedPng(picture)));
    }
    const std::string modded = dir.File(name + ".flx");
    const CliResult r = RunImporter({base, edits, modded});
    EXPECT_EQ(r.status, 0) << r.err;
    return modded;
}

// Pictures of two frames equal when the records are, or when both decode
// to the same picture.
bool SamePixels(const Bytes& a, const Bytes& b) {
    if (a == b) return true;
    FrameImage pa, pb;
    return DecodeRecord(a, pa) && DecodeRecord(b, pb) && pa == pb;
}

TEST(ModPack, TheDemoComesBackByteForByteFromARawPack) {
    TempDir dir;
    const std::string base = WriteFile(dir, "base.flx", ReadFileBytes(TESSARON_DEMO_ARCHIVE));
    std::mt19937 rng(24);
    const std::string modded = ModWithPictures(dir, base, rng, {{1, 0}, {1, 2}, {0x1a, 1}, {1, 6}}, "modded");

    const CliResult list = RunCli({"--list", "--changed-from", base, modded});
    ASSERT_EQ(list.status, 0) << list.err;
    const Records records = *ReadRecords(modded);
    auto line = [&](uint32_t entry, uint32_t frame, const char* change) {
        return ExportFileName("", entry, frame, "") + "\t" + std::to_string(records.at({entry, frame}).size()) + "\t" +
               change;
    };
    EXPECT_EQ(Lines(list.out), (std::vector<std::string>{line(1, 0, "changed"), line(1, 2, "changed"),
                                                           line(1, 6, "added"), line(0x1a, 1, "changed")}));

    const CliResult pack = RunCli({"--changed-from", base, modded, dir.File("pack")});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_NE(pack.err.find("mod pack of 3 changed, 1 added and 0 removed frames: 5 files written to"),
              std::string::npos)
        << pack.err;
    EXPECT_EQ(ListFiles(dir.File("pack")),
              (std::vector<std::string>{"001_000.res", "001_002.res", "001_006.res", "01a_001.res", "pack.json"}));

    const std::string fresh = WriteFile(dir, "fresh.flx", ReadFileBytes(TESSARON_DEMO_ARCHIVE));
    const CliResult apply = RunImporter({fresh, dir.File("pack"), dir.File("out.flx")});
    ASSERT_EQ(apply.status, 0) << apply.err;
    // The pack fits its base: the summary alone, nothing to warn about.
    EXPECT_EQ(apply.err.rfind("tessaron-import: " + dir.File("out.flx") + " written: 3 frames replaced, 1 added", 0), 0u)
        << apply.err;
    EXPECT_EQ(apply.err.find('\n'), apply.err.size() - 1) << apply.err;
    EXPECT_TRUE(ReadFileBytes(dir.File("out.flx")) == ReadFileBytes(modded));
}

// Random archives, random frames replaced and added: a raw pack gives the
// modded archive back byte for byte, a PNG pack every frame's pixels.
TEST(ModPack, GeneratedArchivesComeBackFromRawAndPngPacks) {
    std::mt19937 rng(2024);
    auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("archive " + std::to_string(i));
        TempDir dir;
        const std::string base = WriteFile(dir, "base.flx", RandomArchive(rng).Bytes());
        const Records before = *ReadRecords(base);
        std::vector<std::pair<uint32_t, uint32_t>> edits;
        for (const auto& item : before)
            if (below(3) == 0) edits.push_back(item.first);
        edits.emplace_back(30 + below(4), 0);  // a new block
        const std::string modded = ModWithPictures(dir, base, rng, edits, "modded");
        const Records expected = *ReadRecords(modded);

        ASSERT_EQ(RunCli({"--changed-from", base, modded, dir.File("raw")}).status, 0);
        ASSERT_EQ(RunImporter({base, dir.File("raw"), dir.File("from-raw.flx")}).status, 0);
        EXPECT_TRUE(ReadFileBytes(dir.File("from-raw.flx")) == ReadFileBytes(modded));

        const CliResult png = RunCli({"--changed-from", base, "--format", "png", modded, dir.File("png")});
        ASSERT_EQ(png.status, 0) << png.err;
        const CliResult apply = RunImporter({base, dir.File("png"), dir.File("from-png.flx")});
        ASSERT_EQ(apply.status, 0) << apply.err;
        const Records got = *ReadRecords(dir.File("from-png.flx"));
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [key, record] : expected) EXPECT_TRUE(SamePixels(got.at(key), record)) << key.first << "/" << key.second;
    }
}

// An archive edited by other means than the import: frames changed, added
// and removed.  Every record of the modded archive comes back, and the
// removed frame stays, said so on both sides.
TEST(ModPack, RemovedFramesAreStatedAndStay) {
    TempDir dir;
    auto record = [](uint8_t fill) { return writer::EncodeFrame(FrameImage(4, 3, fill), writer::Coding::Runs); };
    writer::ArchiveBuilder base, modded;
    base.AddEmpty().AddBlock({record(1), record(2), record(3)}).AddBlock({record(4)});
    modded.AddEmpty().AddBlock({record(1), record(9)}).AddBlock({record(4), record(6)});
    const std::string basePath = WriteArchive(dir, base, "base.flx");
    const std::string moddedPath = WriteArchive(dir, modded, "modded.flx");

    const CliResult list = RunCli({"--list", "--changed-from", basePath, moddedPath});
    const std::string size = std::to_string(record(1).size());
    EXPECT_EQ(list.out, "001_001\t" + size + "\tchanged\n001_002\t" + size + "\tremoved\n002_001\t" + size + "\tadded\n");
    const CliResult pack = RunCli({"--changed-from", basePath, moddedPath, dir.File("pack")});
    ASSERT_EQ(pack.status, 0) << pack.err;
    const nlohmann::json json = nlohmann::json::parse(ReadFileBytes(dir.File("pack/pack.json")));
    EXPECT_EQ(json["frames"][1]["change"], "removed");
    EXPECT_EQ(json["frames"][1]["name"], "001_002");
    EXPECT_EQ(json["base"]["size"], ReadFileBytes(basePath).size());

    const CliResult apply = RunImporter({basePath, dir.File("pack"), dir.File("out.flx")});
    ASSERT_EQ(apply.status, 0) << apply.err;
    EXPECT_NE(apply.err.find("pack.json: the mod removed 1 frame (001-002), which stays in the archive: an import "
                             "cannot remove frames"),
              std::string::npos)
        << apply.err;
    const Records got = *ReadRecords(dir.File("out.flx"));
    const Records expected = *ReadRecords(moddedPath);
    for (const auto& [key, bytes] : expected) EXPECT_TRUE(got.at(key) == bytes);
    EXPECT_TRUE(got.at({1, 2}) == record(3));
}

struct PackOnDisk {
    TempDir dir;
    std::string base, modded, pack;
    PackOnDisk() {
        base = WriteFile(dir, "base.flx", ReadFileBytes(TESSARON_DEMO_ARCHIVE));
        std::mt19937 rng(7);
        modded = ModWithPictures(dir, base, rng, {{1, 1}, {3, 0}}, "modded");
        pack = dir.File("pack");
        EXPECT_EQ(RunCli({"--changed-from", base, modded, pack}).status, 0);
    }
    nlohmann::json Json() const { return nlohmann::json::parse(ReadFileBytes(pack + "/pack.json")); }
    void Write(const nlohmann::json& json) const {
        std::ofstream(pack + "/pack.json") << json.dump(2);
    }
};

TEST(ModPack, AnotherBaseStopsTheImportWithTheFramesNamed) {
    PackOnDisk pack;
    // Another archive whose frame 001-001 is not the base's.
    std::mt19937 rng(8);
    const std::string other = ModWithPictures(pack.dir, pack.base, rng, {{1, 1}, {4, 0}}, "other");
    const Bytes otherBytes = ReadFileBytes(other);
    const std::string out = pack.dir.File("out.flx");

    const CliResult refused = RunImporter({other, pack.pack, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tessaron-import: " + pack.pack +
                               "/pack.json: the pack was made from another archive, and 1 frame it brings differs from "
                               "that base here: 001-001 (changed by the pack from another record than this); nothing "
                               "written (--force applies the pack all the same)\n");
    EXPECT_FALSE(Exists(out));
    // Into the archive itself: it keeps its bytes.
    EXPECT_EQ(RunImporter({other, pack.pack, other}).status, 1);
    EXPECT_TRUE(ReadFileBytes(other) == otherBytes);

    const CliResult forced = RunImporter({"--force", other, pack.pack, out});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find("pack.json: applied with --force over 1 frame that differs"), std::string::npos)
        << forced.err;
    const Records got = *ReadRecords(out);
    const Records modded = *ReadRecords(pack.modded);
    EXPECT_TRUE(got.at({1, 1}) == modded.at({1, 1}));
    EXPECT_TRUE(got.at({3, 0}) == modded.at({3, 0}));

    // Another archive that leaves the pack's frames alone takes it, and says so.
    const std::string fits = ModWithPictures(pack.dir, pack.base, rng, {{4, 0}}, "fits");
    const CliResult fitting = RunImporter({fits, pack.pack, out});
    EXPECT_EQ(fitting.status, 0) << fitting.err;
    EXPECT_NE(fitting.err.find("not the one the pack was made from, but every frame the pack brings fits it"),
              std::string::npos);
}

// Damaged packs: each ends the import with a message naming pack.json or
// the file, exit status 1 and nothing written.
TEST(ModPack, DamagedPacksAreRefused) {
    const struct {
        const char* name;
        void (*damage)(const PackOnDisk&);
        const char* message;
    } cases[] = {
        {"a hash that lies",
         [](const PackOnDisk& p) {
             nlohmann::json json = p.Json();
             json["frames"][0]["baseSha256"] = std::string(64, '0');
             p.Write(json);
         },
         "pack.json: the pack is damaged: this archive is its base by size and SHA-256, yet 1 frame does not match"},
        {"a name that lies",
         [](const PackOnDisk& p) {
             nlohmann::json json = p.Json();
             json["frames"][0]["name"] = "001_002";
             p.Write(json);
         },
         "pack.json: not a mod pack: frame 1 of \"frames\" is entry 0x1, frame 0x1, so its \"name\" must be \"001_001\""},
        {"a size that lies",
         [](const PackOnDisk& p) {
             nlohmann::json json = p.Json();
             json["base"]["size"] = -5;
             p.Write(json);
         },
         "pack.json: not a mod pack: its \"base\" needs the base archive's \"size\""},
        {"not JSON", [](const PackOnDisk& p) { std::ofstream(p.pack + "/pack.json") << "{\"kind\":"; },
         "pack.json: not a mod pack: it is not valid JSON"},
        // The pack's files are the ones it was made with, whole: a file
        // changed since, cut short, or left from another pack is refused.
        {"a frame file it does not list",
         [](const PackOnDisk& p) { fs::copy_file(p.pack + "/001_001.res", p.pack + "/001_002.res"); },
         "/001_002.res: it is none of the files pack.json lists (left from another export?); nothing written"},
        {"a frame file changed since",
         [](const PackOnDisk& p) {
             Bytes bytes = ReadFileBytes(p.pack + "/001_001.res");
             bytes.back() ^= 1;
             writer::WriteFileBytes(p.pack + "/001_001.res", bytes);
         },
         "/001_001.res: its SHA-256 is not the one pack.json lists: it is not the pack's file (changed, or left "
         "from another pack, since the pack was made); nothing written"},
        {"a frame file cut short",
         [](const PackOnDisk& p) { fs::resize_file(p.pack + "/003_000.res", 10); },
         "/003_000.res: it is 10 bytes long where pack.json lists "},
        {"another pack's file under the same name",
         [](const PackOnDisk& p) { fs::copy_file(p.pack + "/003_000.res", p.pack + "/001_001.res",
                                                 fs::copy_options::overwrite_existing); },
         "/001_001.res: it is "},
        {"unfinished",
         [](const PackOnDisk& p) {
             nlohmann::json json = p.Json();
             json["finished"] = false;
             p.Write(json);
         },
         "pack.json: the pack is unfinished: the export making it was stopped before it wrote all its files"},
        {"a frame file missing", [](const PackOnDisk& p) { fs::remove(p.pack + "/003_000.res"); },
         "pack.json: it lists 1 frame as added or changed that no file of the folder brings: 003-000"},
        // pack.json that is no file to read: the pack is not put on any base
        // unchecked, and a FIFO does not hold the import up.
        {"pack.json a folder",
         [](const PackOnDisk& p) {
             fs::remove(p.pack + "/pack.json");
             fs::create_directory(p.pack + "/pack.json");
         },
         "/pack.json: it is a folder, and a mod pack's pack.json must be a regular file"},
        {"pack.json a symlink to nothing",
         [](const PackOnDisk& p) {
             fs::remove(p.pack + "/pack.json");
             fs::create_symlink("gone.json", p.pack + "/pack.json");
         },
         "/pack.json: it is a symlink to nothing, and a mod pack's pack.json must be a regular file"},
        {"pack.json a FIFO",
         [](const PackOnDisk& p) {
             fs::remove(p.pack + "/pack.json");
             ASSERT_EQ(::mkfifo((p.pack + "/pack.json").c_str(), 0600), 0);
         },
         "/pack.json: it is a pipe, and a mod pack's pack.json must be a regular file"},
    };
    for (const auto& c : cases) {
        PackOnDisk pack;
        c.damage(pack);
        const std::string out = pack.dir.File("out.flx");
        const CliResult r = RunImporter({"--force", pack.base, pack.pack, out});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(Exists(out)) << c.name;
    }
}

// A pack made before packs listed their files (version 1) is applied as
// it always was, its frames checked against pack.json by number only.
TEST(ModPack, APackOfTheFirstVersionIsStillApplied) {
    PackOnDisk pack;
    nlohmann::json json = pack.Json();
    json["version"] = 1;
    json.erase("finished");
    for (nlohmann::json& frame : json["frames"]) frame.erase("files");
    pack.Write(json);
    const std::string out = pack.dir.File("out.flx");
    const CliResult r = RunImporter({pack.base, pack.pack, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("pack.json: made by an earlier version, it lists no sizes or checksums of its files"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(pack.modded));

    fs::copy_file(pack.pack + "/001_001.res", pack.pack + "/001_002.res");
    const CliResult stray = RunImporter({pack.base, pack.pack, pack.dir.File("stray.flx")});
    EXPECT_EQ(stray.status, 1);
    EXPECT_NE(stray.err.find("001_002.res: frame 001-002 is not one pack.json lists as added or changed"),
              std::string::npos)
        << stray.err;
}

// An export that stops before the pack is whole leaves pack.json saying
// so, even where a whole pack was before: the folder is never taken for a
// pack, old, new or mixed.
TEST(ModPack, AnExportThatStopsLeavesAnUnfinishedPack) {
    PackOnDisk pack;
    std::mt19937 rng(10);
    const std::string newer = ModWithPictures(pack.dir, pack.base, rng, {{1, 1}, {3, 0}, {4, 0}}, "newer");
    // The new pack's last file cannot be written: a folder stands in its way.
    fs::create_directory(pack.pack + "/004_000.res");
    const CliResult stopped = RunCli({"--changed-from", pack.base, newer, pack.pack});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("pack.json left unfinished: the pack would lack frames"), std::string::npos)
        << stopped.err;
    EXPECT_EQ(pack.Json()["finished"], false);
    EXPECT_EQ(pack.Json()["frames"].size(), 0u);

    const std::string out = pack.dir.File("out.flx");
    const CliResult r = RunImporter({pack.base, pack.pack, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pack.json: the pack is unfinished"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(out));

    // Made again where nothing is in the way, the pack is whole.
    fs::remove(pack.pack + "/004_000.res");
    ASSERT_EQ(RunCli({"--changed-from", pack.base, newer, pack.pack}).status, 0);
    const CliResult whole = RunImporter({pack.base, pack.pack, out});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(newer));
}

TEST(ModPack, AFolderWithoutPackJsonIsImportedAsAlways) {
    PackOnDisk pack;
    fs::remove(pack.pack + "/pack.json");
    std::mt19937 rng(9);
    const std::string other = ModWithPictures(pack.dir, pack.base, rng, {{1, 1}}, "other");
    const CliResult r = RunImporter({other, pack.pack, pack.dir.File("out.flx")});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ModPack, AnUnchangedArchiveMakesNoPack) {
    TempDir dir;
    const CliResult r = RunCli({"--changed-from", TESSARON_DEMO_ARCHIVE, TESSARON_DEMO_ARCHIVE, dir.File("pack")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string("tessaron-export: no frame differs from ") + TESSARON_DEMO_ARCHIVE + ": no pack written\n");
    EXPECT_FALSE(Exists(dir.File("pack")));
}

}  // namespace
}  // namespace tessaron::testing
