// Mod packs in the core: SHA-256 against published vectors, two archives
// compared frame by frame, pack.json written and read back, the damaged
// pack.json files refused, and the check of a pack against an archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/limits.h"
#include "core/modpack/changes.h"
#include "core/modpack/pack.h"
#include "core/modpack/pack_check.h"
#include "core/wording/naming.h"
#include "core/files/sha256.h"
#include "support/archive_builder.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

using modpack::ChangeKind;
using modpack::FrameChange;
using Bytes = std::vector<uint8_t>;

// A record of `size` bytes, each set to `fill`. Records of the default 60 bytes differ only by
// their fill, while a size such as 40 or 41 also changes the length.
Bytes Record(uint8_t fill, size_t size = 60) { return Bytes(size, fill); }

// Writes the builder's archive into the temporary folder under `name` and opens it. Reusing a name
// overwrites the earlier file. `path` is kept so a test can read the archive's bytes back. A
// failed open is reported with the name but does not stop the test.
struct OpenArchive {
    OpenArchive(const TempDir& dir, const writer::ArchiveBuilder& builder, const std::string& name) {
        path = WriteArchive(dir, builder, name);
        EXPECT_TRUE(archive.OpenArchive(path)) << name;
    }
    std::string path;
    TArchive archive;
};

// Renders the changes in list order as "entry/frame kind size[ hash]; ", so a whole list compares
// as one string; the base digest shows only as present or absent. Entry 1, frame 1, changed, 60
// bytes with a digest gives "1/1 changed 60 hash; ", and an empty list gives "".
std::string Describe(const std::vector<FrameChange>& changes) {
    std::string text;
    for (const FrameChange& c : changes)
        text += std::to_string(c.Entry) + "/" + std::to_string(c.Frame) + " " + modpack::ChangeName(c.Kind) + " " +
                std::to_string(c.Size) + (c.BaseSha256.empty() ? "" : " hash") + "; ";
    return text;
}

// Entries 0 and 2 are empty, entry 1 holds three frames of 60, 60 and 40 bytes, and entry 3 holds
// one frame of 60 bytes. The entry/frame numbers in the expected strings count from 0 in this
// layout.
writer::ArchiveBuilder Base() {
    writer::ArchiveBuilder b;
    b.AddEmpty().AddBlock({Record(1), Record(2), Record(3, 40)}).AddEmpty().AddBlock({Record(4)});
    return b;
}

// A changed or added frame reports the modded record's size and a removed frame reports the base
// record's size, which is why 1/2 removed shows 40. Only changed and removed frames carry a base
// digest. An entry missing from the modded archive has its frames removed (3/0). An entry that was
// empty and now holds a block has its frames added (2/0). Reordered bodies and a trailing tail
// give no change, so the comparison goes by record contents.
TEST(CompareArchives, NamesEveryFrameThatDiffers) {
    const struct {
        const char* name;
        writer::ArchiveBuilder modded;
        const char* changes;
    } cases[] = {
        {"the same archive", Base(), ""},
        {"the same records laid out otherwise", Base().ReverseBodies().AppendTail(Bytes{1, 2, 3}), ""},
        {"one record changed",
         writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(9), Record(3, 40)}).AddEmpty().AddBlock({Record(4)}),
         "1/1 changed 60 hash; "},
        {"a tiny record grown",
         writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(2), Record(3, 41)}).AddEmpty().AddBlock({Record(4)}),
         "1/2 changed 41 hash; "},
        {"a frame added and a block made",
         writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(2), Record(3, 40), Record(5)}).AddBlock({Record(6)})
             .AddBlock({Record(4)}),
         "1/3 added 60; 2/0 added 60; "},
        {"a frame and a block removed", writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(2)}),
         "1/2 removed 40 hash; 3/0 removed 60 hash; "},
    };
    // The base is opened once. Each case rewrites modded.flx, and the previous case's OpenArchive
    // has gone out of scope at the end of its iteration before the next one writes the file.
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    for (const auto& c : cases) {
        OpenArchive modded(dir, c.modded, "modded.flx");
        std::vector<FrameChange> changes;
        std::string problem;
        // ASSERT stops the test at the first comparison that fails, since its change list would
        // then mean nothing; the problem text is shown only in that case.
        ASSERT_TRUE(modpack::CompareArchives(base.archive, modded.archive, changes, problem)) << c.name << problem;
        EXPECT_EQ(Describe(changes), c.changes) << c.name;
    }
}

