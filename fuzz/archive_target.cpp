// Archive bytes -> index -> every frame loaded, decoded, imaged and encoded.
#include <algorithm>
#include <memory>
#include <span>

#include "check.h"
#include "core/archive/archive.h"
#include "core/archive/frame.h"
#include "core/picture/image.h"
#include "memory_file.h"
#include "targets.h"

namespace tessaron::fuzz {

namespace {

// A listener that counts what indexing tells it, and checks that blocks
// come in order after the start.
class CountingListener : public IndexListener {
public:
    bool Started = false;
    uint32_t Blocks = 0;

    void IndexStarted() override {
        FUZZ_EXPECT(!Started);
        Started = true;
    }
    bool BlockFound(uint32_t block, uint32_t) override {
        FUZZ_EXPECT(Started && block == Blocks);
        ++Blocks;
        return true;
    }
};

void ExpectIndexComplete(const TArchive& archive, const CountingListener& listener) {
    FUZZ_EXPECT(archive.Blocks().size() == archive.BlockCount());
    FUZZ_EXPECT(archive.BlockInfos().size() == archive.BlockCount());
    FUZZ_EXPECT(archive.BlockIndex().Length() == archive.BlockCount());
    FUZZ_EXPECT(listener.Blocks == archive.BlockCount());
    for (uint32_t b = 0; b < archive.BlockCount(); ++b) {
        const TSBInfo& info = archive.BlockInfo(b);
        FUZZ_EXPECT(info.FramesRead);
        FUZZ_EXPECT(info.Frames.size() == info.FrameCount());
        FUZZ_EXPECT(!archive.Block(b).IsEmpty());
        if (b > 0) FUZZ_EXPECT(archive.BlockEntry(b) > archive.BlockEntry(b - 1));
    }
}

// The road of one frame, as the viewer and the exports walk it.
// `reused` is the batch exports' image, refilled frame after frame, and
// `direct` one that frames are decoded into straight from their spans.
void WalkFrame(TArchive& archive, uint32_t block, uint32_t frame, FrameImage& reused,
               FrameImage& direct, uint64_t& pixelBudget) {
    const FrameLocation where = archive.Locate(block, frame);
    FUZZ_EXPECT((archive.Frame(block, frame).Offset & ~kFrameOffsetMask) == 0);

    Spr sprite;
    const bool loaded = archive.LoadFrame(block, frame, sprite);
    Spr atPosition;
    const bool loadedAt = atPosition.LoadAt(archive.File(), where.Position, where.Size);
    FUZZ_EXPECT(loaded == loadedAt);
    FUZZ_EXPECT(sprite.HasRecord() == loaded);
    if (!loaded) {
        FUZZ_EXPECT(sprite.Raw.empty() && !sprite.Decode());
        return;
    }
    FUZZ_EXPECT(sprite.Raw == atPosition.Raw);
    FUZZ_EXPECT(sprite.RawSize == where.Size && sprite.Raw.size() == where.Size);
    FUZZ_EXPECT(archive.File().Position() == int64_t(where.Position + where.Size));

    // The decoder bounds a frame itself; the budget only keeps one input
    // from decoding the same large frame many times over.
    const uint64_t pixels = uint64_t(sprite.Width()) * sprite.Height();
    if (pixels > pixelBudget) return;
    if (!sprite.Decode()) {
        FUZZ_EXPECT(!sprite.IsDecoded());
        FUZZ_EXPECT(!sprite.DecodeInto(direct));
        return;
    }
    pixelBudget -= pixels;
    FUZZ_EXPECT(sprite.Pixels.size() == pixels);

    const auto image = BuildFrameImage(sprite);
    const std::vector<uint8_t> bmp = image->EncodeBmp();
    FUZZ_EXPECT(bmp.size() == (pixels == 0 ? 0 : kBmpPixelOffset + size_t(image->Stride()) * sprite.Height()));
    FillFrameImage(reused, sprite);
    FUZZ_EXPECT(reused.Bits() == image->Bits());
    FUZZ_EXPECT(reused.EncodeBmp() == bmp);
    FUZZ_EXPECT(sprite.DecodeInto(direct));
    FUZZ_EXPECT(direct.Bits() == image->Bits());
}

// A tool's index, which checks every frame table but does not hold it, opens
// the same archives, and reading a table again gives what the viewer's index
// holds.
void ExpectSameIndexWithoutTables(const std::string& path, const TArchive& held, bool indexed) {
    TArchive lean;
    FUZZ_EXPECT(lean.OpenArchive(path, TArchive::FrameTables::Drop) == indexed);
    if (!indexed) return;
    FUZZ_EXPECT(lean.BlockCount() == held.BlockCount());
    std::vector<TFrameEntry> table;
    for (uint32_t b = 0; b < lean.BlockCount(); ++b) {
        FUZZ_EXPECT(lean.BlockInfo(b).Frames.empty());
        FUZZ_EXPECT(lean.ReadFrameTable(b, table));
        const std::span<const TFrameEntry> frames = held.BlockInfo(b).Frames;
        FUZZ_EXPECT(table.size() == frames.size());
        for (size_t f = 0; f < table.size(); ++f) {
            FUZZ_EXPECT(table[f].Offset == frames[f].Offset && table[f].Size == frames[f].Size);
        }
    }
}

}  // namespace

int FuzzArchive(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    if (!file.IsReady()) return 0;

    CountingListener listener;
    TArchive archive;
    const bool indexed = archive.OpenArchive(file.Path(), listener);
    ExpectSameIndexWithoutTables(file.Path(), archive, indexed);
    if (indexed) {
        ExpectIndexComplete(archive, listener);

        const auto reused = NewFrameImage();
        const auto direct = NewFrameImage();
        uint32_t frameBudget = kMaxFramesPerInput;
        uint64_t pixelBudget = kMaxPixelsPerInput;
        for (uint32_t b = 0; b < archive.BlockCount() && frameBudget > 0; ++b) {
            const uint32_t frames = std::min(archive.FrameCount(b), frameBudget);
            for (uint32_t f = 0; f < frames; ++f) WalkFrame(archive, b, f, *reused, *direct, pixelBudget);
            frameBudget -= frames;
        }
    }

    archive.CloseArchive();
    FUZZ_EXPECT(!archive.Loaded() && !archive.File().IsOpen());
    FUZZ_EXPECT(archive.Blocks().empty() && archive.BlockInfos().empty() && archive.BlockCount() == 0);
    return 0;
}

}  // namespace tessaron::fuzz
