// Writes the archives the browser tests open in the page, into the folder
// given as the only argument:
//   many-frames.flx  a block of 65,535 frames;
//   seventy-thousand.flx  two blocks of 35,000 tiny frames, more files
//                         than a ZIP without ZIP64 can count;
//   wide-frames.flx  frames wider or taller than a canvas may be, each
//                    followed by a small one;
//   damaged/  archives tessaron-export refuses, and one whose frames it skips;
//   hostile/  every case of the hostile-archive table, with hostile.json
//             listing each file and what its frames must come to.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/archive/frame.h"
#include "core/archive/records.h"
#include "core/hostile/hostile_cases.h"
#include "support/archive_builder.h"

namespace {

using namespace tessaron;
using writer::ArchiveBuilder;
using writer::FrameRecord;
using Bytes = std::vector<uint8_t>;

// A 2 x 1 frame: one run of two pixels of index 0x21.
Bytes SmallRecord(uint32_t width = 2, uint32_t height = 1) {
    Bytes r(kFrameHeaderSize + 4 * height, 0);
    writer::PutLE32(r, 8, 1);
    writer::PutLE32(r, 12, width);
    writer::PutLE32(r, 16, height);
    for (uint32_t i = 0; i < height; ++i) writer::PutLE32(r, kFrameHeaderSize + 4 * i, 4 * (height - i));
    r.insert(r.end(), {0, 5, 0x21});
    return r;
}

struct Named {
    const char* name;
    Bytes bytes;
};

std::vector<Named> DamagedArchives() {
    const Bytes good = ArchiveBuilder().AddBlock({SmallRecord()}).Bytes();
    Bytes notFlx = good;
    notFlx[40] = 0x00;
    Bytes cutTable = ArchiveBuilder().SetStoredEntryCount(1000).AppendTail(Bytes(72, 0)).Bytes();

    FrameRecord pastTheEnd(SmallRecord());
    pastTheEnd.StoredOffset = 0x7FFFFF00;
    // 60 bytes, where the header and line table of 40 rows take 188.
    const Bytes tall = SmallRecord(2, 40);
    FrameRecord tooShort(Bytes(tall.begin(), tall.begin() + 60));
    const Bytes damagedFrames = ArchiveBuilder()
                                    .AddEmpty(2)
                                    .AddBlock({SmallRecord(), pastTheEnd, tooShort, SmallRecord(uint32_t(kMaxFramePixels) + 1, 1)})
                                    .Bytes();
    return {
        {"short.flx", Bytes(100, 0x1A)},
        {"not-flx.flx", notFlx},
        {"cut-table.flx", cutTable},
        {"cut-block.flx", ArchiveBuilder().AddRawEntry(0x7FFFFFF0, 6).AppendTail(Bytes(10, 0)).Bytes()},
        {"damaged-frames.flx", damagedFrames},
    };
}

// One block of 65,535 tiny frames: the most a block can hold.
Bytes ManyFrames() {
    return ArchiveBuilder().AddBlock(std::vector<FrameRecord>(0xFFFF, FrameRecord(SmallRecord()))).Bytes();
}

Bytes SeventyThousandFrames() {
    const std::vector<FrameRecord> block(35000, FrameRecord(SmallRecord()));
    return ArchiveBuilder().AddBlock(block).AddBlock(block).Bytes();
}

// Frames of 70,000 by 1 and 2 by 70,000 pixels (within the decoder's pixel
// budget, beyond any canvas's side), each followed by a 2 x 1 frame.
Bytes WideFrames() {
    return ArchiveBuilder()
        .AddBlock({SmallRecord(70000, 1), SmallRecord(), SmallRecord(2, 70000), SmallRecord()})
        .Bytes();
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    if (writer::WriteFileBytes(path.string(), bytes)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_web_fixtures FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "damaged");
    std::filesystem::create_directories(root / "hostile");
    bool ok = true;
    for (const Named& archive : DamagedArchives()) ok &= Write(root / "damaged" / archive.name, archive.bytes);

    ok &= Write(root / "many-frames.flx", ManyFrames());
    ok &= Write(root / "seventy-thousand.flx", SeventyThousandFrames());
    ok &= Write(root / "wide-frames.flx", WideFrames());

    std::ofstream manifest(root / "hostile" / "hostile.json");
    manifest << "[\n";
    bool first = true;
    for (const testing::HostileCase& c : testing::HostileCases()) {
        const std::string file = std::string(c.name) + ".flx";
        ok &= Write(root / "hostile" / file, c.archive());
        const testing::RoadOutcome& e = c.expected;
        manifest << (first ? "" : ",\n") << "  {\"file\": \"" << file << "\", \"indexed\": " << (e.Indexed ? "true" : "false")
                 << ", \"frames\": " << e.Frames << ", \"unreadable\": " << e.Skipped + e.Refused
                 << ", \"decoded\": " << e.Decoded << "}";
        first = false;
    }
    manifest << "\n]\n";
    return ok && manifest.good() ? 0 : 1;
}