// A record whose stored size runs past the end of the file makes the comparison fail, rather than
// show up as a change. The problem names the modded archive and the frame, written as 001-001.
TEST(CompareArchives, ARecordThatCannotBeReadMakesItFail) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    writer::FrameRecord past(Record(7));
    past.StoredSize = 100000;  // runs past the end of the file
    OpenArchive modded(dir, writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), past}), "modded.flx");
    std::vector<FrameChange> changes;
    std::string problem;
    EXPECT_FALSE(modpack::CompareArchives(base.archive, modded.archive, changes, problem));
    EXPECT_EQ(problem, "frame 001-001 of the modded archive cannot be read whole");
}

// The modded entry 1 holds one frame against the base's three, so the list reads 1/0 changed, 1/1
// and 1/2 removed, then 3/0 removed. changes[0] is therefore 1/0, and its digest must be that of
// the base's Record(1), not of the new Record(8).
TEST(CompareArchives, TheBaseHashIsThatOfTheBaseRecord) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    OpenArchive modded(dir, writer::ArchiveBuilder().AddEmpty().AddBlock({Record(8)}), "modded.flx");
    std::vector<FrameChange> changes;
    std::string problem;
    ASSERT_TRUE(modpack::CompareArchives(base.archive, modded.archive, changes, problem));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].BaseSha256, Sha256Hex(Record(1)));
}

// Three frames, one of each kind. The 64 lowercase hex characters have the form ReadPack wants of
// a digest, and the added frame has no digest. Entry 0x1a, frame 0 is written with the name
// "01a_000".
modpack::Pack SamplePack() {
    modpack::Pack pack;
    pack.BaseSize = 1234;
    pack.BaseSha256 = std::string(64, 'a');
    pack.Frames = {{1, 2, ChangeKind::Changed, 0, std::string(64, 'b')},
                   {1, 3, ChangeKind::Added, 0, ""},
                   {0x1a, 0, ChangeKind::Removed, 0, std::string(64, 'c')}};
    return pack;
}

// A pack as an export writes it: every added or changed frame with the
// files that bring it, here `extension` files named after the frame.
modpack::Pack Sealed(modpack::Pack pack, const std::string& extension = ".res") {
    // Only sealed packs are written as version 2, as ComesBackAsWritten checks.
    pack.Sealed = true;
    // File sizes count up from 100, so the first sealed frame's file has 100 bytes, which
    // GivesTheSealsOfThePacksFiles relies on.
    uint64_t size = 100;
    for (const FrameChange& change : pack.Frames) {
        // Removed frames get no files, because ReadPack refuses a removed frame that lists any.
        if (change.Kind == ChangeKind::Removed) continue;
        // For entry 1, frame 3 this gives "001_003.res", the name SealOf is asked about later.
        const std::string file = ExportFileName("", change.Entry, change.Frame, extension);
        pack.FilesOfFrame[{change.Entry, change.Frame}] = {file};
        pack.Files[file] = {size++, std::string(64, 'd')};
    }
    return pack;
}

