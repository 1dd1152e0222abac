// The import's readers and its rebuild.  The first byte chooses what the
// rest is: a PNG (read by the desktop's reader and the page's), a BMP, a sheet's JSON (over a fixed sheet), an archive
// that is rebuilt unchanged (which must give it back byte for byte) and
// with frames replaced, added and put into a new block (which must give an
// archive that opens, with the new frames and every other record kept), or
// a mod pack's pack.json (checked against a fixed archive).
#include <cstring>
#include <string_view>

#include "check.h"
#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/archive/frame_encoder.h"
#include "core/import/palette_mapping.h"
#include "core/import/picture_readers.h"
#include "core/import/rebuild.h"
#include "core/import/sheet_reader.h"
#include "core/modpack/pack.h"
#include "core/modpack/pack_check.h"
#include "core/picture/image.h"
#include "memory_file.h"
#include "png_decoder.h"
#include "support/archive_builder.h"
#include "targets.h"

namespace tessaron::fuzz {
namespace {

// Smaller than a frame may be, so that one input stays quick.
constexpr import::SizeLimits kFuzzLimits{1024, uint64_t(1) << 20, uint64_t(1) << 22};

// A picture that came out of a reader is consistent and survives the
// encoder and decoder in both codings.
void CheckImage(const import::SourceImage& image) {
    FUZZ_EXPECT(image.Pixels.size() == size_t(image.Width) * image.Height * (image.Indexed ? 1 : 4));
    FrameImage picture;
    uint64_t moved = 0;
    if (!import::MapToPalette(image, import::ImportPalette(SpritePalette), picture, moved).empty()) {
        FUZZ_EXPECT(image.Indexed);
        return;
    }
    FUZZ_EXPECT(picture.Width() == image.Width && picture.Height() == image.Height);
    FUZZ_EXPECT(moved <= uint64_t(picture.Width()) * picture.Height());
    for (const auto coding : {writer::Coding::Plain, writer::Coding::Runs}) {
        Spr sprite;
        FUZZ_EXPECT(sprite.LoadFromBytes(writer::EncodeFrame(picture, coding)));
        FUZZ_EXPECT(sprite.Decode());
        FUZZ_EXPECT(*BuildFrameImage(sprite) == picture);
    }
}

void FuzzSheet(std::string_view json) {
    import::SourceImage sheet;
    sheet.Indexed = true;
    sheet.Width = 16;
    sheet.Height = 12;
    sheet.Palette.assign(256, {1, 2, 3, 255});
    sheet.Pixels.resize(16 * 12);
    for (size_t i = 0; i < sheet.Pixels.size(); ++i) sheet.Pixels[i] = uint8_t(i);
    std::vector<import::SheetFrame> frames;
    if (!import::ReadSheet(json, sheet, 1, frames).empty()) return;
    for (const auto& frame : frames) {
        const import::SourceImage image = import::CutFrame(sheet, frame);
        FUZZ_EXPECT(image.Width <= sheet.Width && image.Height <= sheet.Height);
        CheckImage(image);
    }
}

std::vector<uint8_t> Joined(const import::ArchiveRebuild& rebuild, std::span<const uint8_t> archive,
                            const import::RecordSpool& spool) {
    std::vector<uint8_t> bytes;
    for (const auto& piece : rebuild.Pieces()) {
        if (piece.Source == import::ArchivePiece::From::Spool) {
            std::vector<uint8_t> records(piece.Size);
            FUZZ_EXPECT(spool.Read(piece.Offset, records));
            bytes.insert(bytes.end(), records.begin(), records.end());
            continue;
        }
        const auto from =
            piece.Source == import::ArchivePiece::From::Archive ? archive.subspan(piece.Offset, piece.Size) : piece.Bytes;
        bytes.insert(bytes.end(), from.begin(), from.end());
    }
    FUZZ_EXPECT(bytes.size() == rebuild.Size());
    return bytes;
}

std::optional<std::vector<uint8_t>> RecordAt(const TArchive& archive, uint32_t block, uint32_t frame) {
    const FrameLocation at = archive.Locate(block, frame);
    if (int64_t(at.Position + at.Size) > archive.File().Length()) return std::nullopt;
    std::vector<uint8_t> record(at.Size);
    if (archive.File().ReadAt(record.data(), record.size(), at.Position) != int64_t(at.Size)) return std::nullopt;
    return record;
}

void FuzzRebuild(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    if (!file.IsReady()) return;
    TArchive archive;
    if (!archive.OpenArchive(file.Path())) return;
    uint64_t frames = 0;
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) frames += archive.FrameCount(b);
    if (frames > kMaxFramesPerInput) return;
    const std::span<const uint8_t> original(data, size);
    const import::ArchiveInMemory bytes(original);

    import::SpoolInMemory spool;
    import::ArchiveRebuild unchanged(bytes, archive, import::CodingChoice::Keep, spool);
    FUZZ_EXPECT(!unchanged.Finish());
    FUZZ_EXPECT(Joined(unchanged, original, spool) == std::vector<uint8_t>(data, data + size));