// Both versions: the first lists no files, the second each frame's files
// (here two, a sheet and its description, shared by two frames).
TEST(PackJson, ComesBackAsWritten) {
    // The sealed pack maps two frames to the same two files and holds each file once in Files.
    // Reading accepts this because both frames give the file the same size and digest.
    modpack::Pack sealed = SamplePack();
    sealed.Sealed = true;
    sealed.FilesOfFrame = {{{1, 2}, {"001.png", "001.json"}}, {{1, 3}, {"001.png", "001.json"}}};
    sealed.Files = {{"001.png", {300, std::string(64, 'e')}}, {"001.json", {40, std::string(64, 'f')}}};
    for (const modpack::Pack& pack : {SamplePack(), sealed}) {
        const std::string text = modpack::PackJsonText(pack);
        SCOPED_TRACE(text);
        // Entry 0x1a, frame 0 is named as three hex digits, an underscore and three hex digits.
        EXPECT_NE(text.find("\"name\": \"01a_000\""), std::string::npos);
        // The version-2 marker appears exactly when the pack is sealed.
        EXPECT_EQ(text.find("\"version\": 2") != std::string::npos, pack.Sealed);
        std::string problem;
        const auto read = modpack::ReadPack(text, problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->BaseSize, pack.BaseSize);
        EXPECT_EQ(read->BaseSha256, pack.BaseSha256);
        EXPECT_EQ(Describe(read->Frames), Describe(pack.Frames));
        EXPECT_EQ(read->Sealed, pack.Sealed);
        // Neither pack sets Finished, and each must still read back as finished.
        EXPECT_TRUE(read->Finished);
        EXPECT_EQ(read->FilesOfFrame, pack.FilesOfFrame);
        EXPECT_EQ(read->Files, pack.Files);
    }
}

// pack.json written before the pack's files lists its base and no frame,
// and is refused as unfinished; a pack of the first version cannot say so.
TEST(PackJson, AnUnfinishedPackIsRefused) {
    modpack::Pack pack = Sealed(SamplePack());
    // Marking the pack unfinished makes PackJsonText write an empty frame list even though the
    // pack has three frames, as the next two checks find in the text.
    pack.Finished = false;
    const std::string text = modpack::PackJsonText(pack);
    EXPECT_NE(text.find("\"finished\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"frames\": []"), std::string::npos) << text;
    std::string problem;
    EXPECT_FALSE(modpack::ReadPack(text, problem));
    EXPECT_EQ(problem,
              "the pack is unfinished: the export making it was stopped before it wrote all its files (export the "
              "pack again)");
}

// Every way a pack.json can be wrong gets its own message.
TEST(PackJson, RefusesDamagedPacks) {
    // One valid changed frame for version 1: its name matches entry 1, frame 2, and it carries a
    // base digest.
    const std::string frame = R"("entry": 1, "frame": 2, "name": "001_002", "change": "changed", "baseSha256": ")" +
                              std::string(64, 'b') + "\"";
    // Builds a version-1 pack from the given base object and frame list; version 1 has no
    // "finished" field.
    auto pack = [](const std::string& base, const std::string& frames) {
        return R"({"kind": "tessaron-mod-pack", "version": 1, "base": )" + base + R"(, "frames": [)" + frames + "]}";
    };
    const std::string base = R"({"size": 10, "sha256": ")" + std::string(64, 'a') + "\"}";
    const std::string digest(64, 'e');
    // Builds a version-2 pack. `finished` is spliced in before "base" and must end in ", " for the
    // text to stay valid JSON.
    auto sealed = [&](const std::string& finished, const std::string& frames) {
        return R"({"kind": "tessaron-mod-pack", "version": 2, )" + finished + R"("base": )" + base +
               R"(, "frames": [)" + frames + "]}";
    };
    const std::string finished = R"("finished": true, )";
    // One message covers every malformed "files" list: an empty list, a name reaching outside the
    // folder, a negative size, a missing digest, or elements that are not objects.
    const char* filesWanted =
        "frame 001_002's \"files\" must list the files that bring it, each with its \"name\", \"size\" in bytes "
        "and \"sha256\"";
    // Each text breaks one rule, and the expected problem need only appear inside the message. The
    // base needs a non-negative size and 64 lowercase hex digits, so -1, "ABC" and uppercase all
    // fail the same way. 65535 is refused as a frame number. A file shared by two frames must have
    // the same size and digest in both.
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"{", "it is not valid JSON"},
        {"[]", "it is not a JSON object"},
        {R"({"kind": "other"})", "its \"kind\" is not \"tessaron-mod-pack\""},
        {R"({"kind": "tessaron-mod-pack", "version": 3})", "its \"version\" is not 1 or 2, the ones this program reads"},
        {pack(R"({"size": -1, "sha256": ")" + std::string(64, 'a') + "\"}", ""), "its \"base\" needs"},
        {pack(R"({"size": 10, "sha256": "ABC"})", ""), "its \"base\" needs"},
        {pack(R"({"size": 10, "sha256": ")" + std::string(64, 'A') + "\"}", ""), "its \"base\" needs"},
        {R"({"kind": "tessaron-mod-pack", "version": 1, "base": )" + base + "}", "it has no \"frames\" list"},
        {pack(base, "7"), "frame 1 of \"frames\" is not an object"},
        {pack(base, R"({"entry": 1, "frame": 65535})"), "needs an \"entry\" (0 to 4294967295) and a \"frame\""},
        {pack(base, R"({"entry": 1, "frame": 2, "name": "001_003"})"),
         "frame 1 of \"frames\" is entry 0x1, frame 0x2, so its \"name\" must be \"001_002\""},
        {pack(base, R"({"entry": 1, "frame": 2, "name": "001_002", "change": "moved"})"),
         "frame 001_002 needs a \"change\""},
        {pack(base, R"({"entry": 1, "frame": 2, "name": "001_002", "change": "changed"})"),
         "frame 001_002 is changed, so it needs the \"baseSha256\""},
        {pack(base, R"({"entry": 1, "frame": 2, "name": "001_002", "change": "added", "baseSha256": "x"})"),
         "frame 001_002 is added, so it has no base record"},
        {pack(base, "{" + frame + "}, {" + frame + "}"), "frame 001_002 is listed twice"},
        {pack(base, "{" + frame + R"(, "files": [{"name": "001_002.res", "size": 1, "sha256": ")" + digest + "\"}]}"),
         "frame 001_002 lists \"files\", which a pack of version 1 does not have"},
        {sealed(R"("finished": "yes", )", ""), "it needs \"finished\": true, or false while the pack is being written"},
        {sealed(finished, "{" + frame + "}"), "frame 001_002 is changed, so it needs the \"files\" that bring it"},
        {sealed(finished, "{" + frame + R"(, "files": []})"), filesWanted},
        {sealed(finished, "{" + frame + R"(, "files": [{"name": "../base.flx", "size": 1, "sha256": ")" + digest + "\"}]}"),
         filesWanted},
        {sealed(finished, "{" + frame + R"(, "files": [{"name": "001_002.res", "size": -1, "sha256": ")" + digest + "\"}]}"),
         filesWanted},
        {sealed(finished, "{" + frame + R"(, "files": [{"name": "001_002.res", "size": 1}]})"), filesWanted},
        {sealed(finished, "{" + frame + R"(, "files": [1, 2, 3]})"), filesWanted},
        {sealed(finished, R"({"entry": 1, "frame": 4, "name": "001_004", "change": "removed", "baseSha256": ")" +
                              digest + R"(", "files": [{"name": "001_004.res", "size": 1, "sha256": ")" + digest + "\"}]}"),
         "frame 001_004 is removed, so no file brings it and it has no \"files\""},
        {sealed(finished, R"({"entry": 1, "frame": 3, "name": "001_003", "change": "added", "files": [{"name": "001.png", "size": 1, "sha256": ")" +
                              digest + R"("}]}, {"entry": 1, "frame": 4, "name": "001_004", "change": "added", "files": [{"name": "001.png", "size": 2, "sha256": ")" + digest + "\"}]}"),
         "frame 001_004 gives 001.png another size or SHA-256 than an earlier frame"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(modpack::ReadPack(c.text, problem)) << c.text;
        // Every refusal starts with "not a mod pack: ", whatever follows.
        EXPECT_EQ(problem.rfind("not a mod pack: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << "\n" << problem;
    }
}

// The frames are taken one by one as the text is read: the first one found
// wrong ends the reading, whatever follows it, while the rest of the pack
// is judged once it is read whole, and a list given twice counts as the
// last one.  Depth and the values held beside the frames or in one frame
// are limited to the level and the value.  Runs of whitespace are read as
// one space, never as none.
TEST(PackJson, FramesAreTakenAsTheyCome) {
    const std::string base = R"("base": {"size": 10, "sha256": ")" + std::string(64, 'a') + "\"}";
    const std::string head = R"("kind": "tessaron-mod-pack", "version": 1, )" + base;
    const std::string good = R"({"entry": 1, "frame": 2, "name": "001_002", "change": "added"})";
    const std::string other = R"({"entry": 1, "frame": 3, "name": "001_003", "change": "added"})";
    // `bad` has no name, so it fails at the name check; `good` and `other` are valid added frames
    // 1/2 and 1/3.
    const std::string bad = R"({"entry": 1, "frame": 2})";
    const char* badProblem = "frame 1 of \"frames\" is entry 0x1, frame 0x2, so its \"name\" must be \"001_002\"";
    // nested(n) gives n empty lists, one inside another. Inside the root object, nested(15)
    // reaches 16 levels and nested(16) reaches 17.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // numbers(n) gives a list of n zeros, which is n values besides the list itself; n must be at
    // least 1.
    auto numbers = [](size_t count) {
        std::string list = "[0";
        for (size_t i = 1; i < count; ++i) list += ",0";
        return list + "]";
    };
    // Root, "kind", "version", "base" with its two, the list "frames"
    // (without its elements) and the list "extra" itself: 8 values.
    const size_t extraRoom = kMaxJsonValuesHeld - 8;
    // Cases in order. A bad frame is reported before a wrong kind, and before the text breaks off.
    // A good frame followed by a break gives invalid JSON. With good frames, the wrong kind is
    // what gets reported. Of two "frames" lists the second wins, and a second "frames" that is not
    // a list leaves no list. 100000 spaces are read. "1   2" is not read as 12.
    const struct {
        std::string text;
        const char* problem;  // empty: the pack reads, with one frame
    } cases[] = {
        {R"({"frames": [)" + bad + R"(], "kind": "other"})", badProblem},
        {"{" + head + R"(, "frames": [)" + bad + ", " + good + "]", badProblem},
        {"{" + head + R"(, "frames": [)" + good + "]", "it is not valid JSON"},
        {R"({"frames": [)" + good + R"(], "kind": "other"})", "its \"kind\" is not \"tessaron-mod-pack\""},
        {"{" + head + R"(, "frames": [)" + other + R"(], "frames": [)" + good + "]}", ""},
        {"{" + head + R"(, "frames": [)" + good + R"(], "frames": 3})", "it has no \"frames\" list"},
        {"{" + head + R"(, "frames": [)" + good + R"(], "extra": )" + nested(15) + "}", ""},
        {"{" + head + R"(, "frames": [)" + good + std::string(100000, ' ') + "\n\t]}", ""},
        {"{" + head + R"(, "frames": [)" + good + R"(], "extra": [1   2]})", "it is not valid JSON"},
        {"{" + head + R"(, "frames": [)" + good + R"(], "extra": )" + nested(16) + "}",
         "its JSON nests deeper than the 16 levels a pack.json may have"},
        {"{" + head + R"(, "frames": [)" + good + R"(], "extra": )" + numbers(extraRoom) + "}", ""},
        {"{" + head + R"(, "frames": [)" + good + R"(], "extra": )" + numbers(extraRoom + 1) + "}",
         "its JSON holds more than the 65536 values a pack.json may have beside its \"frames\" or in one frame"},
        {"{" + head + R"(, "frames": [{"entry": 1, "frame": 2, "x": )" + numbers(kMaxJsonValuesHeld) + "}]}",
         "its JSON holds more than the 65536 values"},
    };
    // In the last case the limit is passed inside one frame, and the limit message is expected
    // rather than the frame's missing name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        std::string problem;
        const auto read = modpack::ReadPack(c.text, problem);
        // An empty expected problem means the text must read, with frame 1/2 as its only frame.
        if (*c.problem == '\0') {
            ASSERT_TRUE(read) << problem;
            EXPECT_EQ(Describe(read->Frames), Describe({{1, 2, ChangeKind::Added, 0, ""}}));
        } else {
            EXPECT_FALSE(read);
            // The whole expected message must follow the prefix directly, not merely occur
            // somewhere in the problem.
            EXPECT_EQ(problem.rfind(std::string("not a mod pack: ") + c.problem, 0), 0u) << problem;
        }
    }
}