    // Frame 0 of the first block replaced, a frame added to the last block,
    // and a new block one entry past the table.
    import::ArchiveRebuild edited(bytes, archive, import::CodingChoice::Keep, spool);
    const FrameImage picture(3, 2, 0x21);
    std::map<std::pair<uint32_t, uint32_t>, bool> given;
    auto give = [&](uint32_t entry, uint32_t frame) {
        import::FrameInput input;
        input.Entry = entry;
        input.Frame = frame;
        input.File = "given";
        input.Pixels = picture;
        if (!edited.Add(std::move(input))) given[{entry, frame}] = true;
    };
    const uint32_t entries = archive.EntryCount();
    if (archive.BlockCount() > 0 && archive.FrameCount(0) > 0) give(archive.BlockEntry(0), 0);
    if (archive.BlockCount() > 0) give(archive.BlockEntry(archive.BlockCount() - 1), archive.FrameCount(archive.BlockCount() - 1));
    if (entries < 64) give(entries + 1, 0);
    if (edited.Finish()) return;  // e.g. a table that cannot grow, or records outside the file

    const std::vector<uint8_t> rebuilt = Joined(edited, original, spool);
    MemoryFile out(rebuilt.data(), rebuilt.size());
    if (!out.IsReady()) return;
    TArchive result;
    FUZZ_EXPECT(result.OpenArchive(out.Path()));
    for (uint32_t b = 0; b < result.BlockCount(); ++b) {
        const uint32_t entry = result.BlockEntry(b);
        for (uint32_t f = 0; f < result.FrameCount(b); ++f) {
            const auto record = RecordAt(result, b, f);
            if (given.count({entry, f})) {
                FUZZ_EXPECT(record.has_value());
                Spr sprite;
                FUZZ_EXPECT(sprite.LoadFromBytes(*record) && sprite.Decode());
                FUZZ_EXPECT(*BuildFrameImage(sprite) == picture);
            }
        }
    }
    // Every frame of the original is still there, with the same bytes.
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        const uint32_t entry = archive.BlockEntry(b);
        uint32_t r = 0;
        while (r < result.BlockCount() && result.BlockEntry(r) != entry) ++r;
        FUZZ_EXPECT(r < result.BlockCount());
        FUZZ_EXPECT(result.FrameCount(r) >= archive.FrameCount(b));
        for (uint32_t f = 0; f < archive.FrameCount(b); ++f) {
            if (given.count({entry, f})) continue;
            const auto before = RecordAt(archive, b, f);
            if (before) FUZZ_EXPECT(RecordAt(result, r, f) == before);
        }
    }
}

// A pack.json that reads is written again and reads back the same; checked
// against the fixed archive, a pack that fits takes exactly the frames it
// lists, by force or not.
void FuzzPack(std::string_view json) {
    std::string problem;
    const std::optional<modpack::Pack> pack = modpack::ReadPack(json, problem);
    FUZZ_EXPECT(pack.has_value() == problem.empty());
    if (!pack) return;
    std::string again;
    const std::optional<modpack::Pack> reread = modpack::ReadPack(modpack::PackJsonText(*pack), again);
    FUZZ_EXPECT(reread && reread->BaseSize == pack->BaseSize && reread->BaseSha256 == pack->BaseSha256);
    FUZZ_EXPECT(reread->Frames.size() == pack->Frames.size());

    const std::vector<uint8_t> bytes = PackFuzzArchive();
    MemoryFile file(bytes.data(), bytes.size());
    if (!file.IsReady()) return;
    TArchive target;
    FUZZ_EXPECT(target.OpenArchive(file.Path()));
    for (const bool force : {false, true}) {
        modpack::PackCheck check;
        std::vector<std::string> notices;
        if (!check.Start(json, target, force, notices).empty()) continue;
        for (const modpack::FrameChange& change : pack->Frames)
            if (change.Kind != modpack::ChangeKind::Removed) FUZZ_EXPECT(check.Brings(change.Entry, change.Frame));
        FUZZ_EXPECT(check.Finish().empty());
        FUZZ_EXPECT(!check.Brings(0, 0xFFFF));  // a frame no pack can list
    }
}

}  // namespace

std::vector<uint8_t> PackFuzzArchive() {
    return writer::ArchiveBuilder()
        .AddEmpty()
        .AddBlock({std::vector<uint8_t>(20, 1), std::vector<uint8_t>(30, 2)})
        .AddBlock({std::vector<uint8_t>(10, 3)})
        .Bytes();
}

// The page's own PNG reader beside the desktop's: what both read is the
// same picture.  Each may refuse what the other reads: the page refuses
// 16-bit and interlaced files and data past the rows, and libpng refuses a
// few oddities the page reads (an empty IDAT chunk), so refusals are
// compared only on the files of the readers' own tests.
void FuzzPng(std::span<const uint8_t> file) {
    import::SourceImage desktop, page;
    const bool desktopReads = import::ReadPng(file, kFuzzLimits, desktop).empty();
    if (desktopReads) CheckImage(desktop);
    if (!web::DecodePng(file, kFuzzLimits, page).empty()) {
        FUZZ_EXPECT(page.Pixels.empty() && page.Width == 0);
        return;
    }
    CheckImage(page);
    if (!desktopReads) return;
    FUZZ_EXPECT(page.Width == desktop.Width && page.Height == desktop.Height && page.Indexed == desktop.Indexed);
    FUZZ_EXPECT(page.Palette == desktop.Palette && page.Pixels == desktop.Pixels);
}

int FuzzImport(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    import::SourceImage image;
    switch (data[0] % 5) {
        case 0:
            FuzzPng(rest);
            break;
        case 1:
            if (import::ReadBmp(rest, kFuzzLimits, image).empty()) CheckImage(image);
            break;
        case 2:
            FuzzSheet(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
            break;
        case 4:
            FuzzPack(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
            break;
        default:
            FuzzRebuild(rest.data(), rest.size());
            break;
    }
    return 0;
}

}  // namespace tessaron::fuzz