// A pack of half a million frames, near the largest a pack.json may be,
// is read whole.
TEST(PackJson, APackOfHalfAMillionFramesIsRead) {
    modpack::Pack pack;
    pack.BaseSize = 1234;
    pack.BaseSha256 = std::string(64, 'a');
    // Entries 0 to 499 with frames 0 to 999 each, so every (entry, frame) pair is distinct and no
    // frame is listed twice.
    for (uint32_t i = 0; i < 500000; ++i) pack.Frames.push_back({i / 1000, i % 1000, ChangeKind::Added, 0, ""});
    const std::string text = modpack::PackJsonText(pack);
    // The text must fit within kMaxPackFile, so the test reads a pack that the size limit still
    // allows.
    ASSERT_LE(text.size(), kMaxPackFile);
    std::string problem;
    const auto read = modpack::ReadPack(text, problem);
    ASSERT_TRUE(read) << problem;
    ASSERT_EQ(read->Frames.size(), pack.Frames.size());
    EXPECT_EQ(Describe(read->Frames), Describe(pack.Frames));
}

TEST(NameList, NamesTheFirstFew) {
    // Up to five names are joined with ", ". With six names, the sixth gives way to "...".
    EXPECT_EQ(modpack::NameList({"a"}), "a");
    EXPECT_EQ(modpack::NameList({"a", "b", "c", "d", "e"}), "a, b, c, d, e");
    EXPECT_EQ(modpack::NameList({"a", "b", "c", "d", "e", "f"}), "a, b, c, d, e, ...");
}

// A pack of base.flx (frame 001-001 changed, 001-003 added) checked
// against archives it fits and archives it does not.
TEST(PackCheck, SaysWhetherThePackFitsTheArchive) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    modpack::Pack pack;
    // DescribeBase takes the base size and SHA-256 from the archive file, as the next two lines
    // check against the file's bytes read back.
    ASSERT_TRUE(modpack::DescribeBase(base.archive, pack));
    EXPECT_EQ(pack.BaseSize, ReadFileBytes(base.path).size());
    EXPECT_EQ(pack.BaseSha256, Sha256Hex(ReadFileBytes(base.path)));
    // 1/1 is changed from the base's Record(2), 1/3 is added, and 3/0 is removed from the base's
    // Record(4).
    pack.Frames = {{1, 1, ChangeKind::Changed, 0, Sha256Hex(Record(2))},
                   {1, 3, ChangeKind::Added, 0, ""},
                   {3, 0, ChangeKind::Removed, 0, Sha256Hex(Record(4))}};
    const std::string text = modpack::PackJsonText(Sealed(pack));

    // Start returns an empty string when the pack may be applied and adds its other messages to
    // `notices`. The pack's own base gives one notice. An archive that differs as a file but whose
    // frames fit gives two. Force turns the differing-frame refusal into two notices. A refused
    // pack gives none.
    const struct {
        const char* name;
        writer::ArchiveBuilder target;
        bool force;
        std::string problem;
        size_t notices;
    } cases[] = {
        {"its base", Base(), false, "", 1},
        {"another archive it fits", Base().AppendTail(Bytes{9}), false, "", 2},
        {"another whose frame 001-001 differs",
         writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(5), Record(3, 40)}), false,
         "the pack was made from another archive, and 1 frame it brings differs from that base here: 001-001 "
         "(changed by the pack from another record than this); nothing written (--force applies the pack all the "
         "same)",
         0},
        {"the same by force", writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(5), Record(3, 40)}), true,
         "", 2},
        {"another that lacks 001-001", writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1)}), false,
         "001-001 (changed by the pack, but missing here)", 0},
        {"another that has 001-003 already",
         writer::ArchiveBuilder().AddEmpty().AddBlock({Record(1), Record(2), Record(3, 40), Record(1)}), false,
         "001-003 (added by the pack, but already here)", 0},
    };
    for (const auto& c : cases) {
        OpenArchive target(dir, c.target, "target.flx");
        modpack::PackCheck check;
        std::vector<std::string> notices;
        // Each case uses a fresh PackCheck and a fresh notices list, so counts do not carry over
        // between cases.
        const std::string problem = check.Start(text, target.archive, c.force, notices);
        if (c.problem.empty())
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        EXPECT_EQ(notices.size(), c.notices) << c.name;
    }
}

TEST(PackCheck, ADigestThatLiesOnItsOwnBaseIsADamagedPack) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    modpack::Pack pack;
    ASSERT_TRUE(modpack::DescribeBase(base.archive, pack));
    // The archive is the pack's base by size and SHA-256, yet this frame's base digest is not that
    // of Record(2), the base's frame 1/1.
    pack.Frames = {{1, 1, ChangeKind::Changed, 0, std::string(64, '0')}};
    modpack::PackCheck check;
    std::vector<std::string> notices;
    // force is true, and the pack is still called damaged rather than applied.
    const std::string problem = check.Start(modpack::PackJsonText(Sealed(pack)), base.archive, /*force=*/true, notices);
    EXPECT_NE(problem.find("the pack is damaged: this archive is its base by size and SHA-256, yet 1 frame does"),
              std::string::npos)
        << problem;
}

TEST(PackCheck, TheFolderMustBringExactlyTheFramesListed) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    modpack::Pack pack;
    ASSERT_TRUE(modpack::DescribeBase(base.archive, pack));
    pack.Frames = {{1, 1, ChangeKind::Changed, 0, Sha256Hex(Record(2))}, {1, 3, ChangeKind::Added, 0, ""}};
    modpack::PackCheck check;
    std::vector<std::string> notices;
    // Calls go Start, then Brings for each frame a file of the folder gives, then Finish. The
    // target here is the exact base, so the pack fits with no notice.
    ASSERT_EQ(check.Start(modpack::PackJsonText(Sealed(pack)), base.archive, false, notices), "");
    EXPECT_EQ(notices.size(), 0u);
    // Brings answers whether the pack lists the frame as added or changed; 1/0 is not in the pack.
    EXPECT_FALSE(check.Brings(1, 0));
    EXPECT_TRUE(check.Brings(1, 1));
    // Finish names the added or changed frames not yet brought; only 1/3 is still missing here.
    EXPECT_EQ(check.Finish(), "it lists 1 frame as added or changed that no file of the folder brings: 001-003");
    // Bringing 1/3 completes the set, so Finish, called a second time, returns empty.
    EXPECT_TRUE(check.Brings(1, 3));
    EXPECT_EQ(check.Finish(), "");
}

// The seals of a pack's files are handed to the import by name; a pack of
// the first version has none, goes on as it always did, and says so.
TEST(PackCheck, GivesTheSealsOfThePacksFiles) {
    TempDir dir;
    OpenArchive base(dir, Base(), "base.flx");
    modpack::Pack pack;
    ASSERT_TRUE(modpack::DescribeBase(base.archive, pack));
    pack.Frames = {{1, 3, ChangeKind::Added, 0, ""}};
    {
        modpack::PackCheck check;
        std::vector<std::string> notices;
        // Sealed(pack) gives frame 1/3 the file 001_003.res, of 100 bytes.
        ASSERT_EQ(check.Start(modpack::PackJsonText(Sealed(pack)), base.archive, false, notices), "");
        EXPECT_TRUE(check.Sealed());
        // SealOf returns the listed size and digest for a file name, or null for a name the pack
        // does not list.
        ASSERT_NE(check.SealOf("001_003.res"), nullptr);
        EXPECT_EQ(check.SealOf("001_003.res")->Size, 100u);
        EXPECT_EQ(check.SealOf("001_002.res"), nullptr);
        EXPECT_TRUE(notices.empty());
    }
    // A fresh check for the same frames without seals.
    modpack::PackCheck check;
    std::vector<std::string> notices;
    ASSERT_EQ(check.Start(modpack::PackJsonText(pack), base.archive, false, notices), "");
    // Without seals no file has one, and the single notice says the files are not checked.
    EXPECT_FALSE(check.Sealed());
    EXPECT_EQ(check.SealOf("001_003.res"), nullptr);
    EXPECT_EQ(notices, std::vector<std::string>{"pack.json: made by an earlier version, it lists no sizes or "
                                                "checksums of its files, so they are not checked"});
}

}  // namespace
}  // namespace tessaron::testing
